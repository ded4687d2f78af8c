#pragma once

#include "screens/watch/watch_panel.h"
#include "services/playback/watch_logic.h"

#include <QList>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace brintle {

// The panel beside (or under) the watch page's stage. For a film or an episode: the series'
// episodes of the chosen season with a season picker, and related titles ("More like this"). For
// a live channel: a window of up to 100 channels around the current one, numbered by their place
// in the whole list.
class WatchSideModel : public brintle::WatchPanel
{
    Q_OBJECT
    QML_ELEMENT
    // Moves on with every change, so rows read through the *At operations are read again.
    Q_PROPERTY(int revision READ revision NOTIFY changed FINAL)
    Q_PROPERTY(int relatedCount READ relatedCount NOTIFY changed FINAL)
    Q_PROPERTY(bool hasEpisodes READ hasEpisodes NOTIFY changed FINAL)
    Q_PROPERTY(int episodeCount READ episodeCount NOTIFY changed FINAL)
    // "Season 1", ... for the picker; empty when there is no picker (fewer than two seasons).
    Q_PROPERTY(QStringList seasons READ seasonLabels NOTIFY changed FINAL)
    Q_PROPERTY(int seasonIndex READ seasonIndex NOTIFY changed FINAL)
    // 0 below two channels.
    Q_PROPERTY(int channelCount READ channelCount NOTIFY changed FINAL)

public:
    explicit WatchSideModel(QObject *parent = nullptr);

    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] int relatedCount() const { return static_cast<int>(m_shown.related.size()); }
    [[nodiscard]] bool hasEpisodes() const;
    [[nodiscard]] int episodeCount() const { return static_cast<int>(m_shown.episodes.size()); }
    [[nodiscard]] QStringList seasonLabels() const { return m_shown.seasonLabels; }
    [[nodiscard]] int seasonIndex() const { return m_shown.seasonIndex; }
    [[nodiscard]] int channelCount() const { return static_cast<int>(m_shown.channels.size()); }
    // {title, poster, line, watched, hasProgress, progress}
    Q_INVOKABLE [[nodiscard]] QVariantMap relatedAt(int index) const;
    // {number, title, meta, image, current, watched, hasProgress, progress}
    Q_INVOKABLE [[nodiscard]] QVariantMap episodeAt(int index) const;
    // {number, name, category, logo, current}
    Q_INVOKABLE [[nodiscard]] QVariantMap channelAt(int index) const;

    // The season whose episodes are listed: the one chosen, else the playing episode's.
    [[nodiscard]] int season() const;
    [[nodiscard]] const MediaList &relatedItems() const { return m_relatedItems; }
    [[nodiscard]] const QList<WatchEpisode> &shownEpisodes() const { return m_shownEpisodes; }
    // Place of the first listed channel in the whole list, from 0.
    [[nodiscard]] int windowStart() const { return m_windowStart; }

    // A related film plays here; a related series opens its page over this one.
    Q_INVOKABLE void openRelated(int index);
    Q_INVOKABLE void playEpisode(int index);
    // By place in `seasons`.
    Q_INVOKABLE void chooseSeason(int index);
    Q_INVOKABLE void tune(int index);

protected:
    bool rebuild() override;
    void titleMoved(bool switched, bool tookBack) override;

private:
    struct Shown {
        QVariantList related;
        QVariantList episodes;
        QStringList seasonLabels;
        int seasonIndex = 0;
        QVariantList channels;

        bool operator==(const Shown &) const = default;
    };

    void buildRelated(AppState *state, const MediaItemPtr &item, Shown &next);
    void buildEpisodes(AppState *state, const MediaItemPtr &item, Shown &next);
    void buildChannels(AppState *state, const MediaItemPtr &item, Shown &next);

    std::optional<int> m_season; // chosen in the picker; none follows the playing episode
    QList<int> m_seasons;
    MediaList m_relatedItems;
    QString m_relatedKey;
    MediaListPtr m_relatedAmong;
    MediaListPtr m_relatedCache;
    QList<WatchEpisode> m_shownEpisodes;
    MediaList m_windowItems;
    int m_windowStart = 0;
    int m_revision = 0;
    Shown m_shown;
};

} // namespace brintle
