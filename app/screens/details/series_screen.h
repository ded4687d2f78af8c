#pragma once

#include "models/media.h"
#include "models/title_details.h"
#include "screens/details/detail_page.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

class Navigator;

class AppState;
class SettingsState;
class UrlLauncher;

// One episode of a series page and the item that plays it. The item's key ("movie:ep" and the
// episode id, whatever the source) is where its watched mark and position are kept.
struct SeriesEntry {
    Episode episode;
    MediaItemPtr item;
};

// The entries of an episode list, in its order.
[[nodiscard]] std::vector<SeriesEntry> seriesEntries(const MediaItem &series, const std::vector<Episode> &episodes);

// The line under a series' buttons: the episode's title, then "N min left" (rounded to the
// nearest minute) when more than a minute of a stored position and duration is left, else its
// running time. Not translated.
[[nodiscard]] QString nextUpLine(const Episode &episode, std::optional<std::chrono::milliseconds> resume,
                                 std::optional<qint64> durationMs);

// Behind SeriesScreen.qml, the page of one series: its details and its episode list (asked once
// for the page's life, at the same time; a failed episode list is an empty one), the episode to
// continue, the seasons and their rows, and the bodies of the other tabs. Everything follows the
// state while the page stands.
class SeriesModel : public brintle::TitlePageModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString nextLine READ nextLine NOTIFY changed FINAL)
    // The Episodes tab: a note when there is no entry, the season chips (none for one season),
    // the summary and its mark button, and the rows of the shown season.
    Q_PROPERTY(QString episodesNote READ episodesNote NOTIFY changed FINAL)
    Q_PROPERTY(QStringList seasonLabels READ seasonLabels NOTIFY changed FINAL)
    Q_PROPERTY(int seasonIndex READ seasonIndex NOTIFY changed FINAL)
    Q_PROPERTY(QString summary READ summary NOTIFY changed FINAL)
    Q_PROPERTY(bool seasonWatched READ seasonWatched NOTIFY changed FINAL)
    // {entry, number, title, watched, fresh, line, hasProgress, progress, label} per row.
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed FINAL)
    Q_PROPERTY(QString creators READ creators NOTIFY changed FINAL)

public:
    // Ids: "continue", "again", "favorite", "collection", "trailer".
    using Button = DetailButton;
    using Clock = std::function<QDateTime()>;

    explicit SeriesModel(QObject *parent = nullptr);

    SeriesModel(AppState *state, SettingsState *settings, MediaItemPtr series, QQuickItem *context,
                QObject *parent = nullptr);
    ~SeriesModel() override;

    [[nodiscard]] const MediaItemPtr &series() const { return m_item; }
    // What "now" is for the new-episode badge; without one, the system clock.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    // Asks for the details and the episodes, once for the model's life.
    void lookUp() override;
    // The two answers; the page shows them once both are in.
    void setInfo(TmdbInfoPtr info);
    void setEpisodes(const std::vector<Episode> &episodes);
    [[nodiscard]] bool loading() const override { return !m_infoDone || !m_episodesDone; }

    [[nodiscard]] QString backdrop() const override;
    [[nodiscard]] QString poster() const override;
    [[nodiscard]] QString tagline() const override;
    [[nodiscard]] QStringList chips() const override;
    [[nodiscard]] std::optional<QString> languageCode() const;

    // The entries once both answers are in; empty before.
    [[nodiscard]] const std::vector<SeriesEntry> &entries() const;
    // Distinct season numbers, ascending.
    [[nodiscard]] std::vector<int> seasons() const;
    [[nodiscard]] std::optional<int> nextUp() const;
    // The chosen season, else the next-up entry's, else the first; none without entries.
    [[nodiscard]] std::optional<int> shownSeason() const;
    [[nodiscard]] std::optional<int> chosenSeason() const { return m_chosenSeason; }
    [[nodiscard]] std::vector<Button> buttonList() const;
    [[nodiscard]] QVariantList buttons() const override;
    [[nodiscard]] QString nextLine() const;

    [[nodiscard]] static QStringList tabs();
    [[nodiscard]] QStringList tabList() const override { return tabs(); }

    [[nodiscard]] QString episodesNote() const;
    [[nodiscard]] QStringList seasonLabels() const;
    [[nodiscard]] int seasonIndex() const;
    // The entries of the shown season, as indexes into `entries`.
    [[nodiscard]] std::vector<int> shownEntries() const;
    [[nodiscard]] QString summary() const;
    [[nodiscard]] bool seasonWatched() const;
    [[nodiscard]] bool isNew(const Episode &episode) const;
    [[nodiscard]] QVariantList rows() const;

    [[nodiscard]] QString plot() const override;
    [[nodiscard]] QStringList genres() const override;
    [[nodiscard]] QString creators() const;
    [[nodiscard]] QVariantList people() const override { return peopleVariants(shownInfo()); }
    [[nodiscard]] MediaListPtr similarList() const;
    [[nodiscard]] QVariantList similar() const override;
    [[nodiscard]] FactRows factRows() const;
    [[nodiscard]] QVariantList facts() const override { return factPairs(factRows()); }

    // Runs a button's action by its id.
    Q_INVOKABLE void activate(const QString &id);
    // Shows the season of a chip, by its place among the chips.
    Q_INVOKABLE void chooseSeason(int index);
    // Marks the shown season watched, or not watched when it all is; the list stays on it.
    Q_INVOKABLE void markSeason();
    // Plays an entry (by its place in `entries`) with the whole list; true when a page opened.
    Q_INVOKABLE bool playEntry(int index);
    // Flips an entry's watched mark.
    Q_INVOKABLE void flipWatched(int index);
    // Opens a title of More like this.
    Q_INVOKABLE bool openTitle(const QVariant &item);

    // Plays entry `index` from `at`; without `at`, from the stored position when "autoResume" is on.
    bool play(int index, std::optional<std::chrono::milliseconds> at = std::nullopt);

private:
    // The details once both answers are in: while one is out the page shows none.
    [[nodiscard]] const TmdbInfo *shownInfo() const { return loading() ? nullptr : m_info.get(); }
    [[nodiscard]] bool autoResume() const;
    [[nodiscard]] bool watched(const SeriesEntry &entry) const;
    [[nodiscard]] MediaList itemsOf(const std::vector<int> &indexes) const;
    [[nodiscard]] QString rowLine(const Episode &episode) const;

    Clock m_clock;
    TmdbInfoPtr m_info;
    std::vector<SeriesEntry> m_entries;
    bool m_infoDone = false;
    bool m_episodesDone = false;
    bool m_asked = false;
    std::optional<int> m_chosenSeason;
};

} // namespace brintle
