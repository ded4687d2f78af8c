#include "services/sync/sync_merge.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace brintle {

namespace {

// A JSON object's member list; appending through it skips the search for the name.
using MemberList = std::vector<std::pair<const std::string, Json>>;

MemberList &memberList(Json &object)
{
    return object.get_ref<Json::object_t &>();
}

std::string compact(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Whether two values have the same JSON text, without writing it out for single values.
bool sameText(const Json &a, const Json &b)
{
    if (a.is_structured() || b.is_structured())
        return compact(a) == compact(b);
    if (a.is_number_float() != b.is_number_float())
        return false; // 1 and 1.0
    if (a.is_number_float()) {
        // Equal doubles are written alike, except 0.0 and -0.0.
        const double x = a.get<double>();
        const double y = b.get<double>();
        return x == y && std::signbit(x) == std::signbit(y);
    }
    return a == b;
}

// A list element as text: strings as they are, anything else as its JSON text.
std::string textOf(const Json &value)
{
    return value.is_string() ? value.get<std::string>() : compact(value);
}

// The members of one object in their order, found by name through a hash index: "positions" and
// "watched" grow with use, and a JSON object's own lookup walks every member.
class Members
{
public:
    Members() = default;
    Members(const Members &) = delete;
    Members &operator=(const Members &) = delete;
    // Moving keeps the members where they are, so the index stays valid.
    Members(Members &&) = default;
    Members &operator=(Members &&) = default;
    ~Members() = default;

    [[nodiscard]] std::size_t size() const { return m_index.size(); }
    [[nodiscard]] bool contains(std::string_view name) const { return m_index.count(name) != 0; }
    [[nodiscard]] const Json *find(std::string_view name) const
    {
        const auto it = m_index.find(name);
        return it == m_index.end() ? nullptr : &m_list[it->second].value;
    }

    // A name already held keeps its place and takes the new value; a new one goes to the end.
    Json &put(std::string name, Json value)
    {
        if (const auto it = m_index.find(name); it != m_index.end())
            return m_list[it->second].value = std::move(value);
        Member &added = m_list.emplace_back(Member{std::move(name), std::move(value)});
        m_index.emplace(added.name, m_list.size() - 1);
        return added.value;
    }

    void remove(std::string_view name)
    {
        if (const auto it = m_index.find(name); it != m_index.end()) {
            m_list[it->second].gone = true;
            m_index.erase(it);
        }
    }

    template<typename F>
    void forEach(F &&visit) const
    {
        for (const Member &member : m_list)
            if (!member.gone)
                visit(member.name, member.value);
    }

    // Every member moves over to `target`; this one is left empty.
    void moveInto(Members &target)
    {
        for (Member &member : m_list)
            if (!member.gone)
                target.put(std::move(member.name), std::move(member.value));
        m_index.clear();
        m_list.clear();
    }

    // The compact JSON text of the object; the members move into it.
    [[nodiscard]] std::string takeText()
    {
        Json object = Json::object();
        MemberList &list = memberList(object);
        list.reserve(size());
        for (Member &member : m_list)
            if (!member.gone)
                list.emplace_back(std::move(member.name), std::move(member.value));
        m_index.clear();
        m_list.clear();
        return compact(object);
    }

private:
    struct Member {
        std::string name;
        Json value;
        bool gone = false;
    };
    // A deque: adding never moves a member, so the index may point into the names.
    std::deque<Member> m_list;
    std::unordered_map<std::string_view, std::size_t> m_index;
};

// A repeated name keeps its first place and takes its last value, as a parsed document does.
void dropRepeatedNames(Json &object)
{
    MemberList &list = memberList(object);
    if (list.size() < 2)
        return;
    std::unordered_map<std::string_view, std::pair<std::size_t, std::size_t>> firstAndLast;
    firstAndLast.reserve(list.size());
    bool repeated = false;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto [it, added] = firstAndLast.try_emplace(list[i].first, i, i);
        if (!added) {
            it->second.second = i;
            repeated = true;
        }
    }
    if (!repeated)
        return;
    MemberList kept;
    kept.reserve(firstAndLast.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto [first, last] = firstAndLast.at(list[i].first);
        if (first == i)
            kept.emplace_back(list[i].first, std::move(list[last].second));
    }
    firstAndLast.clear();
    list = std::move(kept);
}

// Reads the text of one JSON object straight into Members. Values inside are built as usual,
// except that object members are appended without a search and repeats settled at the end.
class MembersReader
{
public:
    explicit MembersReader(Members &out) : m_out(out) {}

