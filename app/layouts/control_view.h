#pragma once

#include "layouts/home_base.h"
#include "layouts/short_guides.h"
#include "models/media.h"
#include "services/provider/xtream_details.h"
#include "state/media_list_model.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQuickItem;

namespace brintle {

// Behind ControlView.qml, the channel-first browse body: the kind's categories with their counts,
// the items of the chosen one after the filters, the selected item the preview pane shows, and
// each channel's short guide. A channel's guide is asked for once per channel id and kept while
// the view lives, shared by its row and the pane; one still waiting when its row scrolled away is
// never sent, and is asked for again when the row comes back.
class ControlViewModel : public brintle::HomeBase
{
    Q_OBJECT
    QML_ELEMENT
    // "live", "movie" or "series".
    Q_PROPERTY(QString kind READ kindName WRITE setKindName NOTIFY inputsChanged FINAL)
    // The catalog as shown (a CatalogPtr).
    Q_PROPERTY(QVariant catalog READ catalog WRITE setCatalog NOTIFY inputsChanged FINAL)
    Q_PROPERTY(bool live READ live NOTIFY inputsChanged FINAL)
    Q_PROPERTY(bool nothing READ nothing NOTIFY listsChanged FINAL)
    // The visible list is empty and that is the filters' or the category's doing.
    Q_PROPERTY(bool noMatch READ noMatch NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString nothingText READ nothingText NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY listsChanged FINAL)
    // "All" then one per category: { label, count }.
    Q_PROPERTY(QVariantList categories READ categories NOTIFY listsChanged FINAL)
    // The chips' labels: "All" then the category names.
    Q_PROPERTY(QStringList chips READ chips NOTIFY listsChanged FINAL)
    // The row of `categories` (and the chip) that is chosen; 0 is "All".
    Q_PROPERTY(int chosen READ chosen NOTIFY listsChanged FINAL)
    Q_PROPERTY(brintle::MediaListModel *items READ items CONSTANT FINAL)
    Q_PROPERTY(int count READ count NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString filterList READ filterList NOTIFY inputsChanged FINAL)
    Q_PROPERTY(QString noun READ noun NOTIFY inputsChanged FINAL)
    Q_PROPERTY(QVariant selected READ selected NOTIFY selectionChanged FINAL)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY selectionChanged FINAL)
    Q_PROPERTY(bool selectedFavorite READ selectedFavorite NOTIFY selectionChanged FINAL)
    // "★ rating" and the plot, one empty line apart; empty for channels.
    Q_PROPERTY(QString selectedAbout READ selectedAbout NOTIFY selectionChanged FINAL)
    // "Watch", "Episodes" or "Play".
    Q_PROPERTY(QString actionText READ actionText NOTIFY selectionChanged FINAL)
    // The selected channel's guide: { pending, current, times, title, progress, upcoming: [{ time,
    // title }], any, empty }; empty for films and series.
    Q_PROPERTY(QVariantMap paneGuide READ paneGuide NOTIFY paneChanged FINAL)
    Q_PROPERTY(double posterScale READ posterScale NOTIFY looksChanged FINAL)
    // Goes up whenever a guide arrives or is dropped, for the rows' bindings.
    Q_PROPERTY(int guideRevision READ guideRevision NOTIFY guidesChanged FINAL)

public:
    explicit ControlViewModel(QObject *parent = nullptr);
    ~ControlViewModel() override;

    // Time left to `stop`: "ending" under a minute, "59 min left", "1h 5m left".
    [[nodiscard]] static QString left(const QDateTime &now, const QDateTime &stop);
    // How far `now` is into start..stop, 0..1; 0 when it lasts under a second.
    [[nodiscard]] static double progress(const QDateTime &start, const QDateTime &stop, const QDateTime &now);
    // Wide: TV mode, or a window of at least 800 pixels.
    [[nodiscard]] static bool isWide(double width, bool tv) { return tv || width >= 800; }

    [[nodiscard]] MediaKind kind() const { return m_kind; }
    void setKind(MediaKind kind);
    [[nodiscard]] QString kindName() const { return mediaKindName(m_kind); }
    void setKindName(const QString &name);
    [[nodiscard]] QVariant catalog() const { return QVariant::fromValue(m_catalog); }
    void setCatalog(const QVariant &catalog);
    void setCatalog(CatalogPtr catalog);
    [[nodiscard]] bool live() const { return m_kind == MediaKind::live; }

