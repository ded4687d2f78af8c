/*
 * Turns the guides of a channel list into a sorted list of sports events, with one table of
 * patterns indexed by the sport's value. buildMatchday walks the channels and their programmes,
 * settles a sport for each programme it keeps, gathers programmes into groups, then orders the
 * channels and the events. What it works out about titles, categories and channels lives in one
 * Facts object for the length of a call, so calls share only the compiled patterns, which are
 * built on first use and then only read.
 */
#include "services/curated/matchday.h"

#include "services/catalog/channel_merge.h"
#include "services/catalog/search.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace brintle {

namespace {

// The label is read as Latin-1 and so stays ASCII here; the pattern is UTF-16 because it may hold
// letters such as the ú of "fútbol".
struct SportRow {
    const char *label;
    const char16_t *pattern;
};

// Row i describes the sport with value i.
constexpr SportRow kSports[Sport::count] = {
    {.label = "Football",
     .pattern = u"(football|soccer|fútbol|futbol|liga|premier league|bundesliga|serie a|ligue 1|champions "
                u"league|europa league|uefa|fifa|copa|eredivisie|mls)"},
    {.label = "Basketball", .pattern = u"(basketball|\\bnba\\b|euroleague|\\bwnba\\b|ncaa basketball)"},
    {.label = "Tennis", .pattern = u"(tennis|atp|wta|roland garros|wimbledon|davis cup|us open|australian open)"},
    {.label = "Racing", .pattern = u"(formula|\\bf1\\b|motogp|nascar|indycar|rally|racing|grand prix)"},
    {.label = "Fighting", .pattern = u"(\\bufc\\b|boxing|\\bwwe\\b|\\bmma\\b|wrestling)"},
    {.label = "American football", .pattern = u"(\\bnfl\\b|ncaa football|super bowl)"},
    {.label = "Baseball", .pattern = u"(baseball|\\bmlb\\b)"},
    {.label = "Hockey", .pattern = u"(hockey|\\bnhl\\b)"},
    {.label = "Other sport",
     .pattern = u"(sport|golf|cricket|rugby|cycling|athletics|olympic|darts|snooker|handball|volleyball)"},
};

// Ten minutes in milliseconds. Slots are counted from the epoch, not from a group's first
// programme.
constexpr qint64 kSlotMs = 600'000;

// Compiled before first use, so threads that match at once never compile it together.
QRegularExpression compiled(const QString &pattern)
{
    QRegularExpression regex(pattern, QRegularExpression::CaseInsensitiveOption);
    regex.optimize();
    return regex;
}

const std::array<QRegularExpression, Sport::count> &sportRegexes()
{
    // Built once under the language's guard for local statics, so the references Sport::regex
    // hands out stay valid for the rest of the run.
    static const std::array<QRegularExpression, Sport::count> all = [] {
        std::array<QRegularExpression, Sport::count> regexes;
        for (int i = 0; i < Sport::count; ++i)
            regexes[std::size_t(i)] = compiled(QString::fromUtf16(kSports[i].pattern));
        return regexes;
    }();
    return all;
}

// Every sport's pattern as one: whether any of them is found, in one match.
const QRegularExpression &anySport()
{
    static const QRegularExpression regex = [] {
        QStringList alternatives;
        for (const SportRow &row : kSports)
            alternatives.append(QStringLiteral("(?:%1)").arg(QString::fromUtf16(row.pattern)));
        return compiled(alternatives.join(QLatin1Char('|')));
    }();
    return regex;
}

// "A v B", "A vs. B", "A x B", "A - B", "A – B".
const QRegularExpression &versusPattern()
{
    // "A vs. B" is found through the bare "vs", since a word boundary lies between the s and the
    // dot. A dash counts only with white space on both sides, which keeps hyphenated names out.
    static const QRegularExpression regex = compiled(QStringLiteral(u"\\b(v|vs|vs\\.|x)\\b|\\s-\\s|\\s–\\s"));
    return regex;
}

// What one text says of sport: the first named sport in table order, and whether the
// catch-all is found.
struct TextSports {
    std::optional<Sport> named;
    bool other = false;
};

TextSports sportsIn(const QString &text)
{
    TextSports facts;
    // Most of the saving is here: a text without any sport costs one match instead of one per
    // sport.
    if (text.isEmpty() || !anySport().match(text).hasMatch())
        return facts;
    for (const Sport sport : Sport::values()) {
        if (sport != Sport::other && sport.regex().match(text).hasMatch()) {
            facts.named = sport;
            break;
        }
    }
    // combinedSport reads this only when neither text has a named sport.
    facts.other = Sport(Sport::other).regex().match(text).hasMatch();
    return facts;
}

// The title's named sport, else the context's, else the catch-all found in either.
std::optional<Sport> combinedSport(const TextSports &title, const TextSports &context)
{
    if (title.named)
        return title.named;
    // A named sport in the context beats the title's catch-all: "Live sport" on a channel whose
    // context says "tennis" is tennis, not other.
    if (context.named)
        return context.named;
    if (title.other || context.other)
        return Sport(Sport::other);
    return std::nullopt;
}

// Title, sport and times are those of the first programme put in the group; later ones only add
// their channel.
struct Group {
    QString title;
    Sport sport;
    QDateTime start;
    QDateTime stop;
    std::vector<std::size_t> channels; // indices into the channel list, without repeated keys
};

// What a call works out once per title, category and channel.
class Facts
{
public:
    // Only references to both arguments are kept, so they must outlive this object. In the caches
    // -1, or an empty key, means not asked yet.
    Facts(const MediaList &channels, const ItemTest &isFavorite)
        : m_channels(channels),
          m_isFavorite(isFavorite),
          m_keys(channels.size()),
          m_quality(channels.size(), -1),
          m_favorite(channels.size(), -1)
    {}

