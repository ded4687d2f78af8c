#pragma once

#include "layouts/home_views.h"
#include "models/media.h"
#include "models/ui_layout.h"
#include "navigation/navigator.h"
#include "state/media_list_model.h"
#include "widgets/tile_grid.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

#include <optional>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// Which body a browse tab shows under a layout.
enum class BrowseView {
    control,   // the layout's channel-first view
    spotlight, // category sections over a poster wall
    grid,      // the default grid: filter bar, category chips, tiles
};

[[nodiscard]] BrowseView browseView(UiLayout layout, MediaKind kind);
[[nodiscard]] QString browseViewName(BrowseView view);

// "All" then one section per category of the kind, empty ones included. Films and series are
// filtered first; channels are not.
[[nodiscard]] std::vector<Section> spotlightSections(AppState &state, const Catalog &catalog, MediaKind kind);

// Behind BrowseScreen.qml: which body the tab shows, and for the default grid its lists. The
// chosen category stays across reloads and tab switches; one that a reload removed is dropped,
// so the grid never stays empty under a highlighted "All". Lists are read from the state when it
// announces a change; the shown catalog's lists are handed on, never copied, while no category
// is chosen.
class BrowseModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // "live", "movie" or "series".
    Q_PROPERTY(QString kind READ kindName WRITE setKindName NOTIFY inputsChanged FINAL)
    // "control", "spotlight" or "grid".
    Q_PROPERTY(QString view READ viewName NOTIFY viewChanged FINAL)
    Q_PROPERTY(QString filterList READ filterList NOTIFY inputsChanged FINAL)
    Q_PROPERTY(QString noun READ noun NOTIFY inputsChanged FINAL)
    // The kind has no items at all: only "Nothing here yet." shows.
    Q_PROPERTY(bool nothing READ nothing NOTIFY listsChanged FINAL)
    Q_PROPERTY(brintle::MediaListModel *items READ items CONSTANT FINAL)
    Q_PROPERTY(int count READ count NOTIFY listsChanged FINAL)
    Q_PROPERTY(QStringList chips READ chips NOTIFY listsChanged FINAL)
    Q_PROPERTY(int chip READ chip NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString nothingText READ nothingText NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString noMatchText READ noMatchText NOTIFY listsChanged FINAL)
    Q_PROPERTY(double maxTile READ maxTile NOTIFY looksChanged FINAL)
    Q_PROPERTY(double aspect READ aspect NOTIFY inputsChanged FINAL)
    // Goes up on every change of the state, for bindings to favourite and offline marks.
    Q_PROPERTY(int revision READ revision NOTIFY listsChanged FINAL)
    // The catalog as shown (a CatalogPtr), for the layouts' own views.
    Q_PROPERTY(QVariant catalog READ catalog NOTIFY listsChanged FINAL)
    // The spotlight view's sections: { title, count, items } with items the section's MediaListPtr.
    Q_PROPERTY(QVariantList sections READ sections NOTIFY listsChanged FINAL)

public:
    explicit BrowseModel(QObject *parent = nullptr);

    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    ~BrowseModel() override;

    [[nodiscard]] AppState *appState() const;
    void setAppState(AppState *state);
    [[nodiscard]] SettingsState *settingsState() const;
    void setSettings(SettingsState *settings);
    [[nodiscard]] SettingsState *settings() const;
    [[nodiscard]] MediaKind kind() const { return m_kind; }
    void setKind(MediaKind kind);
    [[nodiscard]] QString kindName() const { return mediaKindName(m_kind); }
    void setKindName(const QString &name);

    [[nodiscard]] BrowseView view() const { return m_view; }
    [[nodiscard]] QString viewName() const { return browseViewName(m_view); }
    [[nodiscard]] QString filterList() const { return filterListOf(m_kind); }
    [[nodiscard]] QString noun() const { return filterNounOf(m_kind); }
    [[nodiscard]] bool nothing() const { return m_nothing; }
    [[nodiscard]] MediaListModel *items() { return &m_items; }
    [[nodiscard]] const MediaListPtr &shownItems() const { return m_items.list(); }
    [[nodiscard]] int count() const { return m_items.count(); }
    [[nodiscard]] const QStringList &chips() const { return m_chips; }
    [[nodiscard]] int chip() const;
    [[nodiscard]] const std::optional<QString> &category() const { return m_category; }
    [[nodiscard]] QString nothingText() const;
    [[nodiscard]] QString noMatchText() const;
    [[nodiscard]] double maxTile() const;
    [[nodiscard]] double aspect() const { return gridAspect(m_kind); }
    [[nodiscard]] int revision() const { return m_revision; }
    [[nodiscard]] QVariant catalog() const;
    [[nodiscard]] QVariantList sections() const;

    // Chip 0 clears the category; chip n chooses the kind's category n - 1.
    Q_INVOKABLE void choose(int chip);
    Q_INVOKABLE [[nodiscard]] bool isFavorite(int index) const;
    Q_INVOKABLE [[nodiscard]] bool isOffline(int index) const;
    // Opens the tile at `index` with the grid's items, in grid order, as its queue.
    Q_INVOKABLE bool open(int index);
    // The long-press menu of the tile at `index`.
    Q_INVOKABLE void menu(QQuickItem *context, int index);
    // The grid's columns and tile size for a width.
    Q_INVOKABLE [[nodiscard]] QVariantMap geometry(double width) const;

Q_SIGNALS:
    void navigatorChanged();
    void inputsChanged();
    void viewChanged();
    void listsChanged();
    void looksChanged();

private:
    void connectInputs();
    void readLayout();
    void rebuild();
    [[nodiscard]] MediaItemPtr at(int index) const;

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_settingsChanged;
    MediaKind m_kind = MediaKind::live;
    BrowseView m_view = BrowseView::grid;
    CatalogPtr m_catalog;
    bool m_nothing = true;
    MediaListModel m_items;
    QStringList m_chips;
    CategoryListPtr m_categories;
    std::optional<QString> m_category;
    double m_posterScale = 1.0;
    int m_revision = 0;
    // The last category cut: kept while the filtered list and the category are the same.
    CategoryCut m_cut;
    std::vector<Section> m_sections;
};

} // namespace brintle
