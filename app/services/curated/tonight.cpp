/*
 * Turns guide programmes into a short list of suggestions with reasons. Channels are first
 * gathered into a weighted pool, their programmes become scored candidates for the chosen day, and
 * the best ones are picked under limits per channel and per title. The picks are then put in time
 * order and titles to continue or saved ones follow. Candidates hold pool indices and raw
 * programme pointers, so the pool and the guide lists must stay alive and unchanged until the
 * entries are built. Times are compared as epoch milliseconds; the zone only decides the end of
 * the night and the hour of a start.
 */
#include "services/curated/tonight.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace brintle {

namespace {

constexpr qint64 kMinuteMs = 60'000;
// A fixed 24 hours, not a calendar day: across a clock change the windows built on it move by an
// hour on the wall clock.
constexpr qint64 kDayMs = 24 * 60LL * kMinuteMs;
// Limits only the filling with unweighted channels; favorites and recent channels are added even
// beyond it.
constexpr std::size_t kPoolSize = 80;
constexpr std::size_t kPicks = 6;
constexpr int kPicksPerChannel = 2;
constexpr qint64 kShortestMinutes = 5;

// These weights also serve as tags: reasonOf compares a channel's weight with them to choose its
// sentence. They must therefore differ from each other and from 0, which stands for a channel in
// neither list.
constexpr int kFavoriteWeight = 3;
constexpr int kRecentWeight = 2;

// The keys of a few items, tested against a long list without composing every key of it: only
// an item whose id one of them shares has its key composed.
class KeySet
{
public:
    explicit KeySet(const MediaList &items)
    {
        for (const MediaItemPtr &item : items) {
            m_ids.insert(item->id);
            m_keys.insert(item->key());
        }
    }

