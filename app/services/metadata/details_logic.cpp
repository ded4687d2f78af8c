/*
 * Compares library titles by a key made of the cleaned name and the year, and works out quality,
 * runtime and episode facts from plain values. versionsOf() scans packed per-list facts, compares
 * full keys for the candidates that pass a cheap filter, then ranks the copies by the quality
 * words in their names. The keys sit in a static cache without a lock, so titleKeyOf() and
 * versionsOf() belong on the interface thread.
 */
#include "services/metadata/details_logic.h"

#include "services/catalog/item_cache.h"
#include "services/catalog/search.h"
#include "services/catalog/vod_filter.h"
#include "services/metadata/title_words.h"
#include "services/metadata/tmdb.h"

#include <QTimeZone>

#include <algorithm>

namespace brintle {

using namespace Qt::StringLiterals;

namespace {

ItemCache<QString> &titleKeys()
{
    static ItemCache<QString> cache;
    return cache;
}

// The cached key itself; it lives as long as the item.
const QString &cachedTitleKey(const MediaItemPtr &item)
{
    return titleKeys().get(item, [&item](const MediaItem &it) {
        QString key = normalizeSearch(cleanTitle(it.name));
        // Without a year the key is the name alone, so a dated and an undated copy of one film do
        // not match.
        if (const std::optional<int> year = yearOf(item))
            key += u' ' + QString::number(*year);
        return key;
    });
}

// What the copy search reads of each position of a list, packed so that a scan of a whole
// film list touches neither the items nor the per-item caches. The texts live in the
// per-item caches as long as the list's items do; a title key is looked up when a scan
// first needs it.
struct CopyFacts {
    const QString *norm = nullptr;
    MediaKind kind = MediaKind::live;
    // Filled in by versionsOf() during a scan although the memo's facts are held as const there,
    // hence mutable; null means not looked up yet.
    mutable const QString *titleKey = nullptr;
};

ListMemo<CopyFacts> &copyFacts()
{
    static ListMemo<CopyFacts> memo;
    return memo;
}

int qualityRank(const std::optional<QString> &tag)
{
    if (!tag)
        return 0;
    if (*tag == u"4K")
        return 4;
    if (*tag == u"1080p")
        return 3;
    if (*tag == u"720p")
        return 2;
    return 1;
}

// The rank of one lower-case word, 0 for a word that says nothing about quality.
int wordRank(QStringView word)
{
    if (word == u"4k" || word == u"uhd" || word == u"2160p")
        return 4;
    if (word == u"fhd" || word == u"1080p" || word == u"1080i")
        return 3;
    if (word == u"720p" || word == u"hd")
        return 2;
    if (word == u"sd" || word == u"480p" || word == u"360p")
        return 1;
    return 0;
}

std::optional<QDateTime> airMoment(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Ten characters are taken as a bare yyyy-mm-dd date; other lengths are read as a date with a
    // time, where a blank between the two is first turned into the T of the ISO form.
    if (trimmed.size() == 10) {
        const QDate date = QDate::fromString(trimmed, Qt::ISODate);
        if (date.isValid())
            return date.startOfDay();
        return std::nullopt;
    }
    QString iso = trimmed;
    if (iso.size() > 10 && iso[10] == u' ')
        iso[10] = u'T';
    QDateTime moment = QDateTime::fromString(iso, Qt::ISODate);
    if (!moment.isValid())
        return std::nullopt;
    return moment;
}

} // namespace

QString titleKeyOf(const MediaItemPtr &item)
{
    return cachedTitleKey(item);
}

MediaListPtr versionsOf(const MediaItemPtr &item, const MediaListPtr &items)
{
    // The reference stays valid while the loop adds more keys: rehashing an unordered_map moves no
    // entries, and a sweep spares those whose item is alive.
    const QString &key = cachedTitleKey(item);
    const QString words = normalizeSearch(cleanTitle(item->name));
    const qsizetype blank = words.indexOf(u' ');
    const QStringView firstWord = blank < 0 ? QStringView(words) : QStringView(words).first(blank);
    if (firstWord.isEmpty())
        return emptyList();
    const std::vector<CopyFacts> &facts = copyFacts().get(
        items, [](const MediaItemPtr &candidate) { return CopyFacts{&metaOf(candidate).norm, candidate->kind}; });
    const QString itemKey = item->key();
    std::vector<std::pair<int, MediaItemPtr>> kept;
    for (std::size_t i = 0; i < facts.size(); ++i) {
        const CopyFacts &f = facts[i];
        // A cheap filter before the full comparison: a copy has the same first word, so candidates
        // without it need no title key.
        if (f.kind != item->kind || !f.norm->contains(firstWord))
            continue;
        const MediaItemPtr &candidate = (*items)[i];
        if (!f.titleKey)
            f.titleKey = &cachedTitleKey(candidate);
        if (*f.titleKey != key || candidate->key() == itemKey)
            continue;
        kept.emplace_back(qualityRank(qualityTagOf(candidate->name)), candidate);
    }
    // Stable, so copies of equal quality keep their list order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    MediaList out;
    out.reserve(kept.size());
    for (auto &entry : kept)
        out.push_back(std::move(entry.second));
    return makeList(std::move(out));
}

std::optional<QString> qualityTagOf(QStringView name)
{
    static const QString tags[] = {QString(), u"SD"_s, u"720p"_s, u"1080p"_s, u"4K"_s};
    const QString lower = name.toString().toLower();
    // The best word wins: "Film HD FHD" goes from 2 to 3 and gives "1080p". The rank is also the
    // index into the tags, and the callback returns false at 4, as no word ranks higher.
    int best = 0;
    walkTitleWords(lower, [&best](QStringView word) {
        best = std::max(best, wordRank(word));
        return best < 4;
    });
    if (best == 0)
        return std::nullopt;
    return tags[best];
}

MediaListPtr similarTo(const MediaItemPtr &item, const MediaListPtr &items, int limit)
{
    const QString itemKey = item->key();
    std::vector<std::pair<double, MediaItemPtr>> kept;
    for (const MediaItemPtr &candidate : *items) {
        if (candidate->kind == item->kind && candidate->cat == item->cat && candidate->key() != itemKey)
            kept.emplace_back(ratingOf(candidate), candidate);
    }
    std::stable_sort(kept.begin(), kept.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    MediaList out;
    // cmp_less compares the signed limit by value, so a negative one gives an empty list rather
    // than a huge bound.
    for (std::size_t i = 0; i < kept.size() && std::cmp_less(i, limit); ++i)
        out.push_back(std::move(kept[i].second));
    return makeList(std::move(out));
}

QString formatRuntime(int minutes)
{
    if (minutes < 1)
        return {};
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (hours == 0)
        return QString::number(rest) + u'm';
    if (rest == 0)
        return QString::number(hours) + u'h';
    return QString::number(hours) + u"h "_s + QString::number(rest) + u'm';
}

bool isRecentEpisode(const std::optional<QString> &airDate, const QDateTime &now)
{
    if (!airDate)
        return false;
    const std::optional<QDateTime> aired = airMoment(*airDate);
    if (!aired)
        return false;
    const qint64 ago = aired->msecsTo(now);
    // An episode still to air gives a negative distance. The upper bound is exclusive: 14 days and
    // 23 hours ago counts, exactly 15 days ago does not.
    return ago >= 0 && ago < qint64(15) * 24 * 3600 * 1000;
}

std::optional<int> nextUpIndex(const std::vector<bool> &watched, const std::vector<bool> &started)
{
    const int n = static_cast<int>(watched.size());
    if (n == 0)
        return std::nullopt;
    // A started list shorter than the watched one reads as not started beyond its end.
    const auto startedAt = [&started](int i) { return std::cmp_less(i, started.size()) && started[i]; };
    int last = -1;
    // The furthest touched episode decides, so gaps before it are ignored: watched {yes, no, yes,
    // no} gives last = 2 and the answer 3.
    for (int i = n - 1; i >= 0; --i) {
        if (watched[i] || startedAt(i)) {
            last = i;
            break;
        }
    }
    if (last < 0)
        return 0;
    if (startedAt(last) && !watched[last])
        return last;
    if (last + 1 < n)
        return last + 1;
    return std::nullopt;
}

} // namespace brintle