    // What a title says, worked out on its first programme: one look-up per programme after that.
    struct Title {
        TextSports sports;
        int versus = -1; // not asked yet
        int group = -1;  // the number of its normalised text; not asked yet
    };

    // The reference points into the hash and may dangle after the next new title is inserted, so
    // finish with it before calling this again.
    Title &title(const QString &text)
    {
        auto it = m_titles.find(text);
        if (it == m_titles.end())
            it = m_titles.insert(text, {.sports = sportsIn(text)});
        return *it;
    }
    // `text` must be the text `title` was looked up with, as the answer is stored without
    // checking.
    static bool versus(Title &title, const QString &text)
    {
        if (title.versus < 0)
            title.versus = versusPattern().match(text).hasMatch() ? 1 : 0;
        return title.versus == 1;
    }
    // Titles that normalise alike share a number.
    int group(Title &title, const QString &text)
    {
        if (title.group < 0) {
            const QString norm = normalizeSearch(text);
            auto it = m_groups.constFind(norm);
            // The size is read before the insertion, so new texts are numbered 0, 1, 2 and so on.
            if (it == m_groups.constEnd())
                it = m_groups.insert(norm, int(m_groups.size()));
            title.group = *it;
        }
        return title.group;
    }
    bool sportCategory(const QString &name)
    {
        auto it = m_sportCategories.constFind(name);
        if (it == m_sportCategories.constEnd())
            it = m_sportCategories.insert(name, isSportCategory(name));
        return *it;
    }
    // The vector never changes size, so a returned key stays valid while other channels' keys are
    // asked for.
    const QString &key(std::size_t channel)
    {
        if (m_keys[channel].isEmpty())
            m_keys[channel] = m_channels[channel]->key();
        return m_keys[channel];
    }
    int quality(std::size_t channel)
    {
        if (m_quality[channel] < 0)
            m_quality[channel] = channelQuality(m_channels[channel]->name);
        return m_quality[channel];
    }
    // One remembered answer per channel also keeps the comparisons of the channel sort consistent
    // with each other.
    bool favorite(std::size_t channel)
    {
        if (m_favorite[channel] < 0)
            m_favorite[channel] = m_isFavorite(m_channels[channel]) ? 1 : 0;
        return m_favorite[channel] == 1;
    }

private:
    const MediaList &m_channels;
    const ItemTest &m_isFavorite;
    QHash<QString, Title> m_titles;
    QHash<QString, int> m_groups;
    QHash<QString, bool> m_sportCategories;
    std::vector<QString> m_keys;
    std::vector<int> m_quality;
    std::vector<int> m_favorite;
};

} // namespace

const std::array<Sport, Sport::count> &Sport::values()
{
    // Must follow the order of the enumeration and of kSports: sportsIn tests in this order, and
    // the first named sport found wins.
    static constexpr std::array<Sport, count> all{football, basketball, tennis, racing, fighting,
                                                  american, baseball,   hockey, other};
    return all;
}

QString Sport::label() const
{
    return QString::fromLatin1(kSports[m_value].label);
}

QString Sport::pattern() const
{
    return QString::fromUtf16(kSports[m_value].pattern);
}

const QRegularExpression &Sport::regex() const
{
    return sportRegexes()[std::size_t(m_value)];
}

std::optional<Sport> sportOf(const QString &title, const QString &context)
{
    return combinedSport(sportsIn(title), sportsIn(context));
}

bool isSportCategory(const QString &categoryName)
{
    return anySport().match(categoryName).hasMatch();
}

