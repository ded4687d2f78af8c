/*
 * Builds the addresses of a player API login and parses its sign-in answer and catalog lists.
 * XtreamLogin prepares the account's path prefixes once, so that the list parsers can form an
 * address for each item cheaply. parseCatalog takes the six list bodies, indexed by XtreamList,
 * and returns one catalog. Small catalogs are read on the calling thread; for larger ones the item
 * lists are cut into runs, read on several threads and joined in their original order. A run that
 * cannot be read makes its whole list be read again, so the cuts affect speed but not results or
 * errors.
 */
#include "services/provider/xtream_parse.h"

#include "services/memory/heap_growth.h"
#include "services/provider/provider_json.h"

#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <future>
#include <iterator>
#include <limits>
#include <thread>

namespace brintle {

using namespace pjson;

namespace {

// Indexed by XtreamList, like kBodyNames and XtreamBodies; the order of all of these must change
// together.
const char *const kActions[] = {"get_live_categories", "get_live_streams",      "get_vod_categories",
                                "get_vod_streams",     "get_series_categories", "get_series"};
const char *const kBodyNames[] = {"live category list", "live channel list",    "film category list",
                                  "film list",          "series category list", "series list"};

const char kHex[] = "0123456789ABCDEF";

// Below this many bytes in all six bodies, threads would cost more than they save.
constexpr qint64 kParallelParseFrom = 4 << 20;

// Writes the high half of the byte first, so 0x2F becomes "%2F".
void appendEscaped(QString &out, uchar byte)
{
    out += QLatin1Char('%');
    out += QLatin1Char(kHex[byte >> 4]);
    out += QLatin1Char(kHex[byte & 0xF]);
}

// Query component encoding: unreserved characters stay, a blank becomes "+".
QString queryComponent(const QString &text)
{
    QString out;
    // Works on UTF-8 bytes, so one character can give several escapes: "é" becomes "%C3%A9", and
    // "a b&c" becomes "a+b%26c".
    const QByteArray bytes = text.toUtf8();
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<uchar>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte == '-'
            || byte == '.' || byte == '_' || byte == '~')
            out += QLatin1Char(c);
        else if (byte == ' ')
            out += QLatin1Char('+');
        else
            appendEscaped(out, byte);
    }
    return out;
}