    [[nodiscard]] bool contains(const MediaItem &item) const
    {
        return m_ids.contains(item.id) && m_keys.contains(item.key());
    }

private:
    QSet<QString> m_ids;
    QSet<QString> m_keys;
};

struct PoolChannel {
    MediaItemPtr channel;
    int weight = 0;
};

// A programme that fits the day, held by reference so that sorting moves small values instead of
// whole programmes.
struct Candidate {
    double score = 0;
    qint64 startMs = 0;
    std::size_t pool = 0; // index into the pool
    const Programme *programme = nullptr;
    TonightKind kind = TonightKind::live;
};

// Favors long programmes enough to outweigh some channel weight: 90 minutes on an unweighted
// channel give 1.5, while 20 minutes on a recently watched one give 2 - 1 = 1. From 25 to 74
// minutes the bonus is 0.5.
double lengthBonus(qint64 minutes)
{
    if (minutes >= 75)
        return 1.5;
    return minutes < 25 ? -1 : 0.5;
}

// Expects whole minutes: 45 gives "Starts in 45 min.", 135 gives "Starts in 2 h 15 min.", and
// anything from 1440, a full day, gives the sentence for tomorrow.
QString startsIn(qint64 minutes)
{
    if (minutes < 60)
        return QStringLiteral("Starts in %1 min.").arg(minutes);
    if (minutes > 1439)
        return QStringLiteral("Starts tomorrow.");
    return QStringLiteral("Starts in %1 h %2 min.").arg(minutes / 60).arg(minutes % 60);
}

// The weight matters only for live and upcoming programmes, and the minutes only for an upcoming
// one on a channel without weight, so callers may pass a negative lead for the other kinds.
QString reasonOf(TonightKind kind, int weight, qint64 minutesAhead)
{
    switch (kind) {
    case TonightKind::live:
        if (weight == kFavoriteWeight)
            return QStringLiteral("It is on now, on a channel in your favorites.");
        if (weight == kRecentWeight)
            return QStringLiteral("It is on now, on a channel you watched lately.");
        return QStringLiteral("It is on now.");
    case TonightKind::archive:
        return QStringLiteral("You can watch it from the provider's archive.");
    case TonightKind::upcoming:
        if (weight == kFavoriteWeight)
            return QStringLiteral("On a channel in your favorites.");
        if (weight == kRecentWeight)
            return QStringLiteral("On a channel you watched lately.");
        return startsIn(minutesAhead);
    // appendExtras writes the reasons of these two kinds itself; they are listed so that the
    // switch names every kind.
    case TonightKind::resume:
    case TonightKind::saved:
        break;
    }
    return {};
}

// The channels whose programmes are considered: those in My List or played lately, the live
// items of both lists, then the rest in catalog order until there are 80.
std::vector<PoolChannel> channelPool(const MediaList &channels, const MediaList &favorites, const MediaList &recent)
{
    const KeySet favoriteKeys(favorites);
    const KeySet recentKeys(recent);
    // An item in both lists counts as a favorite, because that test comes first.
    const auto weightOf = [&](const MediaItem &item) {
        if (favoriteKeys.contains(item))
            return kFavoriteWeight;
        return recentKeys.contains(item) ? kRecentWeight : 0;
    };

    std::vector<PoolChannel> pool;
    QSet<QString> pooled;
    // The first addition of a key wins, together with its weight and position. That position later
    // breaks ties between equally scored programmes.
    const auto add = [&](const MediaItemPtr &channel, int weight) {
        const QString key = channel->key();
        if (pooled.contains(key))
            return;
        pooled.insert(key);
        pool.push_back({channel, weight});
    };

    // The weights are kept so that the filling loop below can skip the channels added here without
    // testing the key sets again.
    std::vector<int> weights(channels.size());
    for (std::size_t i = 0; i < channels.size(); ++i) {
        weights[i] = weightOf(*channels[i]);
        if (weights[i] > 0)
            add(channels[i], weights[i]);
    }
    // Adds live items that the catalog list did not contain. Those already pooled drop out by key,
    // and the weight is never 0 here since each item comes from one of the two lists.
    for (const MediaList *list : {&favorites, &recent}) {
        for (const MediaItemPtr &item : *list) {
            if (item->kind == MediaKind::live)
                add(item, weightOf(*item));
        }
    }
    // With 12 channels pooled so far, at most 68 more are added; with 80 or more, none.
    for (std::size_t i = 0; i < channels.size() && pool.size() < kPoolSize; ++i) {
        if (weights[i] == 0)
            add(channels[i], 0);
    }
    return pool;
}

// Candidates point into `guides`, which keeps every pool channel's programmes alive.
std::vector<Candidate> candidatesOf(const std::vector<PoolChannel> &pool, std::vector<ProgrammeListPtr> &guides,
                                    TonightDay day, qint64 nowMs, qint64 endMs, const ProgrammesFor &programmesFor,
                                    const ArchiveTest &archiveTest, const QTimeZone &zone)
{
    std::vector<Candidate> candidates;
    // One slot per pool channel, filled in pool order. The slots keep the lists alive that the
    // candidates point into.
    guides.resize(pool.size());
    for (std::size_t c = 0; c < pool.size(); ++c) {
        guides[c] = programmesFor(pool[c].channel);
        // A channel without a guide keeps its empty slot and yields no candidates.
        if (!guides[c])
            continue;
        for (const Programme &programme : *guides[c]) {
            const qint64 startMs = programme.start.toMSecsSinceEpoch();
            const qint64 stopMs = programme.stop.toMSecsSinceEpoch();
            const qint64 minutes = (stopMs - startMs) / kMinuteMs;
            // The division drops the seconds, so 4 min 59 s counts as 4 and is left out. This also
            // removes programmes whose stop is not after their start.
            if (minutes < kShortestMinutes)
                continue;
            // The stop is exclusive: a programme ending exactly now is no longer on, and the one
            // starting at that moment is.
            const bool onNow = startMs <= nowMs && nowMs < stopMs;
            std::optional<TonightKind> kind;
            switch (TonightDay::Value(day)) {
            case TonightDay::now:
                if (onNow)
                    kind = TonightKind::live;
                break;
            case TonightDay::tonight:
                if (onNow)
                    kind = TonightKind::live;
                else if (nowMs <= startMs && startMs < endMs)
                    kind = TonightKind::upcoming;
                break;
            case TonightDay::tomorrow:
                // Starts at the very instant where tonight's window ends, so a programme starting
                // at endMs belongs to tomorrow only.
                if (endMs <= startMs && startMs < endMs + kDayMs)
                    kind = TonightKind::upcoming;
                break;
            case TonightDay::catchUp:
                // The window looks at the stop, so a programme that began 25 hours ago and ended
                // 23 hours ago still qualifies. The archive test comes last and is asked only for
                // programmes inside the window.
                if (nowMs - kDayMs <= stopMs && stopMs <= nowMs && archiveTest(pool[c].channel, programme))
                    kind = TonightKind::archive;
                break;
            }
            if (!kind)
                continue;
            // Only the start hour in the viewer's zone counts for prime time: 18:00 to 23:59 earns
            // the bonus, 17:55 does not, however long the programme runs.
            const int hour = QDateTime::fromMSecsSinceEpoch(startMs, zone).time().hour();
            // A 90-minute programme on now since 20:00 on a favorite channel scores 3 + 1.5 + 0.5
            // + 0.5 = 5.5; a 30-minute one at 15:00 later today on an unweighted channel scores
            // 0.5.
            const double score = pool[c].weight + lengthBonus(minutes) + (hour >= 18 && hour <= 23 ? 0.5 : 0)
                + (*kind == TonightKind::live ? 0.5 : 0);
            candidates.push_back({score, startMs, c, &programme, *kind});
        }
    }
    return candidates;
}

// Adds films and series after the picks, for now and tonight only. Now takes at most one recent
// title; tonight takes up to two recent ones and then up to two favorites.
void appendExtras(TonightList &entries, TonightDay day, const MediaList &favorites, const MediaList &recent,
                  const ResumeFor &resumeFor)
{
    if (day != TonightDay::now && day != TonightDay::tonight)
        return;
    // Shared by both loops, so a title that is both recent and a favorite is listed once, as one
    // to continue. A skipped duplicate does not use up a place.
    QSet<QString> taken;
    const int continueLimit = day == TonightDay::now ? 1 : 2;
    int continued = 0;
    for (const MediaItemPtr &item : recent) {
        if (continued == continueLimit)
            break;
        if (item->kind == MediaKind::live)
            continue;
        const QString key = item->key();
        if (taken.contains(key) || (day == TonightDay::now && !resumeFor(item)))
            continue;
        taken.insert(key);
        entries.push_back({TonightKind::resume, item, std::nullopt, QStringLiteral("You are partway through this.")});
        ++continued;
    }
    if (day != TonightDay::tonight)
        return;
    int saved = 0;
    for (const MediaItemPtr &item : favorites) {
        if (saved == 2)
            break;
        if (item->kind == MediaKind::live)
            continue;
        const QString key = item->key();
        if (taken.contains(key))
            continue;
        taken.insert(key);
        entries.push_back({TonightKind::saved, item, std::nullopt, QStringLiteral("You saved this to My List.")});
        ++saved;
    }
}

// Expects lower-cased text, which is why the ASCII branch has no capital letters.
bool isTitleCharacter(char32_t c)
{
    if (c < 128)
        return (c >= U'a' && c <= U'z') || (c >= U'0' && c <= U'9');
    // A vowel sign or an accent written apart belongs to its letter.
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

} // namespace

const std::array<TonightDay, TonightDay::count> &TonightDay::values()
{
    // Static storage keeps the returned reference valid after the call.
    static constexpr std::array<TonightDay, count> all{now, tonight, tomorrow, catchUp};
    return all;
}

QString TonightDay::label() const
{
    switch (m_value) {
    case now:
        return QStringLiteral("Now");
    case tonight:
        return QStringLiteral("Tonight");
    case tomorrow:
        return QStringLiteral("Tomorrow");
    case catchUp:
        return QStringLiteral("Catch-up");
    }
    return {};
}

// A separator run only sets a flag, and the blank is written when the next title character
// arrives. Runs at either end thus leave nothing: " News: At 10!" becomes "news at 10".
QString tonightTitleKey(QStringView title)
{
    const QString lower = title.toString().toLower();
    QString key;
    key.reserve(lower.size());
    bool gap = false;
    for (qsizetype i = 0; i < lower.size();) {
        qsizetype length = 1;
        char32_t c = lower[i].unicode();
        // A pair is joined so that letters outside the basic plane are tested as one character. An
        // unpaired half is no letter and acts as a separator.
        if (lower[i].isHighSurrogate() && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            length = 2;
        }
        if (isTitleCharacter(c)) {
            if (gap && !key.isEmpty())
                key += QLatin1Char(' ');
            gap = false;
            key += QStringView(lower).mid(i, length);
        } else {
            gap = true;
        }
        i += length;
    }
    return key;
}

TonightList buildTonight(const ArchiveTest &archiveTest, const MediaList &channels, TonightDay day,
                         const MediaList &favorites, const QDateTime &now, const ProgrammesFor &programmesFor,
                         const MediaList &recent, const ResumeFor &resumeFor, const QTimeZone &zone)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 endMs = nightEnd(now, zone).toMSecsSinceEpoch();
    const std::vector<PoolChannel> pool = channelPool(channels, favorites, recent);
    std::vector<ProgrammeListPtr> guides;
    std::vector<Candidate> candidates = candidatesOf(pool, guides, day, nowMs, endMs, programmesFor, archiveTest, zone);
    // All scores are multiples of 0.5, which a double holds exactly, so comparing them for
    // equality is reliable. Equal scores go to the earlier start, and full ties keep pool order
    // because the sort is stable.
    std::ranges::stable_sort(candidates, [](const Candidate &a, const Candidate &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return a.startMs < b.startMs;
    });

