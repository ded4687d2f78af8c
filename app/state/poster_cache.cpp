/*
 * Answers poster requests from three places in turn: the item's own poster, the answers remembered
 * in the preferences, and a lookup through the gate. The stored answers are read at the first
 * request that needs them. Requests for a key share one future in m_lookups, which stays there
 * after it finishes, so a failed lookup is not repeated in this run though it is not stored.
 * m_order and m_posters hold the same keys, and the order is written out with them so that the
 * oldest can still go first after a restart.
 */
#include "state/poster_cache.h"

#include "engine/plugins/preferences_store.h"
#include "models/json_fields.h"

#include <QCoro/QCoroFuture>
#include <QPromise>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace brintle {

namespace {

using PlainJson = nlohmann::json;

// With `replace`, broken UTF-8 becomes a replacement character; the default handler would throw
// and stop the save.
std::string jsonText(const QString &text)
{
    return PlainJson(text.toStdString()).dump(-1, ' ', false, PlainJson::error_handler_t::replace);
}

// The member names of the outer object in the order written; the plain parse that gives the
// values keeps no order, and ordered_json finds each member by a linear search.
class OuterKeys final : public nlohmann::json_sax<PlainJson>
{
public:
    std::vector<std::string> keys;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t &) override { return true; }
    bool string(string_t &) override { return true; }
    bool binary(binary_t &) override { return true; }
    bool start_object(std::size_t) override
    {
        ++m_depth;
        return true;
    }
    bool key(string_t &key) override
    {
        // Arrays count as depth too, so just the outer object's own members are at 1:
        // {"a":{"b":1},"c":[{"d":2}]} gives a and c.
        if (m_depth == 1)
            keys.push_back(key);
        return true;
    }
    bool end_object() override
    {
        --m_depth;
        return true;
    }
    bool start_array(std::size_t) override
    {
        ++m_depth;
        return true;
    }
    bool end_array() override
    {
        --m_depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) override { return false; }

private:
    int m_depth = 0;
};

} // namespace

PosterCache::PosterCache(std::shared_ptr<PreferencesStore> prefs, Context context, PosterOptions options)
    : m_prefs(std::move(prefs)),
      m_context(std::move(context)),
      m_options(options),
      m_gate(options.lookupLimit, RequestGate::Order::oldestFirst)
{}

// m_alive is declared last and so is destroyed first: an `ask` that runs on while the other
// members go already finds `alive` expired.
PosterCache::~PosterCache() = default;

void PosterCache::read()
{
    if (m_read)
        return;
    // Set before the attempt, so a missing or unreadable text is not parsed again at each request.
    m_read = true;
    std::optional<QString> text;
    try {
        if (m_prefs && m_prefs->isOpen())
            text = m_prefs->getString(QString::fromLatin1(kPreference));
    } catch (const std::exception &) {}
    if (!text)
        return;
    const std::string utf8 = text->toStdString();
    const PlainJson values = PlainJson::parse(utf8, nullptr, false);
    if (!values.is_object())
        return;
    OuterKeys order;
    if (!PlainJson::sax_parse(utf8, &order))
        return;
    for (const std::string &key : order.keys) {
        const QString name = qstr(key);
        // A key written twice is listed twice in `order`, while `values` has it once. It keeps its
        // first place, and a second entry in m_order would break the match with m_posters.
        if (m_posters.contains(name))
            continue;
        const auto &value = values.at(key);
        // A value that is not a string is kept as its JSON text: 5 becomes "5".
        m_posters.insert(name, value.is_string() ? qstr(value.get<std::string>()) : qstr(value.dump()));
        m_order.push_back(name);
    }
    while (m_order.size() > std::size_t(m_options.cacheLimit)) {
        m_posters.remove(m_order.front());
        m_order.pop_front();
    }
}

void PosterCache::store(const QString &key, const QString &poster)
{
    // A known key keeps its place, so a new answer does not make it younger.
    if (!m_posters.contains(key))
        m_order.push_back(key);
    m_posters.insert(key, poster);
    while (m_order.size() > std::size_t(m_options.cacheLimit)) {
        m_posters.remove(m_order.front());
        m_order.pop_front();
    }
    if (!m_prefs || !m_prefs->isOpen())
        return;
    // Built by hand in m_order's sequence: a PlainJson object sorts its members by name, and the
    // ages would be lost at the next read.
    std::string text = "{";
    for (const QString &name : m_order) {
        if (text.size() > 1)
            text += ',';
        text += jsonText(name);
        text += ':';
        text += jsonText(m_posters.value(name));
    }
    text += '}';
    m_prefs->setString(QString::fromLatin1(kPreference), qstr(text));
}

QCoro::Task<std::optional<QString>> PosterCache::posterFor(const MediaItem &item)
{
    if (item.poster && !item.poster->isEmpty())
        co_return *item.poster;
    if (item.kind == MediaKind::live || !m_context.canResolve())
        co_return std::nullopt;
    read();
    const QString key = item.key();
    // An empty remembered address ends here as no poster, without a new lookup.
    if (const auto cached = m_posters.constFind(key); cached != m_posters.constEnd())
        co_return cached->isEmpty() ? std::nullopt : std::optional<QString>(*cached);
    auto lookup = m_lookups.constFind(key);
    if (lookup == m_lookups.constEnd())
        lookup = m_lookups.insert(key, start(item));
    // A copy of the future, because other requests may insert into m_lookups during the wait and
    // move its entries. `item` is a reference and is not used after this point.
    Lookup waiting = *lookup;
    co_return co_await std::move(waiting);
}

PosterCache::Lookup PosterCache::start(const MediaItem &item)
{
    // Shared with the coroutine, which runs at once up to its first real wait and goes on by
    // itself after its task is dropped. The future may therefore be finished already when it is
    // returned.
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    Lookup lookup = promise->future();
    (void)ask(this, m_alive, item, std::move(promise));
    return lookup;
}

// Static, with its own copy of the item, since the cache may be destroyed during the lookup; after
// that wait `self` may be used only if `alive` has not expired.
QCoro::Task<> PosterCache::ask(PosterCache *self, std::weak_ptr<int> alive, MediaItem item,
                               std::shared_ptr<QPromise<std::optional<QString>>> promise)
{
    const auto answer = [&promise](std::optional<QString> poster) {
        promise->addResult(poster && !poster->isEmpty() ? poster : std::nullopt);
        promise->finish();
    };
    auto entering = self->m_gate.enter();
    // Without a place at the gate there is nothing to give back, so `leave` is not called.
    if (!co_await std::move(entering)) {
        answer(std::nullopt);
        co_return;
    }
    std::optional<QString> found;
    try {
        auto looking = self->m_context.lookup(item);
        found = co_await std::move(looking);
    } catch (...) {
        found.reset();
    }
    if (alive.expired()) {
        answer(found);
        co_return;
    }
    // An empty address is stored as an answer, a failure is not, so the next run asks again only
    // for the failure. Storing comes before answering, so whoever resumes finds the key
    // remembered.
    if (found)
        self->store(item.key(), *found);
    answer(found);
    // Last: a waiter admitted here may run on at once.
    self->m_gate.leave();
}

} // namespace brintle
