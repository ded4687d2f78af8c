#pragma once

#include "models/title_details.h"
#include "screens/watch/watch_panel.h"

#include <QStringList>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <memory>

namespace brintle {

class UrlLauncher;

// A description longer than this many characters is cut to a few lines until it is expanded.
inline constexpr int kLongDescription = 260;

// The facts line of a film or episode: year, running time, "★ " and the rating, certification
// and the quality, each only when known, joined with "  ·  ". The rating is the details' vote
// average with one decimal, else the subject's own; the quality comes from the item's name,
// else from the file's picture size.
[[nodiscard]] QString watchFacts(const TmdbInfo *info, const MediaItem &subject, const MediaItem &item);
// The details' description, else the subject's own plot; empty when neither has one.
[[nodiscard]] QString watchDescription(const TmdbInfo *info, const MediaItem &subject);

// The information under the watch page's stage for a film or an episode: the heading, the facts,
// the chips and the description. Its subject is the series for an episode (title, description,
// rating, My list, Collection) and the film otherwise; "Mark watched" and the quality are the
// playing item's. The details are asked once for the page, and again when another film starts.
class WatchInfoModel : public brintle::WatchPanel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title NOTIFY changed FINAL)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString facts READ facts NOTIFY changed FINAL)
    // {id, label, icon, on} in order.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed FINAL)
    // The description, or the text that says there is none.
    Q_PROPERTY(QString description READ shownDescription NOTIFY changed FINAL)
    Q_PROPERTY(bool longDescription READ longDescription NOTIFY changed FINAL)
    Q_PROPERTY(bool expanded READ expanded NOTIFY changed FINAL)
    Q_PROPERTY(QStringList genres READ genres NOTIFY changed FINAL)
    // "Directed by" and the names; empty without directors.
    Q_PROPERTY(QString directors READ directors NOTIFY changed FINAL)
    Q_PROPERTY(QString cast READ cast NOTIFY changed FINAL)
    // The other copies' labels, best first.
    Q_PROPERTY(QStringList copies READ copies NOTIFY changed FINAL)

public:
    explicit WatchInfoModel(QObject *parent = nullptr);
    ~WatchInfoModel() override;

    // Where trailers open; without one, the platform's browser.
    void setLauncher(std::shared_ptr<UrlLauncher> launcher) { m_launcher = std::move(launcher); }

    [[nodiscard]] MediaItemPtr subject() const;
    [[nodiscard]] const TmdbInfoPtr &info() const { return m_info; }
    // The details answer for the subject asked last; an older answer is dropped.
    void setInfo(TmdbInfoPtr info);
    [[nodiscard]] bool loading() const { return m_loading; }

    [[nodiscard]] QString title() const { return m_shown.title; }
    [[nodiscard]] QString subtitle() const { return m_shown.subtitle; }
    [[nodiscard]] QString facts() const { return m_shown.facts; }
    [[nodiscard]] QVariantList chips() const { return m_shown.chips; }
    [[nodiscard]] QString description() const { return m_shown.description; }
    [[nodiscard]] QString shownDescription() const;
    [[nodiscard]] bool longDescription() const { return m_shown.description.size() > kLongDescription; }
    [[nodiscard]] bool expanded() const { return m_expanded; }
    [[nodiscard]] QStringList genres() const { return m_shown.genres; }
    [[nodiscard]] QString directors() const { return m_shown.directors; }
    [[nodiscard]] QString cast() const { return m_shown.cast; }
    [[nodiscard]] QStringList copies() const { return m_shown.copies; }
    // The chips' ids in order.
    [[nodiscard]] QStringList chipIds() const;
    [[nodiscard]] MediaListPtr copyList() const;

    // Runs a chip's action by its id ("copies" opens its menu in the view).
    Q_INVOKABLE void activate(const QString &id);
    // Plays another copy in place, from where "autoResume" says.
    Q_INVOKABLE void chooseCopy(int index);
    Q_INVOKABLE void toggleExpanded();
    // Pauses and opens the series' or the film's own page over the watch page.
    Q_INVOKABLE void openDetails();

protected:
    bool rebuild() override;
    void titleMoved(bool switched, bool tookBack) override;

private:
    struct Shown {
        QString title;
        QString subtitle;
        QString facts;
        QVariantList chips;
        QString description;
        QStringList genres;
        QString directors;
        QString cast;
        QStringList copies;

        bool operator==(const Shown &) const = default;
    };

    void lookUp();
    QCoro::Task<> fetch(MediaItemPtr subject, int generation);
    [[nodiscard]] QVariantList buildChips(const MediaItem &subject, const MediaItem &item) const;

    std::shared_ptr<UrlLauncher> m_launcher;
    TmdbInfoPtr m_info;
    QString m_askedFor; // the key of the subject whose details were asked last
    int m_generation = 0;
    bool m_loading = false;
    bool m_expanded = false;
    MediaListPtr m_copies;
    QString m_copiesKey;
    MediaListPtr m_copiesAmong;
    Shown m_shown;
};

} // namespace brintle