MatchEventList buildMatchday(const CategoryNameOf &categoryNameOf, const MediaList &channels,
                             const ItemTest &isFavorite, const QDateTime &now, const ProgrammesFor &programmesFor,
                             const QDateTime &until)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 untilMs = until.toMSecsSinceEpoch();
    Facts facts(channels, isFavorite);
    std::vector<Group> groups;
    // Holds positions in `groups` rather than pointers, because the vector moves its elements as
    // it grows.
    QHash<std::pair<int, qint64>, std::size_t> groupOf;

    for (std::size_t c = 0; c < channels.size(); ++c) {
        const MediaItemPtr &channel = channels[c];
        const ProgrammeListPtr programmes = programmesFor(channel);
        if (!programmes || programmes->empty())
            continue;
        const QString category = categoryNameOf(channel);
        const bool sportsChannel = facts.sportCategory(category) || anySport().match(channel->name).hasMatch();
        // Other channels get an empty context, so there the title itself has to name the sport.
        const TextSports context = sportsChannel ? sportsIn(category + QLatin1Char(' ') + channel->name) : TextSports{};
        // Sorted by start: what starts at `until` or later is cut off at once, and a programme
        // that ended before now costs one reading of the clock.
        const auto end = std::ranges::partition_point(*programmes, [untilMs](const Programme &programme) {
            return programme.start.toMSecsSinceEpoch() < untilMs;
        });
        for (auto it = programmes->begin(); it != end; ++it) {
            const Programme &programme = *it;
            if (programme.stop.toMSecsSinceEpoch() < nowMs)
                continue;
            Facts::Title &title = facts.title(programme.title);
            const std::optional<Sport> sport = combinedSport(title.sports, context);
            // A sports channel needs only a sport, from the title or the context. Elsewhere the
            // title must also look like a match: "Football stories" is dropped, "Football: A v B"
            // is kept.
            if (!sport || (!sportsChannel && !Facts::versus(title, programme.title)))
                continue;
            const qint64 startMs = programme.start.toMSecsSinceEpoch();
            // The division drops the remainder: starts at 1'200'000 and 1'799'999 ms both give
            // slot 2, while 1'800'000 ms gives slot 3. Two starts a minute apart can thus fall
            // into different slots.
            const std::pair<int, qint64> key{facts.group(title, programme.title), startMs / kSlotMs};
            auto found = groupOf.constFind(key);
            if (found == groupOf.constEnd()) {
                // The size is stored before the push, when it is still the index the new group
                // will get.
                found = groupOf.insert(key, groups.size());
                groups.push_back({programme.title, *sport, programme.start, programme.stop, {}});
            }
            // Taken only after the push above, which may move the groups and leave an earlier
            // reference dangling.
            std::vector<std::size_t> &members = groups[*found].channels;
            const QString &channelKey = facts.key(c);
            // Channels that share a key, or one channel showing the title twice within the slot,
            // count once. A new group has no members, so its first channel is always added.
            if (std::ranges::none_of(members, [&](std::size_t member) { return facts.key(member) == channelKey; }))
                members.push_back(c);
        }
    }

    MatchEventList events;
    events.reserve(groups.size());
    for (Group &group : groups) {
        // Being stable, the sort leaves channels of equal standing in the order of `channels`.
        std::ranges::stable_sort(group.channels, [&facts](std::size_t a, std::size_t b) {
            if (facts.favorite(a) != facts.favorite(b))
                return facts.favorite(a);
            return facts.quality(a) > facts.quality(b);
        });
        MediaList carriers;
        carriers.reserve(group.channels.size());
        for (const std::size_t c : group.channels)
            carriers.push_back(channels[c]);
        // The groups are emptied here and must not be read afterwards.
        events.push_back(
            {std::move(group.title), group.sport, std::move(group.start), std::move(group.stop), std::move(carriers)});
    }
    // Events that tie on being live and on start keep the order in which their groups were first
    // met.
    std::ranges::stable_sort(events, [&now](const MatchEvent &a, const MatchEvent &b) {
        const bool aLive = a.isLive(now);
        if (aLive != b.isLive(now))
            return aLive;
        return a.start < b.start;
    });
    return events;
}

QString matchTimeLabel(const MatchEvent &event, const QDateTime &now, bool use24h, const QTimeZone &zone)
{
    if (event.isLive(now))
        return QStringLiteral("NOW");
    const QTime start = event.start.toTimeZone(zone).time();
    // On the 12-hour clock 0 and 12 both become 12, and 13 becomes 1. The width below pads 7 to
    // "07" on the 24-hour clock only.
    const int hour = use24h ? start.hour() : (start.hour() % 12 == 0 ? 12 : start.hour() % 12);
    return QStringLiteral("%1:%2")
        .arg(hour, use24h ? 2 : 1, 10, QLatin1Char('0'))
        .arg(start.minute(), 2, 10, QLatin1Char('0'));
}

} // namespace brintle