    bool null() { return place(Json()); }
    bool boolean(bool value) { return place(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return place(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)); }
    bool number_float(Json::number_float_t value, const std::string & /*text*/) { return place(Json(value)); }
    bool string(std::string &value) { return place(Json(std::move(value))); }
    bool binary(Json::binary_t & /*value*/) { return false; }
    bool key(std::string &name)
    {
        m_name = std::move(name);
        return true;
    }
    bool start_object(std::size_t /*size*/)
    {
        if (!m_started) {
            m_started = true;
            return true;
        }
        return open(Json::object());
    }
    bool end_object()
    {
        if (!m_open.empty()) {
            dropRepeatedNames(*m_open.back());
            m_open.pop_back();
        }
        return true;
    }
    bool start_array(std::size_t /*size*/) { return open(Json::array()); }
    bool end_array()
    {
        m_open.pop_back();
        return true;
    }
    bool parse_error(std::size_t /*position*/, const std::string & /*token*/, const Json::exception & /*error*/)
    {
        return false;
    }

private:
    // Where the next value goes: the outer object, or the innermost array or object still open.
    // Only the last element of each open container is open itself, so the pointers stay valid.
    Json *slot(Json value)
    {
        if (!m_started)
            return nullptr; // the text is not an object
        if (m_open.empty())
            return &m_out.put(std::move(m_name), std::move(value));
        Json &parent = *m_open.back();
        if (parent.is_array()) {
            auto &elements = parent.get_ref<Json::array_t &>();
            elements.push_back(std::move(value));
            return &elements.back();
        }
        MemberList &members = memberList(parent);
        members.emplace_back(std::move(m_name), std::move(value));
        return &members.back().second;
    }
    bool place(Json value) { return slot(std::move(value)) != nullptr; }
    bool open(Json container)
    {
        Json *at = slot(std::move(container));
        if (at)
            m_open.push_back(at);
        return at != nullptr;
    }