// Includes the leading "?", so callers append the result directly to a path; an empty list gives
// an empty string.
QString queryOf(const QList<std::pair<QString, QString>> &parameters)
{
    QString query;
    for (const auto &[key, value] : parameters) {
        query += query.isEmpty() ? QLatin1Char('?') : QLatin1Char('&');
        query += queryComponent(key) + QLatin1Char('=') + queryComponent(value);
    }
    return query;
}

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
qint64 daysFromCivil(qint64 y, qint64 m, qint64 d)
{
    // Counts years from March, which puts the leap day last. For 1970-01-01 the year becomes 1969,
    // so era is 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0.
    y -= m <= 2;
    // Shifts negative years first because integer division rounds toward zero, and the era has to
    // round down.
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Finds how far the server's wall clock is ahead of UTC by reading time_now as if it were UTC and
// subtracting timestamp_now. With timestamp 1700000000 (22:13:20 UTC on 2023-11-14) and
// "2023-11-15 00:13:25" the difference is 7205 seconds, which rounds to 7200. Unreadable or
// implausible input gives zero.
std::chrono::seconds clockOffsetOf(const Field &timestampNow, const Field &timeNow)
{
    // Anchored at the start but not at the end, so a fraction or zone after the seconds is
    // ignored.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^([0-9]{4})-([0-9]{2})-([0-9]{2})[ T]([0-9]{2}):([0-9]{2}):([0-9]{2}))"));
    const auto ts = integerOf(timestampNow);
    const auto match = pattern.match(textForm(timeNow));
    if (!ts || !match.hasMatch())
        return std::chrono::seconds(0);
    qint64 n[6];
    for (int i = 0; i < 6; ++i)
        n[i] = match.capturedView(i + 1).toLongLong();
    // Out-of-range parts roll over into the next unit, as calendar arithmetic does.
    const qint64 monthIndex = n[1] - 1;
    // Month 13 moves into January of the next year. Month 00 gives index -1, hence (-1 - 11) / 12
    // = -1, which is December of the year before; a plain -1 / 12 would be 0.
    const qint64 year = n[0] + (monthIndex >= 0 ? monthIndex / 12 : (monthIndex - 11) / 12);
    const qint64 month = ((monthIndex % 12) + 12) % 12 + 1;
    // Counts from the first of the month and adds the day, so April 31 becomes May 1.
    const qint64 days = daysFromCivil(year, month, 1) + n[2] - 1;
    const qint64 t = days * 86400 + n[3] * 3600 + n[4] * 60 + n[5];
    qint64 diff = 0;
    // The timestamp can be any 64-bit number, so the subtraction is checked, and the bound keeps
    // the rounding below from overflowing.
    if (__builtin_sub_overflow(t, *ts, &diff) || diff > 1'000'000'000 || diff < -1'000'000'000)
        return std::chrono::seconds(0);
    // Rounds to the nearest quarter of an hour, which absorbs the seconds between the two
    // readings. The sign is taken off first so that both directions round alike: -3605 gives (3605
    // + 450) / 900 = 4, hence -3600.
    const qint64 magnitude = (std::abs(diff) + 450) / 900;
    const qint64 offset = (diff < 0 ? -magnitude : magnitude) * 900;
    // More than 14 hours either way is dropped to zero, not cut to the limit.
    if (offset > 50400 || offset < -50400)
        return std::chrono::seconds(0);
    return std::chrono::seconds(offset);
}

std::chrono::seconds clockOffsetOf(Reader &reader, od::value &value)
{
    if (typeOf(reader, value) != od::json_type::object) {
        (void)readField(reader, value);
        return std::chrono::seconds(0);
    }
    Field timestampNow;
    Field timeNow;
    forEachField(reader, objectOf(reader, value), [&](std::string_view key, od::value &v) {
        if (key == "timestamp_now")
            timestampNow = readField(reader, v);
        else if (key == "time_now")
            timeNow = readField(reader, v);
    });
    return clockOffsetOf(timestampNow, timeNow);
}

// Keeps auth beside the account because readSignIn needs it to accept the login, while
// fromUserInfo ignores it.
struct UserInfo {
    AccountInfo account;
    Field auth;
};

UserInfo userInfoOf(Reader &reader, od::object object)
{
    Field status, expDate, maxConnections, activeConnections, isTrial, auth;
    forEachField(reader, object, [&](std::string_view key, od::value &v) {
        if (key == "auth")
            auth = readField(reader, v);
        else if (key == "status")
            status = readField(reader, v);
        else if (key == "exp_date")
            expDate = readField(reader, v);
        else if (key == "max_connections")
            maxConnections = readField(reader, v);
        else if (key == "active_cons")
            activeConnections = readField(reader, v);
        else if (key == "is_trial")
            isTrial = readField(reader, v);
    });
    AccountInfo account;
    // Without a status the default of AccountInfo stays.
    if (status)
        account.status = *status;
    // An expiry that is absent, unreadable or below 1 is left unset, which describe reports as "No
    // expiry date".
    if (const auto seconds = integerOf(expDate); seconds && *seconds >= 1) {
        const QDateTime expiry = QDateTime::fromSecsSinceEpoch(*seconds);
        if (expiry.isValid())
            account.expiry = expiry;
    }
    account.maxConnections = integerOf(maxConnections);
    account.activeConnections = integerOf(activeConnections);
    account.trial = textForm(isTrial) == QLatin1String("1");
    return {account, auth};
}

// --- catalog lists ------------------------------------------------------------------

// Collects the wanted members of one list element, which must be an object.
// Members whose bit is set in `pooled` repeat across a list and share one text per value.
template<std::size_t N>
std::array<Field, N> elementFields(Reader &reader, od::value &element, const std::array<std::string_view, N> &keys,
                                   TextPool &pool, unsigned pooled)
{
    // One bad element fails the whole body, not just that entry.
    if (typeOf(reader, element) != od::json_type::object)
        reader.failShape("holds an entry that is not an object");
    std::array<Field, N> fields;
    // Bit n of the mask belongs to keys[n]: 0b1101000 in parseLive marks entries 3, 5 and 6, which
    // are category_id, tv_archive and tv_archive_duration. Reordering a key list means changing
    // its mask and the f[] indexes with it.
    readMembers(reader, element, keys, fields, &pool, pooled);
    return fields;
}

// Walks one body, which must be a list or null, calling fn for each element.
template<typename Fn>
void forEachListElement(od::parser &parser, const QByteArray &body, XtreamList list, Fn &&fn)
{
    Reader reader(body, kBodyNames[static_cast<int>(list)], &parser);
    const od::json_type type = reader.rootType();
    // A null body counts as an empty list.
    if (type == od::json_type::null)
        return;
    if (type != od::json_type::array)
        reader.failShape("is not a list");
    // Made anew for each walk, so runs of one list read on different threads do not share a pool.
    TextPool pool;
    forEachElement(reader, arrayOf(reader, reader.rootValue()), [&](od::value &element) { fn(reader, element, pool); });
    reader.finish();
}

CategoryList parseCategories(od::parser &parser, const QByteArray &body, XtreamList list)
{
    static constexpr std::array<std::string_view, 2> keys{"category_id", "category_name"};
    CategoryList categories;
    forEachListElement(parser, body, list, [&](Reader &reader, od::value &element, TextPool &pool) {
        auto f = elementFields(reader, element, keys, pool, 0);
        categories.push_back(Category{textForm(f[0]), textForm(f[1])});
    });
    return categories;
}

MediaList parseLive(od::parser &parser, const QByteArray &body, const XtreamLogin &login)
{
    static constexpr std::array<std::string_view, 7> keys{
        "stream_id", "name", "stream_icon", "category_id", "epg_channel_id", "tv_archive", "tv_archive_duration"};
    MediaList items;
    forEachListElement(parser, body, XtreamList::live, [&](Reader &reader, od::value &element, TextPool &pool) {
        // category, archive flag and days
        auto f = elementFields(reader, element, keys, pool, 0b1101000);
        // Days of archive, 0 for a channel without one. When tv_archive is "1" the value is at
        // least 1, so a missing or zero duration still marks the channel as having an archive.
        int arch = 0;
        if (textForm(f[5]) == QLatin1String("1")) {
            const qint64 days = integerOf(f[6]).value_or(0);
            arch = static_cast<int>(std::clamp<qint64>(days, 1, std::numeric_limits<int>::max()));
        }
        // The address is built first because the id is moved into the item, after which the local
        // text can no longer be used.
        QString id = textForm(f[0]);
        QString url = login.liveUrl(id);
        items.push_back(makeItem(MediaItem{.id = std::move(id),
                                           .name = textForm(f[1]),
                                           .kind = MediaKind::live,
                                           .url = std::move(url),
                                           .poster = optionalText(f[2]),
                                           .cat = textForm(f[3]),
                                           .epg = optionalText(f[4]),
                                           .arch = arch}));
    });
    return items;
}

MediaList parseMovies(od::parser &parser, const QByteArray &body, const XtreamLogin &login)
{
    static constexpr std::array<std::string_view, 6> keys{"stream_id",   "name",        "container_extension",
                                                          "stream_icon", "category_id", "rating"};
    MediaList items;
    forEachListElement(parser, body, XtreamList::movies, [&](Reader &reader, od::value &element, TextPool &pool) {
        // extension, category and rating
        auto f = elementFields(reader, element, keys, pool, 0b110100);
        // As in parseLive, the address comes before the id is moved; the extension falls back to
        // mp4.
        QString id = textForm(f[0]);
        QString url = login.movieUrl(id, optionalText(f[2]).value_or(QStringLiteral("mp4")));
        items.push_back(makeItem(MediaItem{.id = std::move(id),
                                           .name = textForm(f[1]),
                                           .kind = MediaKind::movie,
                                           .url = std::move(url),
                                           .poster = optionalText(f[3]),
                                           .cat = textForm(f[4]),
                                           .rating = optionalText(f[5])}));
    });
    return items;
}

// Takes no login because a series has no address of its own; parseEpisodes builds those of its
// episodes.
MediaList parseSeries(od::parser &parser, const QByteArray &body)
{
    static constexpr std::array<std::string_view, 6> keys{"series_id",   "name",   "cover",
                                                          "category_id", "rating", "plot"};
    MediaList items;
    forEachListElement(parser, body, XtreamList::series, [&](Reader &reader, od::value &element, TextPool &pool) {
        // category and rating
        auto f = elementFields(reader, element, keys, pool, 0b11000);
        items.push_back(makeItem(MediaItem{.id = textForm(f[0]),
                                           .name = textForm(f[1]),
                                           .kind = MediaKind::series,
                                           .poster = optionalText(f[2]),
                                           .cat = textForm(f[3]),
                                           .rating = optionalText(f[4]),
                                           .plot = optionalText(f[5])}));
    });
    return items;
}

} // namespace