    // These point into `candidates`, which must not be sorted or resized from here on.
    std::vector<const Candidate *> picks;
    std::vector<int> perChannel(pool.size());
    QSet<QString> titles;
    for (const Candidate &candidate : candidates) {
        if (picks.size() == kPicks)
            break;
        if (perChannel[candidate.pool] == kPicksPerChannel)
            continue;
        // Titles without any letter or digit share the empty key, so at most one of them is
        // picked.
        const QString title = tonightTitleKey(candidate.programme->title);
        if (titles.contains(title))
            continue;
        // A title is claimed only when it is picked: one passed over because its channel is full
        // can still be taken from another channel.
        titles.insert(title);
        ++perChannel[candidate.pool];
        picks.push_back(&candidate);
    }
    const bool latestFirst = day == TonightDay::catchUp;
    // Score decided what is listed; from here time decides the order. Picks with the same start
    // keep the higher score first.
    std::ranges::stable_sort(picks, [latestFirst](const Candidate *a, const Candidate *b) {
        return latestFirst ? a->startMs > b->startMs : a->startMs < b->startMs;
    });

    TonightList entries;
    for (const Candidate *pick : picks) {
        const PoolChannel &channel = pool[pick->pool];
        // The programme is copied into the entry, since the guide lists and candidates go away
        // when this function returns.
        entries.push_back({pick->kind, channel.channel, *pick->programme,
                           reasonOf(pick->kind, channel.weight, (pick->startMs - nowMs) / kMinuteMs)});
    }
    appendExtras(entries, day, favorites, recent, resumeFor);
    return entries;
}

QString tonightTimeLabel(const TonightEntry &entry, const std::function<QString(const QDateTime &)> &format)
{
    if (!entry.programme)
        return QStringLiteral("Any time");
    return format(entry.programme->start);
}

} // namespace brintle
