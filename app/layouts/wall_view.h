#pragma once

#include "layouts/list_facts.h"
#include "models/media.h"
#include "navigation/navigator.h"
#include "state/media_list_model.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantMap>

class QQuickItem;

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// What selecting a wall tile does.
enum class WallTap {
    select, // the pane moves to the tile
    open,   // the tile's title opens
};

// Behind WallHome.qml, the wall layout's Home tab: one poster wall of films, series or live
// channels after the user's filters, a zoom of three steps, and the pane of the title shown.
// It keeps only what the user chose while the home lives: the kind (films at first), the zoom
// (normal) and the selected title.
class WallHomeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // The window's width; with TV mode it decides between the wide and the narrow arrangement.
    Q_PROPERTY(double width READ width WRITE setWidth NOTIFY wideChanged FINAL)
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY wideChanged FINAL)
    Q_PROPERTY(bool wide READ wide NOTIFY wideChanged FINAL)
    // "Movies", "Series", "Live", translated.
    Q_PROPERTY(QStringList chips READ chips NOTIFY looksChanged FINAL)
    Q_PROPERTY(int chosen READ chosen NOTIFY kindChanged FINAL)
    // "movie", "series" or "live".
    Q_PROPERTY(QString kind READ kindName NOTIFY kindChanged FINAL)
    Q_PROPERTY(bool live READ live NOTIFY kindChanged FINAL)
    Q_PROPERTY(QString filterList READ filterList NOTIFY kindChanged FINAL)
    Q_PROPERTY(QString noun READ noun NOTIFY kindChanged FINAL)
    // 0 close up, 1 normal, 2 zoomed out.
    Q_PROPERTY(int zoom READ zoom NOTIFY zoomChanged FINAL)
    Q_PROPERTY(QString zoomIcon READ zoomIcon NOTIFY zoomChanged FINAL)
    Q_PROPERTY(QString zoomTip READ zoomTip NOTIFY zoomChanged FINAL)
    Q_PROPERTY(double maxTile READ maxTile NOTIFY zoomChanged FINAL)
    Q_PROPERTY(double spacing READ spacing NOTIFY zoomChanged FINAL)
    Q_PROPERTY(double aspect READ aspect NOTIFY kindChanged FINAL)
    Q_PROPERTY(brintle::MediaListModel *items READ items CONSTANT FINAL)
    Q_PROPERTY(int count READ count NOTIFY listsChanged FINAL)
    // The wall is empty; emptyText says whether filters are to blame.
    Q_PROPERTY(bool empty READ empty NOTIFY listsChanged FINAL)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listsChanged FINAL)
    // The pane's title: the selected one while it is on the wall, else the wall's first.
    Q_PROPERTY(QVariant shown READ shown NOTIFY shownChanged FINAL)
    Q_PROPERTY(int shownIndex READ shownIndex NOTIFY shownChanged FINAL)
    Q_PROPERTY(QString name READ name NOTIFY shownChanged FINAL)
    Q_PROPERTY(QString meta READ meta NOTIFY shownChanged FINAL)
    Q_PROPERTY(QString plot READ plot NOTIFY shownChanged FINAL)
    Q_PROPERTY(bool favorite READ favorite NOTIFY shownChanged FINAL)
    Q_PROPERTY(QString favoriteTip READ favoriteTip NOTIFY shownChanged FINAL)
    // Goes up on every change of the state, for bindings to favourite and offline marks.
    Q_PROPERTY(int revision READ revision NOTIFY listsChanged FINAL)