const char *xtreamListAction(XtreamList list)
{
    return kActions[static_cast<int>(list)];
}

// --- addresses ----------------------------------------------------------------------

XtreamLogin::XtreamLogin(const QString &base, QString username, QString password)
    : m_base(normalizeBase(base)),
      m_username(std::move(username)),
      m_password(std::move(password)),
      m_livePrefix(accountPath("live")),
      m_moviePrefix(accountPath("movie")),
      m_seriesPrefix(accountPath("series"))
{}

QString XtreamLogin::normalizeBase(const QString &base)
{
    // Trims before looking for slashes, since a trailing blank would hide them. Every trailing
    // slash goes, because the callers add their own "/" after the base.
    QString text = base.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

QString XtreamLogin::pathSegment(const QString &text)
{
    // Applied to UTF-16 units in the first check and to UTF-8 bytes in the loop. Both agree on
    // what needs escaping, as anything outside ASCII is 0x7F or above in either form.
    const auto needsEscape = [](char16_t c) {
        // A slash, question mark or hash would split the address at the wrong place, and a bare
        // percent sign would read as the start of an escape: "a/b" becomes "a%2Fb".
        return c <= 0x20 || c >= 0x7F || c == u'/' || c == u'?' || c == u'#' || c == u'%';
    };
    // Most of the cost is avoided for text without special characters, which is returned as it is;
    // this runs twice for every channel and film address.
    if (std::none_of(text.cbegin(), text.cend(), [&](QChar c) { return needsEscape(c.unicode()); }))
        return text;
    QString out;
    for (const char c : text.toUtf8()) {
        const auto byte = static_cast<uchar>(c);
        if (needsEscape(byte))
            appendEscaped(out, byte);
        else
            out += QLatin1Char(c);
    }
    return out;
}

QString XtreamLogin::apiUrl(const QString &action, const QList<std::pair<QString, QString>> &extra) const
{
    QList<std::pair<QString, QString>> parameters{{QStringLiteral("username"), m_username},
                                                  {QStringLiteral("password"), m_password}};
    // The sign-in request passes an empty action and carries nothing but the login.
    if (!action.isEmpty())
        parameters.append({QStringLiteral("action"), action});
    parameters.append(extra);
    return m_base + QStringLiteral("/player_api.php") + queryOf(parameters);
}

// The constructor calls this while initialising the prefixes, so m_base, m_username and m_password
// must be declared before them in the class.
QString XtreamLogin::accountPath(const char *kind) const
{
    return m_base + QLatin1Char('/') + QLatin1String(kind) + QLatin1Char('/') + pathSegment(m_username)
        + QLatin1Char('/') + pathSegment(m_password) + QLatin1Char('/');
}

namespace {

// prefix + id + separator + suffix in one allocation.
QString joined(const QString &prefix, const QString &id, QLatin1Char separator, const QString &suffix)
{
    // The id and the suffix are escaped separately, so the separator between them stays as it is.
    const QString segment = XtreamLogin::pathSegment(id);
    const QString tail = XtreamLogin::pathSegment(suffix);
    QString url;
    url.reserve(prefix.size() + segment.size() + 1 + tail.size());
    url.append(prefix).append(segment).append(separator).append(tail);
    return url;
}

} // namespace

QString XtreamLogin::liveUrl(const QString &streamId) const
{
    // A function-local static is initialised once, even when several threads parse channels at the
    // same time.
    static const QString m3u8 = QStringLiteral("m3u8");
    return joined(m_livePrefix, streamId, QLatin1Char('.'), m3u8);
}

QString XtreamLogin::movieUrl(const QString &streamId, const QString &extension) const
{
    return joined(m_moviePrefix, streamId, QLatin1Char('.'), extension);
}

QString XtreamLogin::episodeUrl(const QString &episodeId, const QString &extension) const
{
    return joined(m_seriesPrefix, episodeId, QLatin1Char('.'), extension);
}

QString XtreamLogin::xmltvUri() const
{
    return m_base + QStringLiteral("/xmltv.php")
        + queryOf({{QStringLiteral("username"), m_username}, {QStringLiteral("password"), m_password}});
}

QString XtreamLogin::timeshiftUrl(const QString &streamId, const QDateTime &start, std::chrono::milliseconds duration,
                                  std::chrono::seconds clockOffset) const
{
    // Moves the start into the server's own wall clock: 20:00 UTC with an offset of 7200 seconds
    // is written as 22-00.
    const QDateTime s = start.toUTC().addSecs(clockOffset.count());
    const QString stamp = s.toString(QStringLiteral("yyyy-MM-dd:hh-mm"));
    // The cast drops the part below a minute, so 90 seconds gives 1; 30 seconds gives 0 and is
    // raised to 1 below.
    qint64 minutes = std::chrono::duration_cast<std::chrono::minutes>(duration).count();
    if (minutes <= 0)
        minutes = 1;
    return accountPath("timeshift") + QString::number(minutes) + QLatin1Char('/') + stamp + QLatin1Char('/')
        + pathSegment(streamId) + QStringLiteral(".ts");
}

// --- sign-in ------------------------------------------------------------------------

AccountInfo AccountInfo::fromUserInfo(const QByteArray &json)
{
    Reader reader(json, "account details");
    AccountInfo account;
    // JSON that is not an object leaves the default account instead of failing.
    if (reader.rootIsObject())
        account = userInfoOf(reader, objectOf(reader, reader.rootValue())).account;
    reader.finish();
    return account;
}

std::optional<qint64> AccountInfo::daysLeft(const QDateTime &now) const
{
    if (!expiry)
        return std::nullopt;
    // Whole days of 86400 seconds, with the rest dropped: 36 hours left gives 1.
    return now.secsTo(*expiry) / 86400;
}

// Gives the status first, then the expiry, then the connections if the provider named a maximum.
QStringList AccountInfo::describe(const QDateTime &now) const
{
    QStringList lines;
    lines << (trial ? status + QStringLiteral(" (trial)") : status);
    if (!expiry) {
        lines << QStringLiteral("No expiry date");
    } else {
        const QString date = expiry->toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd"));
        // Can be dereferenced without a check, since daysLeft gives none only when there is no
        // expiry.
        const qint64 days = *daysLeft(now);
        if (days < 0) {
            lines << QStringLiteral("Expired on ") + date;
        } else {
            const QString when = days == 0 ? QStringLiteral("today")
                : days == 1                ? QStringLiteral("in 1 day")
                                           : QStringLiteral("in %1 days").arg(days);
            lines << QStringLiteral("Expires %1 (%2)").arg(date, when);
        }
    }
    if (maxConnections) {
        // An unknown number of active connections shows as 0, and the plural follows the maximum:
        // "1 of 2 connections in use".
        lines << QStringLiteral("%1 of %2 %3 in use")
                     .arg(activeConnections.value_or(0))
                     .arg(*maxConnections)
                     .arg(*maxConnections == 1 ? QStringLiteral("connection") : QStringLiteral("connections"));
    }
    return lines;
}

std::chrono::seconds serverClockOffset(const QByteArray &json)
{
    Reader reader(json, "server details");
    std::chrono::seconds offset{0};
    if (reader.rootIsObject()) {
        od::value root = reader.rootValue();
        offset = clockOffsetOf(reader, root);
    }
    reader.finish();
    return offset;
}

std::optional<SignIn> readSignIn(const QByteArray &body)
{
    Reader reader(body, "sign-in answer");
    std::optional<UserInfo> user;
    std::chrono::seconds offset{0};
    // Both members may come in either order. A later "user_info" that is not an object cancels an
    // earlier one, while an absent "server_info" leaves the offset at zero.
    readTopObject(reader, [&](std::string_view key, od::value &v) {
        if (key == "user_info") {
            if (typeOf(reader, v) == od::json_type::object)
                user = userInfoOf(reader, objectOf(reader, v));
            else
                user.reset();
        } else if (key == "server_info") {
            offset = clockOffsetOf(reader, v);
        }
    });
    // The login counts as accepted when auth reads exactly "1"; signIn turns the empty result into
    // "Invalid credentials".
    if (!user || textForm(user->auth) != QLatin1String("1"))
        return std::nullopt;
    return SignIn{user->account, offset};
}

// --- catalog ------------------------------------------------------------------------

namespace {

using ListParse = std::function<MediaList(od::parser &, const QByteArray &)>;

// The four characters that JSON allows as white space between tokens.
bool isBlank(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

// Byte ranges of consecutive runs of elements of a top-level list, about `pieces` of them,
// so one list can be read on several threads. A split is guessed at "},{" between two
// elements; a guess that falls inside a text is caught later, since every run must then
// read on its own as a complete list. Fewer than two ranges: read the body whole.
std::vector<std::pair<qsizetype, qsizetype>> listPieces(const QByteArray &body, qsizetype pieces)
{
    const char *data = body.constData();
    // An empty body gives last = -1, so both loops are skipped and the test below returns no
    // ranges.
    qsizetype first = 0, last = body.size() - 1;
    while (first <= last && isBlank(data[first]))
        ++first;
    while (last > first && isBlank(data[last]))
        --last;
    // Anything but a bracketed list is left to the plain reading, which reports the error.
    if (pieces < 2 || first >= last || data[first] != '[' || data[last] != ']')
        return {};
    std::vector<std::pair<qsizetype, qsizetype>> ranges;
    // Ranges are half-open and leave out the outer brackets, which startPieces puts back around
    // each run.
    qsizetype begin = first + 1;
    const qsizetype span = last - begin;
    for (qsizetype i = 1; i < pieces; ++i) {
        // Aims at equal shares: with 4 pieces and a span of 400, the searches start 100, 200 and
        // 300 bytes after the bracket. If the last cut already lies beyond that point, the search
        // starts from the cut.
        qsizetype at = std::max(begin, first + 1 + span * i / pieces);
        while (at < last) {
            const char *close = static_cast<const char *>(std::memchr(data + at, '}', std::size_t(last - at)));
            if (!close)
                break;
            // The run ends just after the closing brace and the next begins at the opening one, so
            // the comma belongs to neither; with it a run would not be a valid list.
            qsizetype end = close - data + 1;
            qsizetype next = end;
            while (next < last && isBlank(data[next]))
                ++next;
            if (next < last && data[next] == ',') {
                ++next;
                while (next < last && isBlank(data[next]))
                    ++next;
                if (next < last && data[next] == '{') {
                    ranges.emplace_back(begin, end);
                    begin = next;
                    break;
                }
            }
            // This brace does not end an element followed by another, so the search goes on behind
            // it.
            at = end;
        }
    }
    // No cut was found, and a single range would gain nothing over reading the body whole.
    if (ranges.empty())
        return {};
    ranges.emplace_back(begin, last);
    return ranges;
}

// Reads the given runs of a list at once, each as a list of its own, in list order; with
// no runs, the whole body on a thread of its own. Any failure reads the whole body again,
// so errors are those of the plain reading.
std::vector<std::future<std::optional<MediaList>>>
startPieces(const QByteArray &body, const std::vector<std::pair<qsizetype, qsizetype>> &ranges, const ListParse &parse)
{
    // The threads refer to body and parse instead of copying them, so the caller must keep both
    // until every job has finished.
    std::vector<std::future<std::optional<MediaList>>> jobs;
    if (ranges.empty()) {
        jobs.push_back(std::async(std::launch::async, [&body, &parse]() -> std::optional<MediaList> {
            try {
                // One parser per thread, because a simdjson parser holds the working state of the
                // document it is reading.
                od::parser parser;
                return parse(parser, body);
            } catch (const std::exception &) {
                return std::nullopt;
            }
        }));
    }
    for (const auto &range : ranges) {
        jobs.push_back(std::async(
            std::launch::async, [&body, &parse, begin = range.first, end = range.second]() -> std::optional<MediaList> {
                QByteArray piece;
                // Leaves room for the two brackets and for the padding that simdjson may read
                // beyond the end of its input.
                piece.reserve(end - begin + 2 + qsizetype(simdjson::SIMDJSON_PADDING));
                piece.append('[').append(body.constData() + begin, end - begin).append(']');
                try {
                    od::parser parser;
                    return parse(parser, piece);
                } catch (const std::exception &) {
                    return std::nullopt;
                }
            }));
    }
    return jobs;
}

MediaList joinPieces(std::vector<std::future<std::optional<MediaList>>> &jobs, const QByteArray &body,
                     const ListParse &parse)
{
    std::vector<std::optional<MediaList>> parts;
    bool whole = true;
    std::size_t total = 0;
    // Waits for every run, even after one has failed, and get leaves each future invalid, so the
    // final wait in parseCatalog skips it.
    for (auto &job : jobs) {
        parts.push_back(job.get());
        whole = whole && parts.back();
        total += parts.back() ? parts.back()->size() : 0;
    }
    // Either a cut fell in the wrong place and this reading succeeds, or the body is faulty and
    // this reading throws the error the caller should see.
    if (!whole) {
        od::parser parser;
        return parse(parser, body);
    }
    MediaList items;
    items.reserve(total);
    // The runs are joined in list order, whichever thread finished first, so items keep the
    // provider's order.
    for (auto &part : parts)
        std::move(part->begin(), part->end(), std::back_inserter(items));
    return items;
}

} // namespace

CatalogPtr parseCatalog(const QString &base, const QString &username, const QString &password,
                        const XtreamBodies &bodies)
{
    const XtreamLogin login(base, username, password);
    const auto body = [&](XtreamList list) -> const QByteArray & { return bodies[static_cast<int>(list)]; };
    const auto categories = [&](XtreamList list) {
        od::parser parser;
        return parseCategories(parser, body(list), list);
    };
    // In the same order as itemLists, categoryLists, cats and items, which the loops below walk
    // with one index.
    const ListParse lists[] = {
        [&](od::parser &parser, const QByteArray &b) { return parseLive(parser, b, login); },
        [&](od::parser &parser, const QByteArray &b) { return parseMovies(parser, b, login); },
        [&](od::parser &parser, const QByteArray &b) { return parseSeries(parser, b); },
    };
    const XtreamList itemLists[] = {XtreamList::live, XtreamList::movies, XtreamList::series};
    qint64 total = 0;
    for (const auto &b : bodies)
        total += b.size();
    const HeapGrowth largeHeap(total);

    // Large catalogs: every list is cut into runs of about the same size, all read at
    // once. Failures are raised in list order, and only after every thread has finished.
    const qint64 threads = std::clamp<qint64>(std::thread::hardware_concurrency(), 2, 8);
    // The total is shared among the threads, but a run aims at no less than 2 MiB. With 48 MiB in
    // all and 8 threads the size is 6 MiB.
    const qint64 pieceBytes = std::max<qint64>(kParallelParseFrom / 2, total / threads);
    std::vector<std::future<std::optional<MediaList>>> jobs[3];
    // Below the threshold the job lists stay empty, which the loop further down takes as the sign
    // to read on this thread.
    if (total >= kParallelParseFrom) {
        for (int i = 0; i < 3; ++i) {
            const QByteArray &b = body(itemLists[i]);
            // Adding half a piece rounds to the nearest count. At 6 MiB a piece, a list of 36 MiB
            // gives 6 runs and one of 9 MiB gives 2; one of 2 MiB gives 0 and is read whole on one
            // thread.
            jobs[i] = startPieces(b, listPieces(b, (b.size() + pieceBytes / 2) / pieceBytes), lists[i]);
        }
    }
    std::exception_ptr failure;
    CategoryList cats[3];
    MediaList items[3];
    const XtreamList categoryLists[] = {XtreamList::liveCategories, XtreamList::movieCategories,
                                        XtreamList::seriesCategories};
    // Stops at the first failure. Categories are read before the items of the same kind, which
    // matches the order of XtreamList and so decides which of several errors is reported.
    for (int i = 0; i < 3 && !failure; ++i) {
        try {
            cats[i] = categories(categoryLists[i]);
            if (jobs[i].empty()) {
                od::parser parser;
                items[i] = lists[i](parser, body(itemLists[i]));
            } else {
                items[i] = joinPieces(jobs[i], body(itemLists[i]), lists[i]);
            }
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // After a failure some threads may still be running, and they use lists and bodies by
    // reference, so they must end before this function is left.
    for (auto &list : jobs)
        for (auto &job : list)
            if (job.valid())
                job.wait();
    if (failure)
        std::rethrow_exception(failure);
    // The arguments follow the order live, films, series, first the three category lists and then
    // the three item lists.
    return makeCatalog(std::move(cats[0]), std::move(cats[1]), std::move(cats[2]), std::move(items[0]),
                       std::move(items[1]), std::move(items[2]));
}

} // namespace brintle