    Members &m_out;
    std::vector<Json *> m_open;
    std::string m_name;
    bool m_started = false;
};

// A map value's members: a text holding a JSON object; anything else is an empty object.
Members asMap(const Json &value)
{
    Members members;
    if (!value.is_string() || value.get_ref<const std::string &>().empty())
        return members;
    MembersReader reader(members);
    if (!Json::sax_parse(value.get_ref<const std::string &>(), &reader))
        return {};
    return members;
}

// A byId value's objects by id, in the order the ids first appear; a later object with the same id
// takes the earlier one's place. Text that cannot be read and objects without an id give nothing.
Members byId(const QString &key, const Json &value)
{
    Members objects;
    const auto take = [&](Json candidate) {
        if (!candidate.is_object())
            return;
        if (auto id = SyncPolicy::idOf(key, candidate))
            objects.put(std::move(*id), std::move(candidate));
    };
    if (value.is_string() && !value.get_ref<const std::string &>().empty()) {
        Json list = Json::parse(value.get_ref<const std::string &>(), nullptr, false);
        if (list.is_array())
            for (Json &element : list)
                take(std::move(element));
    } else if (value.is_array()) {
        for (const Json &element : value)
            if (element.is_string())
                take(Json::parse(element.get_ref<const std::string &>(), nullptr, false));
    }
    return objects;
}

// The objects in the form of `form`: one text holding the array, or one text per object.
Json fromById(const Json &form, const Members &objects)
{
    if (form.is_string()) {
        std::string text = "[";
        objects.forEach([&](const std::string & /*id*/, const Json &object) {
            if (text.size() > 1)
                text += ',';
            text += compact(object);
        });
        text += ']';
        return text;
    }
    Json::array_t texts;
    texts.reserve(objects.size());
    objects.forEach([&](const std::string & /*id*/, const Json &object) { texts.emplace_back(compact(object)); });
    return texts;
}

// The value with the members of every object in name order, lists kept in their order. Only
// equality is asked of it, so byte order of the names serves.
Json sorted(const Json &value)
{
    if (value.is_array()) {
        Json::array_t elements;
        elements.reserve(value.size());
        for (const Json &element : value)
            elements.push_back(sorted(element));
        return elements;
    }
    if (!value.is_object())
        return value;
    std::vector<const MemberList::value_type *> order;
    order.reserve(value.size());
    for (const auto &member : value.get_ref<const Json::object_t &>())
        order.push_back(&member);
    std::sort(order.begin(), order.end(), [](const auto *a, const auto *b) { return a->first < b->first; });
    Json out = Json::object();
    MemberList &members = memberList(out);
    members.reserve(order.size());
    for (const auto *member : order)
        members.emplace_back(member->first, sorted(member->second));
    return out;
}

// A set value's members: a list, its elements as text; anything else is empty.
std::vector<std::string> textsOf(const Json &value)
{
    std::vector<std::string> texts;
    if (!value.is_array())
        return texts;
    texts.reserve(value.size());
    for (const Json &element : value)
        texts.push_back(textOf(element));
    return texts;
}

using TextSet = std::unordered_set<std::string_view>;

TextSet setOf(const std::vector<std::string> &texts)
{
    return {texts.begin(), texts.end()};
}

bool sameMap(const Json &a, const Json &b)
{
    const Members left = asMap(a);
    const Members right = asMap(b);
    if (left.size() != right.size())
        return false;
    bool same = true;
    left.forEach([&](const std::string &name, const Json &value) {
        const Json *other = same ? right.find(name) : nullptr;
        same = other
            && (value.is_structured() ? compact(sorted(value)) == compact(sorted(*other)) : sameText(value, *other));
    });
    return same;
}

Json mergeScalar(const QString &key, const Json &base, bool hasBase, const Json &local, const Json &remote,
                 bool deviceFirst)
{
    if (!hasBase && deviceFirst)
        return local.is_null() ? remote : local;
    if (!hasBase)
        return remote.is_null() ? local : remote;
    // A value changed here wins; unchanged here, the server's value (or its deletion) is taken.
    return sameValue(SyncKind::scalar, key, local, base) ? remote : local;
}

Json mergeSet(const Json &base, bool hasBase, const Json &local, const Json &remote)
{
    const std::vector<std::string> mine = textsOf(local);
    const std::vector<std::string> theirs = textsOf(remote);
    Json::array_t out;
    out.reserve(mine.size() + theirs.size());
    if (!hasBase) {
        const TextSet inTheirs = setOf(theirs);
        out.insert(out.end(), theirs.begin(), theirs.end());
        for (const std::string &member : mine)
            if (inTheirs.count(member) == 0)
                out.emplace_back(member);
        return out;
    }
    const std::vector<std::string> agreed = textsOf(base);
    const TextSet inMine = setOf(mine);
    const TextSet inAgreed = setOf(agreed);
    TextSet removedHere;
    for (const std::string &member : agreed)
        if (inMine.count(member) == 0)
            removedHere.insert(member);
    TextSet inOut;
    inOut.reserve(theirs.size() + mine.size());
    for (const std::string &member : theirs) {
        if (removedHere.count(member) == 0) {
            out.emplace_back(member);
            inOut.insert(member);
        }
    }
    for (const std::string &member : mine)
        if (inAgreed.count(member) == 0 && inOut.insert(member).second)
            out.emplace_back(member);
    return out;
}

Json mergeMap(const Json &base, bool hasBase, const Json &local, const Json &remote, bool deviceFirst)
{
    if (!hasBase && deviceFirst) {
        Members merged = asMap(remote);
        asMap(local).moveInto(merged);
        return merged.takeText();
    }
    if (!hasBase) {
        Members merged = asMap(local);
        asMap(remote).moveInto(merged);
        return merged.takeText();
    }
    Members merged = asMap(remote);
    const Members mine = asMap(local);
    const Members agreed = asMap(base);
    mine.forEach([&](const std::string &name, const Json &value) {
        const Json *was = agreed.find(name);
        if (!was || !sameText(*was, value))
            merged.put(name, value);
    });
    agreed.forEach([&](const std::string &name, const Json & /*value*/) {
        if (!mine.contains(name))
            merged.remove(name);
    });
    return merged.takeText();
}

Json mergeById(const QString &key, const Json &base, bool hasBase, const Json &local, const Json &remote,
               bool deviceFirst)
{
    Members merged = byId(key, remote);
    const Members mine = byId(key, local);
    if (!hasBase) {
        mine.forEach([&](const std::string &id, const Json &object) {
            if (deviceFirst || !merged.contains(id))
                merged.put(id, object);
        });
    } else {
        const Members agreed = byId(key, base);
        mine.forEach([&](const std::string &id, const Json &object) {
            const Json *was = agreed.find(id);
            if (!was || !sameText(*was, object))
                merged.put(id, object);
        });
        agreed.forEach([&](const std::string &id, const Json & /*object*/) {
            if (!mine.contains(id))
                merged.remove(id);
        });
    }
    return fromById(remote.is_null() ? local : remote, merged);
}

std::string typeName(const Json &value)
{
    return value.is_object() ? std::string("map") : std::string(value.type_name());
}

// A real number cut to a whole one, held within the 64-bit range.
std::int64_t truncated(double value)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (value >= limit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -limit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

Json wholeNumber(const Json &value)
{
    if (value.is_number_float())
        return truncated(value.get<double>());
    if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max())
        return std::numeric_limits<std::int64_t>::max();
    return value.get<std::int64_t>();
}

} // namespace

