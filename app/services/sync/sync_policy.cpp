/*
 * Decides how a preference key takes part in sync and keeps login passwords out of what is sent. A
 * key is first classified by kindOf, and idOf names the elements of lists merged by id. For the
 * source list, outgoing blanks passwords before sending, and incoming puts this device's own text
 * back where the merged element equals its blanked form. Underneath, the regular expressions come
 * in pairs: one finds a filled password, the other the blank that stripping leaves, so the fill
 * functions can later write a password into the same spot.
 */
#include "services/sync/sync_policy.h"

#include "models/setting_keys.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <initializer_list>
#include <unordered_map>

namespace brintle {

namespace {

const QString kSources = QStringLiteral("sources");
const QString kProfiles = QStringLiteral("profiles");

bool isOneOf(QStringView base, std::initializer_list<QLatin1String> names)
{
    return std::any_of(names.begin(), names.end(), [&](QLatin1String name) { return base == name; });
}

// The text of an id member as a device would print it: text as it is, numbers as written.
std::string idText(const Json *value)
{
    // A missing member and a null one both give "null", and the text "5" and the number 5 give the
    // same id.
    if (!value || value->is_null())
        return "null";
    if (value->is_string())
        return value->get<std::string>();
    // The replace handler keeps invalid UTF-8 from throwing; 1 prints as "1" and 1.0 as "1.0", so
    // those ids differ.
    return value->dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json parseOrNothing(const Json &text)
{
    // With exceptions off, broken text yields a discarded value, which is neither object nor
    // array, so the callers' type checks drop it just like the null returned for a value that is
    // not text.
    return text.is_string() ? Json::parse(text.get_ref<const std::string &>(), nullptr, false) : Json();
}

// One fixed spelling without indentation matters here, because incoming compares this text byte
// for byte with a merged element.
std::string compact(const Json &value)
{
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

constexpr auto kCaseless = QRegularExpression::CaseInsensitiveOption;
constexpr auto kLines = QRegularExpression::MultilineOption;

// A login's secret stands in a password parameter or, with some providers, in a token, auth or
// key parameter. A parameter name only counts as a whole name ("bypass=" is not "pass=",
// "api_key=" is not "key="), and a value ends at "&", a blank or a line break, so each line of
// a multi-line address is read on its own.
const QRegularExpression &passwordValue()
{
    // The separator is only looked behind at, not consumed, and group 1 keeps the name with its
    // "=". The value may be empty, so callers that need a password must check its length.
    static const QRegularExpression re(
        QStringLiteral(R"((?<=[?&])((?:password|passwd|pass|pwd|token|auth|key)=)[^&\s]*)"), kCaseless);
    return re;
}

const QRegularExpression &emptyPasswordValue()
{
    static const QRegularExpression re(
        QStringLiteral(R"((?<=[?&])((?:password|passwd|pass|pwd|token|auth|key)=)(?=[&\s]|$))"), kCaseless);
    return re;
}

const QRegularExpression &userWithPassword()
{
    static const QRegularExpression re(QStringLiteral(R"(^([a-z][a-z0-9+.-]*://[^/@:\s]*):[^/@\s]*@)"),
                                       kCaseless | kLines);
    return re;
}

const QRegularExpression &userWithoutPassword()
{
    static const QRegularExpression re(QStringLiteral(R"(^([a-z][a-z0-9+.-]*://[^/@:\s]*):?@)"), kCaseless | kLines);
    return re;
}

// Replaces the match by its first group followed by `tail`; the tail is taken as it is.
QString replaceMatch(const QString &text, const QRegularExpressionMatch &match, const QString &tail)
{
    // Joined by hand because QString::replace with a regular expression would read a "\1" inside a
    // password as a capture reference.
    return text.left(match.capturedStart(0)) + match.captured(1) + tail + text.mid(match.capturedEnd(0));
}

QString encodeComponent(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString encodeQueryComponent(const QString &text)
{
    // A real plus is already "%2B" by now, so a "+" in the result can only mean a blank: "a b+c"
    // becomes "a+b%2Bc".
    return encodeComponent(text).replace(QLatin1String("%20"), QLatin1String("+"));
}

// Every match replaced by its first group followed by `tail`.
QString replaceAll(const QString &text, const QRegularExpression &re, const QString &tail)
{
    QString out;
    qsizetype from = 0;
    // Matches and offsets refer to the original text, so an inserted tail is never searched again.
    auto it = re.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        out += QStringView(text).mid(from, match.capturedStart(0) - from);
        out += match.captured(1) + tail;
        from = match.capturedEnd(0);
    }
    out += QStringView(text).mid(from);
    return out;
}

QString decodeComponent(QStringView text, bool plusIsBlank)
{
    QByteArray bytes = text.toUtf8();
    // Must come before percent decoding, otherwise a plus written as "%2B" would turn into a blank
    // as well.
    if (plusIsBlank)
        bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

} // namespace

// Gives the decoded password and the offset where its match starts: the parameter name, or the
// scheme for a user part. blankPasswordAt reports offsets the same way. A query parameter is tried
// before the user part.
std::optional<AddressPassword> addressPassword(const QString &address)
{
    if (const auto param = passwordValue().match(address); param.hasMatch()) {
        const QStringView value =
            QStringView(address).mid(param.capturedEnd(1), param.capturedEnd(0) - param.capturedEnd(1));
        if (!value.isEmpty())
            return AddressPassword{decodeComponent(value, true), param.capturedStart(0)};
    }
    if (const auto user = userWithPassword().match(address); user.hasMatch()) {
        // The password runs from the colon after the user to the "@".
        const qsizetype from = user.capturedEnd(1) + 1;
        const QStringView value = QStringView(address).mid(from, user.capturedEnd(0) - 1 - from);
        if (!value.isEmpty())
            return AddressPassword{decodeComponent(value, false), user.capturedStart(0)};
    }
    return std::nullopt;
}

std::optional<qsizetype> blankPasswordAt(const QString &address)
{
    if (const auto param = emptyPasswordValue().match(address); param.hasMatch())
        return param.capturedStart(0);
    if (const auto user = userWithoutPassword().match(address); user.hasMatch())
        return user.capturedStart(0);
    return std::nullopt;
}

// Fills one place only: the first blank parameter, else the first user part without a password. An
// address with neither comes back unchanged.
QString SyncPolicy::fillUrlPassword(const QString &address, const QString &password)
{
    if (const auto param = emptyPasswordValue().match(address); param.hasMatch())
        return replaceMatch(address, param, encodeQueryComponent(password));
    if (const auto user = userWithoutPassword().match(address); user.hasMatch())
        return replaceMatch(address, user, QLatin1Char(':') + encodeComponent(password) + QLatin1Char('@'));
    return address;
}

// Runs the same two tests as fillUrlPassword, so true means that function would find a place to
// write to.
bool SyncPolicy::urlPasswordBlank(const QString &address)
{
    return emptyPasswordValue().match(address).hasMatch() || userWithoutPassword().match(address).hasMatch();
}

// Parameter names stay behind, "pass=x" becoming "pass=", because fillUrlPassword looks for
// exactly that blank.
QString SyncPolicy::stripUrlPassword(const QString &address)
{
    // Every line's user part: a password left in a later line would reach the preferences.
    return replaceAll(replaceAll(address, passwordValue(), {}), userWithPassword(), QStringLiteral("@"));
}

namespace {

// Where the path of an address runs: after its authority, up to its query or fragment.
std::pair<qsizetype, qsizetype> pathSpan(const QString &address)
{
    qsizetype from = address.indexOf(QLatin1String("://"));
    from = from < 0 ? 0 : address.indexOf(QLatin1Char('/'), from + 3);
    if (from < 0)
        return {address.size(), address.size()};
    qsizetype to = from;
    while (to < address.size() && address[to] != QLatin1Char('?') && address[to] != QLatin1Char('#'))
        ++to;
    return {from, to};
}

// The path's segments without the leading slash; the last one is the file name.
QStringList pathSegments(const QString &address, std::pair<qsizetype, qsizetype> span)
{
    return address.mid(span.first + 1, span.second - span.first - 1).split(QLatin1Char('/'));
}

QString withPath(const QString &address, std::pair<qsizetype, qsizetype> span, const QStringList &segments)
{
    // The slash at the start of the span is kept from the address, since pathSegments leaves it
    // out.
    return address.left(span.first + 1) + segments.join(QLatin1Char('/')) + address.mid(span.second);
}

// Here group 1 is the value itself, not the part to keep as in the password expressions.
const QRegularExpression &userValue()
{
    static const QRegularExpression re(QStringLiteral(R"((?<=[?&])(?:username|user|login)=([^&\s#]*))"), kCaseless);
    return re;
}

} // namespace

// Also covers addresses that carry the password as a path segment, compared both as written and
// percent-decoded. Addresses of several lines skip the path step but still go through
// stripUrlPassword.
QString SyncPolicy::stripKnownPassword(const QString &address, const QString &password)
{
    QString result = address;
    if (!password.isEmpty() && !address.contains(QLatin1Char('\n'))) {
        const auto span = pathSpan(address);
        QStringList segments = pathSegments(address, span);
        bool changed = false;
        // Stops before the last segment, so a file name is never cleared.
        for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
            if (segments[i] == password || decodeComponent(segments[i], false) == password) {
                // Cleared rather than removed: "/live/bob/pw/7.ts" becomes "/live/bob//7.ts", and
                // the empty segment after the user is what fillKnownPassword searches for.
                segments[i].clear();
                changed = true;
            }
        }
        if (changed)
            result = withPath(address, span, segments);
    }
    return stripUrlPassword(result);
}

QString SyncPolicy::fillKnownPassword(const QString &address, const QString &user, const QString &password)
{
    if (password.isEmpty() || user.isEmpty() || address.contains(QLatin1Char('\n')))
        return address;
    const auto span = pathSpan(address);
    QStringList segments = pathSegments(address, span);
    // Needs the user, an empty segment and at least one more after it, so a trailing slash behind
    // the user is not taken for a blanked password.
    for (qsizetype i = 0; i + 2 < segments.size(); ++i) {
        if (segments[i + 1].isEmpty() && decodeComponent(segments[i], false) == user) {
            segments[i + 1] = encodeComponent(password);
            return withPath(address, span, segments);
        }
    }
    // Outside the path, the password is written only when the address names this same user, so one
    // login's password does not end up in another's address.
    if (addressUser(address) != user)
        return address;
    return fillUrlPassword(address, password);
}

// A user parameter in the query wins over the user part, even when its value is empty; an address
// QUrl rejects gives an empty name.
QString SyncPolicy::addressUser(const QString &address)
{
    if (const auto param = userValue().match(address); param.hasMatch())
        return decodeComponent(param.capturedView(1), true);
    const QUrl url(address);
    return url.isValid() ? url.userName() : QString();
}

// Expects an object. Both "pass" and "url" are always present in the result, the url empty if it
// was missing or not text, and sanitizing a second time changes nothing.
Json SyncPolicy::sanitizeSource(const Json &source)
{
    Json copy = source;
    copy["pass"] = "";
    const auto url = source.find("url");
    copy["url"] = url != source.end() && url->is_string() ? utf8(stripUrlPassword(qstr(url->get<std::string>()))) : "";
    return copy;
}

// None means the key stays on this device. The order counts: the "sync" prefix is refused first,
// then the settings table decides for the keys it knows, and only the rest are matched by name.
std::optional<SyncKind> SyncPolicy::kindOf(const QString &key)
{
    if (key.startsWith(QLatin1String("sync")))
        return std::nullopt;
    // A setting follows the user to every device unless it belongs to this one.
    if (const SettingInfo *setting = findSetting(key))
        return setting->has(kDevice) ? std::nullopt : std::optional(SyncKind::scalar);
    // Without a colon indexOf gives -1 and left returns the whole key; "favorites:7" gives
    // "favorites".
    const QStringView base = QStringView(key).left(key.indexOf(QLatin1Char(':')));
    if (key == kSources || key == kProfiles || base == QLatin1String("reminders"))
        return SyncKind::byId;
    if (isOneOf(base,
                {QLatin1String("favorites"), QLatin1String("watched"), QLatin1String("searches"),
                 QLatin1String("extraSources"), QLatin1String("shaderEnabled")}))
        return SyncKind::set;
    if (isOneOf(base,
                {QLatin1String("positions"), QLatin1String("durations"), QLatin1String("deckSkips"),
                 QLatin1String("collections"), QLatin1String("introSkips"), QLatin1String("channelEdits"),
                 QLatin1String("profileSettings")}))
        return SyncKind::map;
    // Compared with the whole key, so unlike the groups above these names do not match with a ":"
    // suffix.
    if (isOneOf(key,
                {QLatin1String("shaderOrder"), QLatin1String("shaderCustom"), QLatin1String("active"),
                 QLatin1String("pinHash"), QLatin1String("pinSalt")}))
        return SyncKind::scalar;
    return std::nullopt;
}

QString SyncPolicy::baseOf(const QString &key)
{
    return key.left(key.indexOf(QLatin1Char(':')));
}

std::optional<std::string> SyncPolicy::idOf(const QString &key, const Json &object)
{
    if (!object.is_object())
        return std::nullopt;
    const auto member = [&](const char *name) -> const Json * {
        const auto it = object.find(name);
        return it == object.end() ? nullptr : &*it;
    };
    // An element without its id member has no identity here, whereas a reminder always gets one:
    // {"ch":5,"at":900} gives "5|900", and a missing member reads "null".
    if (key == kProfiles || key == kSources) {
        const Json *id = member(key == kProfiles ? "id" : "name");
        if (!id || id->is_null())
            return std::nullopt;
        return idText(id);
    }
    // A reminder is one programme start on one channel.
    return idText(member("ch")) + '|' + idText(member("at"));
}

Json SyncPolicy::outgoing(const QString &key, const Json &local)
{
    if (key != kSources)
        return local;
    // What is no readable source cannot be merged either; it is left here rather than sent with
    // whatever password it may hold.
    const auto sanitized = [](const Json &elements, bool asText) {
        Json out = Json::array();
        for (const Json &element : elements) {
            const Json source = asText ? parseOrNothing(element) : element;
            if (!source.is_object())
                continue;
            if (asText)
                out.push_back(compact(sanitizeSource(source)));
            else
                out.push_back(sanitizeSource(source));
        }
        return out;
    };
    // The usual form is an array whose elements are each JSON text, and they go out as text again
    // in compact form.
    if (local.is_array())
        return sanitized(local, true);
    // The whole list in one text: not how this device stores it, but it must not leak either.
    if (const Json list = parseOrNothing(local); list.is_array())
        return compact(sanitized(list, false));
    return local;
}

// Restores what outgoing took away. The result follows the order and length of the merged list;
// local entries that are not in it are not added back.
Json SyncPolicy::incoming(const QString &key, const Json &merged, const Json &local)
{
    if (key != kSources || !merged.is_array() || !local.is_array())
        return merged;
    struct Kept {
        // Points into `local`, which outlives the map, so the original text can be returned byte
        // for byte.
        const Json *text;
        Json source;
    };
    std::unordered_map<std::string, Kept> byName;
    for (const Json &element : local) {
        Json source = parseOrNothing(element);
        // Unreadable entries have no name and are left out; of two with the same name the later
        // one is kept.
        if (auto name = idOf(kSources, source))
            byName.insert_or_assign(std::move(*name), Kept{&element, std::move(source)});
    }
    Json out = Json::array();
    for (const Json &element : merged) {
        const auto name = idOf(kSources, parseOrNothing(element));
        const auto kept = name ? byName.find(*name) : byName.end();
        // Holds when the merged text is exactly what this device would send for that source. With
        // {"name":"A","pass":"x"} stored, a merged element with the same name, an empty pass and
        // an equal url brings back the stored text with "x"; any other difference takes the merged
        // element as it came.
        const bool unchanged = kept != byName.end() && element.is_string()
            && compact(sanitizeSource(kept->second.source)) == element.get_ref<const std::string &>();
        out.push_back(unchanged ? *kept->second.text : element);
    }
    return out;
}

} // namespace brintle