    [[nodiscard]] bool nothing() const { return m_nothing; }
    [[nodiscard]] bool noMatch() const { return m_noMatch; }
    [[nodiscard]] QString nothingText() const;
    [[nodiscard]] QString noMatchText() const;
    [[nodiscard]] QVariantList categories() const;
    [[nodiscard]] QStringList chips() const;
    [[nodiscard]] int chosen() const;
    [[nodiscard]] const std::optional<QString> &category() const { return m_category; }
    [[nodiscard]] MediaListModel *items() { return &m_items; }
    [[nodiscard]] const MediaListPtr &visible() const { return m_items.list(); }
    [[nodiscard]] int count() const { return m_items.count(); }
    [[nodiscard]] int filteredCount() const { return static_cast<int>(m_filtered->size()); }
    [[nodiscard]] QString filterList() const { return mediaKindName(m_kind); }
    [[nodiscard]] QString noun() const;
    [[nodiscard]] QVariant selected() const { return QVariant::fromValue(m_selected); }
    [[nodiscard]] const MediaItemPtr &selectedItem() const { return m_selected; }
    [[nodiscard]] int selectedIndex() const;
    [[nodiscard]] bool selectedFavorite() const;
    [[nodiscard]] QString selectedAbout() const;
    [[nodiscard]] QString actionText() const;
    [[nodiscard]] QVariantMap paneGuide();
    [[nodiscard]] double posterScale() const { return m_posterScale; }
    [[nodiscard]] int guideRevision() const { return m_guides.revision(); }

    // Row 0 of the categories is "All"; row n chooses category n - 1. The selection goes, so the
    // first visible item is selected.
    Q_INVOKABLE void pick(int row);
    // The row or tile at `index` took the focus: it becomes the selected item.
    Q_INVOKABLE void focusItem(int index);
    Q_INVOKABLE [[nodiscard]] bool isFavorite(int index) const;
    // A row or tile: opens it with the visible list as its queue.
    Q_INVOKABLE bool open(int index);
    // A long press: the item menu of a channel, the favourite mark of a film or series.
    Q_INVOKABLE void hold(QQuickItem *context, int index);
    // The pane's buttons.
    Q_INVOKABLE bool openSelected();
    Q_INVOKABLE void toggleSelectedFavorite();
    // A channel row's guide, asked for on first use with `row` as the caller:
    // { pending, title, progress, left }.
    Q_INVOKABLE QVariantMap rowGuide(int index, QObject *row);
    // The poster grid's columns and tile size for a width.
    Q_INVOKABLE [[nodiscard]] QVariantMap geometry(double width) const;

    // The stored short guide of a channel id; none while pending or never asked.
    using Guide = ShortGuides::Guide;
    [[nodiscard]] const Guide *guideOf(const QString &channelId) const { return m_guides.guideOf(channelId); }
    // The guide of a channel, asked for on first use (by `caller`, or by the view).
    const Guide &epgFor(const MediaItem &channel, QObject *caller = nullptr);

Q_SIGNALS:
    void listsChanged();
    void selectionChanged();
    void guidesChanged();
    // The pane's item or its guide changed.
    void paneChanged();
    void looksChanged();

protected:
    void build() override;
    void settingsChanged() override;

private:
    void setSelected(MediaItemPtr item);
    [[nodiscard]] MediaItemPtr at(int index) const;

    MediaKind m_kind = MediaKind::live;
    CatalogPtr m_catalog;

    bool m_nothing = true;
    bool m_noMatch = false;
    CategoryListPtr m_categories;
    std::vector<int> m_counts; // filtered items per category, in category order
    MediaListPtr m_filtered = emptyList();
    std::optional<QString> m_category;
    // The chosen category's part of the filtered list, kept while both stay the same.
    MediaListPtr m_cutFrom;
    QString m_cutCategory;
    MediaListPtr m_cut;
    MediaListModel m_items;
    MediaItemPtr m_selected;
    double m_posterScale = 1.0;
    ShortGuides m_guides;
};

} // namespace brintle