std::optional<std::string> encodeValue(const Json &value)
{
    const char *tag = nullptr;
    if (value.is_null())
        return std::nullopt;
    if (value.is_string())
        tag = "s";
    else if (value.is_boolean())
        tag = "b";
    else if (value.is_number_integer())
        tag = "i";
    else if (value.is_number_float())
        tag = "d";
    else if (value.is_array())
        tag = "l";
    else
        throw SyncValueError("Cannot sync a " + typeName(value));
    Json envelope = Json::object();
    envelope["t"] = tag;
    envelope["v"] = value;
    return compact(envelope);
}

Json decodeValue(const std::optional<std::string> &envelope)
{
    if (!envelope)
        return {};
    Json parsed = Json::parse(*envelope, nullptr, false);
    if (!parsed.is_object())
        throw SyncValueError("A synced value could not be read.");
    const auto tagAt = parsed.find("t");
    const std::string tag = tagAt != parsed.end() && tagAt->is_string() ? tagAt->get<std::string>() : std::string();
    const auto valueAt = parsed.find("v");
    Json value = valueAt != parsed.end() ? std::move(*valueAt) : Json();
    // A tag converts only what has its shape; anything else is handed on as sent.
    if (tag == "l" && value.is_array()) {
        Json::array_t texts;
        texts.reserve(value.size());
        for (const Json &element : value)
            texts.emplace_back(textOf(element));
        return texts;
    }
    if (tag == "d" && value.is_number())
        return value.get<double>();
    if (tag == "i" && value.is_number())
        return wholeNumber(value);
    return value;
}

bool sameValue(SyncKind kind, const QString &key, const Json &a, const Json &b)
{
    if (a.is_null() || b.is_null())
        return a.is_null() && b.is_null();
    switch (kind) {
    case SyncKind::scalar:
    case SyncKind::set:
        return compact(a) == compact(b);
    case SyncKind::map:
        return sameMap(a, b);
    case SyncKind::byId:
        return byId(key, a).takeText() == byId(key, b).takeText();
    }
    return false;
}

Json mergeValue(SyncKind kind, const QString &key, const Json &base, bool hasBase, const Json &local,
                const Json &remote, bool deviceFirst)
{
    if (kind == SyncKind::scalar)
        return mergeScalar(key, base, hasBase, local, remote, deviceFirst);
    if (local.is_null() && remote.is_null())
        return {};
    switch (kind) {
    case SyncKind::set:
        return mergeSet(base, hasBase, local, remote);
    case SyncKind::map:
        return mergeMap(base, hasBase, local, remote, deviceFirst);
    case SyncKind::byId:
        return mergeById(key, base, hasBase, local, remote, deviceFirst);
    case SyncKind::scalar:
        break;
    }
    return {};
}

} // namespace brintle
