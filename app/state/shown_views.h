#pragma once

#include "models/media.h"
#include "services/catalog/channel_edits.h"
#include "services/catalog/channel_filter.h"
#include "services/catalog/channel_merge.h"
#include "services/catalog/languages.h"
#include "services/catalog/search.h"
#include "services/catalog/vod_filter.h"
#include "services/memory/background_release.h"
#include "services/metadata/anime.h"
#include "services/metadata/recommend.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace brintle {

// What the shown catalog is built from. A build is reused while every one of these is the same:
// the catalog by identity, the flags and the generation by value.
struct ShownInputs {
    CatalogPtr catalog;
    QString activeSource; // whose dead marks count; empty with no active source
    bool hideAdult = false;
    bool sortAz = false;
    bool hideDead = false;
    bool kids = false;
    bool mergeDuplicates = false;
    int generation = 0;
};

// The settings that change what the library shows; a change of any of them is announced.
struct ShownSettings {
    bool hideAdult = false;
    bool sortAz = false;
    bool hideDead = false;
    bool mergeDuplicates = false;
    bool operator==(const ShownSettings &) const = default;
};

using LanguageCounts = std::vector<std::pair<const Language *, int>>;

// The catalog as shown and the views derived from it. Every view is computed when first read
// and kept until the object it was computed from is replaced: records are shared immutable
// objects, so identity tells whether anything changed without comparing catalogs.
//
// Given a BackgroundRelease, what a view lets go of is handed to it rather than destroyed in
// place: the views of a large catalog hold references to all of its items.
class ShownViews
{
public:
    // What the views read from their owner, at the moment they need it.
    struct Context {
        std::function<ShownInputs()> inputs;
        std::function<const ChannelEdits &()> channelEdits;
        ItemTest isFavorite;
        ItemTest isStarted;
        ItemTest hasGuide;
    };

    explicit ShownViews(Context context, BackgroundRelease *release = nullptr);

    // The loaded catalog with the library rules applied; the loaded catalog itself when no rule
    // is in force.
    [[nodiscard]] const CatalogPtr &shown();
    // How many times the view was built: a cheap way to see that nothing was rebuilt.
    [[nodiscard]] int builds() const { return m_builds; }
    [[nodiscard]] MediaList alternatesFor(const MediaItem &item);
    [[nodiscard]] MediaItemPtr byKey(const QString &key);
    // The shown item of a stored key: the item itself, or the channel a merged copy of that key
    // is shown through (a check or a reload may change which copy leads); none when neither is
    // shown.
    [[nodiscard]] MediaItemPtr shownFor(const QString &key);
    [[nodiscard]] const SearchIndex &searchIndex();
    [[nodiscard]] QString liveCategoryName(const MediaItem &item);
    [[nodiscard]] QString vodCategoryName(const MediaItem &item);

    [[nodiscard]] const ChannelFilter &channelFilter() const { return m_channelFilter; }
    // False when the filter is the one in force already.
    bool setChannelFilter(const ChannelFilter &filter);
    [[nodiscard]] MediaListPtr filterChannels(const MediaListPtr &channels);

    // Scopes are chosen by the list that shows the filter: "movie", "series", "anime".
    [[nodiscard]] const VodFilter &vodFilter(const QString &scope) const;
    bool setVodFilter(const QString &scope, const VodFilter &filter);
    [[nodiscard]] MediaListPtr filterVod(const QString &scope, const MediaListPtr &items);

    [[nodiscard]] const LanguageCounts &languagesFor(const QString &scope);

    [[nodiscard]] const AnimeSelection &animeFor(MediaKind kind);
    [[nodiscard]] int animeCount();
    // The personal lists were read again: the anime lists are computed anew on the next read.
    void dropAnime() { m_animeOf.reset(); }
    // Lets go of every view computed from a catalog that is no longer the loaded one, and of the
    // shown catalog itself when it was built from such a catalog: after a new library was
    // announced, nothing here keeps the old one alive until its views are read again.
    void releaseOutdated();

    // Keyed by a cheap signature of its inputs rather than a deep comparison.
    [[nodiscard]] const std::optional<Recommendation> &
    recommendation(const QStringList &favorites, const QHash<QString, qint64> &positions, const MediaList &recents);

    // Channel keys the last live check found not answering, by source name.
    [[nodiscard]] const QHash<QString, QSet<QString>> &deadStreams() const { return m_deadStreams; }
    void setDeadStreams(QHash<QString, QSet<QString>> deadStreams) { m_deadStreams = std::move(deadStreams); }
    [[nodiscard]] QSet<QString> deadKeys() const;
    [[nodiscard]] bool isDead(const MediaItem &item) const;

private:
    struct BuiltWith {
        CatalogPtr catalog;
        bool hideAdult = false;
        bool sortAz = false;
        bool deadFilter = false;
        bool kids = false;
        bool mergeDuplicates = false;
        int generation = 0;
        [[nodiscard]] bool sameAs(const BuiltWith &other) const
        {
            return catalog == other.catalog && hideAdult == other.hideAdult && sortAz == other.sortAz
                && deadFilter == other.deadFilter && kids == other.kids && mergeDuplicates == other.mergeDuplicates
                && generation == other.generation;
        }
    };
    struct VodMemo {
        MediaListPtr input;
        VodFilter filter;
        MediaListPtr result;
    };

    [[nodiscard]] QSet<QString> deadKeysOf(const QString &source) const;
    void buildCategoryNames(const CatalogPtr &shown);
    // Whether a list is one the views hand out now, so that a filter memo over it may stay.
    [[nodiscard]] bool current(const MediaListPtr &list) const;
    // Destroys the value through the release, or here when there is none.
    template<typename T>
    void letGo(T value)
    {
        if (m_release)
            m_release->release(std::move(value));
    }

    Context m_context;
    BackgroundRelease *m_release;

    std::optional<BuiltWith> m_builtWith;
    CatalogPtr m_shown;
    Alternates m_alternates;
    int m_builds = 0;

    CatalogPtr m_byKeyOf;
    QHash<QString, MediaItemPtr> m_byKey;

    // Each merged copy's key to the key of the channel it is shown through.
    CatalogPtr m_leadsOf;
    QHash<QString, QString> m_leadOf;

    CatalogPtr m_categoriesOf;
    QHash<QString, QString> m_liveCatNames;
    QHash<QString, QString> m_vodCatNames;

    CatalogPtr m_searchOf;
    SearchIndex m_searchIndex;

    ChannelFilter m_channelFilter;
    // Node maps: a reference handed out stays valid while other scopes are added.
    std::map<QString, VodFilter> m_vodFilters;
    QHash<QString, VodMemo> m_vodMemos;

    CatalogPtr m_languagesOf;
    std::map<QString, LanguageCounts> m_languages;

    CatalogPtr m_animeOf;
    std::array<AnimeSelection, 3> m_anime;

    // Held so that its address, part of the signature, cannot be taken by another catalog.
    CatalogPtr m_recommendationOf;
    QString m_recommendationSignature;
    std::optional<Recommendation> m_recommendation;

    QHash<QString, QSet<QString>> m_deadStreams;
};

} // namespace brintle