public:
    explicit WallHomeModel(QObject *parent = nullptr);
    ~WallHomeModel() override;

    // In TV mode the focus already moved the pane, so OK opens; with a pointer the first
    // selection of another title moves the pane and the next one opens it.
    [[nodiscard]] static WallTap tapAction(bool tv, const MediaItem &item, const MediaItem *shown);
    // Holding OK: zoomed out from close up or normal, normal from zoomed out.
    [[nodiscard]] static int heldZoom(int zoom) { return zoom == 2 ? 1 : 2; }
    // "Zoom: close up", "Zoom: normal", "Zoom: zoomed out".
    [[nodiscard]] static QString zoomTooltip(int zoom);
    // The widest tile at a zoom step: 190, 140 or 96, half as wide again for logos.
    [[nodiscard]] static double tileCap(int zoom, bool live, double posterScale);
    // The year, "★ " and the rating with one decimal, and "Live" on the live wall, each when
    // there is one, joined by "  ·  ".
    [[nodiscard]] static QString metaLine(const MediaItemPtr &item, bool live);

    [[nodiscard]] AppState *appState() const { return m_app; }
    void setAppState(AppState *state);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    [[nodiscard]] double width() const { return m_width; }
    void setWidth(double width);
    [[nodiscard]] bool tv() const { return m_tv; }
    void setTv(bool tv);
    [[nodiscard]] bool wide() const;

    [[nodiscard]] QStringList chips() const;
    [[nodiscard]] int chosen() const;
    [[nodiscard]] MediaKind kind() const { return m_kind; }
    [[nodiscard]] QString kindName() const { return mediaKindName(m_kind); }
    [[nodiscard]] bool live() const { return m_kind == MediaKind::live; }
    [[nodiscard]] QString filterList() const;
    [[nodiscard]] QString noun() const;
    [[nodiscard]] int zoom() const { return m_zoom; }
    [[nodiscard]] QString zoomIcon() const;
    [[nodiscard]] QString zoomTip() const { return zoomTooltip(m_zoom); }
    [[nodiscard]] double maxTile() const { return tileCap(m_zoom, live(), m_posterScale); }
    [[nodiscard]] double spacing() const { return m_zoom == 2 ? 6 : 12; }
    [[nodiscard]] double aspect() const;
    [[nodiscard]] MediaListModel *items() { return &m_items; }
    [[nodiscard]] const MediaListPtr &wall() const { return m_items.list(); }
    [[nodiscard]] int count() const { return m_items.count(); }
    [[nodiscard]] bool empty() const { return m_items.count() == 0; }
    [[nodiscard]] QString emptyText() const;
    [[nodiscard]] QVariant shown() const { return QVariant::fromValue(m_shown); }
    [[nodiscard]] const MediaItemPtr &shownItem() const { return m_shown; }
    [[nodiscard]] int shownIndex() const { return m_shownIndex; }
    [[nodiscard]] QString name() const { return m_shown ? m_shown->name : QString(); }
    [[nodiscard]] QString meta() const { return metaLine(m_shown, live()); }
    [[nodiscard]] QString plot() const { return m_shown ? m_shown->plot.value_or(QString()) : QString(); }
    [[nodiscard]] bool favorite() const;
    [[nodiscard]] QString favoriteTip() const;
    [[nodiscard]] int revision() const { return m_revision; }

    // Chip i of the kinds: its wall, with nothing selected.
    Q_INVOKABLE void choose(int chip);
    Q_INVOKABLE void cycleZoom();
    // A tile took the focus: in TV mode the pane follows it.
    Q_INVOKABLE void focusItem(int index);
    // A tile was selected: true when its title opened.
    Q_INVOKABLE bool tap(int index);
    // A tile was held.
    Q_INVOKABLE void hold();
    Q_INVOKABLE [[nodiscard]] bool isFavorite(int index) const;
    Q_INVOKABLE [[nodiscard]] bool isOffline(int index) const;
    // The narrow pane's heart.
    Q_INVOKABLE void toggleShownFavorite();
    // The wall's columns and tile size for a width.
    Q_INVOKABLE [[nodiscard]] QVariantMap geometry(double width) const;

Q_SIGNALS:
    void navigatorChanged();
    void inputsChanged();
    void wideChanged();
    void kindChanged();
    void zoomChanged();
    void listsChanged();
    void shownChanged();
    void looksChanged();

private:
    void connectInputs();
    void rebuild();
    void setShown(MediaItemPtr item, int index);
    [[nodiscard]] MediaItemPtr at(int index) const;

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_settingsChanged;
    double m_width = 0;
    bool m_tv = false;
    double m_posterScale = 1.0;

    MediaKind m_kind = MediaKind::movie;
    int m_zoom = 1;
    bool m_kindEmpty = true; // before the filters
    MediaListModel m_items;
    ListFacts m_facts;
    MediaItemPtr m_selected; // kept while it is off the wall
    MediaItemPtr m_shown;
    int m_shownIndex = -1;
    int m_revision = 0;
};

} // namespace brintle
