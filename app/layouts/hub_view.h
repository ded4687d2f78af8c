#pragma once

#include "models/media.h"
#include "navigation/navigator.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

class QQuickItem;

Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

namespace brintle {

class AppState;
class SettingsState;

// One tile of the hub's board.
struct HubTile {
    enum class Variant { big, normal, compact };

    QString id;       // "live", "movies", "series", "guide", "favorites", "search", "anime", "settings"
    QString title;    // translated
    QString subtitle; // the counts keep their English suffixes
    std::optional<QString> onNow;
    QString icon;
    QColor from;
    QColor to;
    Variant variant = Variant::normal;
    // The shell tab it selects; none for Favorites, which opens a page.
    std::optional<int> tab;
};

// What the hub launcher shows, read from the state on every build: the greeting, the tiles in
// board order, and the one shelf.
class HubHomeModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ appState WRITE setAppState NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY inputsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY inputsChanged FINAL)
    Q_PROPERTY(qreal width READ width WRITE setWidth NOTIFY inputsChanged FINAL)
    Q_PROPERTY(bool tv READ tv WRITE setTv NOTIFY inputsChanged FINAL)
    Q_PROPERTY(bool wide READ wide NOTIFY inputsChanged FINAL)
    Q_PROPERTY(QString greeting READ greeting NOTIFY changed FINAL)
    // Tile id -> { title, subtitle, onNow, icon, from, to, variant ("big", "normal", "compact") }.
    Q_PROPERTY(QVariantMap tiles READ tiles NOTIFY changed FINAL)
    Q_PROPERTY(bool animeShown READ animeShown NOTIFY changed FINAL)
    Q_PROPERTY(QString shelfTitle READ shelfTitle NOTIFY changed FINAL)
    // MediaItemPtr values.
    Q_PROPERTY(QVariantList shelfItems READ shelfItems NOTIFY changed FINAL)
    // The dot beside the Live TV tile's on-now line.
    Q_PROPERTY(QColor pillDot READ pillDot CONSTANT FINAL)

public:
    using Clock = std::function<QDateTime()>;
    static constexpr std::size_t kLiveShelf = 20;

    explicit HubHomeModel(QObject *parent = nullptr);
    ~HubHomeModel() override;

    [[nodiscard]] AppState *appState() const;
    void setAppState(AppState *state);
    [[nodiscard]] SettingsState *settings() const;
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    [[nodiscard]] qreal width() const { return m_width; }
    void setWidth(qreal width);
    [[nodiscard]] bool tv() const { return m_tv; }
    void setTv(bool tv);
    [[nodiscard]] bool wide() const;
    // Where the present time comes from; tests put in their own.
    void setClock(Clock clock);

    // The translated greeting for a local hour of the day.
    [[nodiscard]] static QString greetingFor(int hour);
    [[nodiscard]] QString greeting() const { return m_greeting; }
    // In board order, only the tiles shown at this width.
    [[nodiscard]] const std::vector<HubTile> &tileList() const { return m_tiles; }
    [[nodiscard]] QVariantMap tiles() const;
    [[nodiscard]] bool animeShown() const;
    [[nodiscard]] QString shelfTitle() const { return m_shelfTitle; }
    [[nodiscard]] const MediaList &shelfList() const { return m_shelf; }
    [[nodiscard]] QVariantList shelfItems() const;
    [[nodiscard]] static QColor pillDot() { return {0xff, 0x5b, 0x5b}; }

    // Selects a tile by id: a tab of the shell around `context`, or the My lists page for
    // Favorites. False when nothing happened.
    Q_INVOKABLE bool activate(const QString &id, QQuickItem *context);

Q_SIGNALS:
    void inputsChanged();
    void changed();

private:
    void rebuild();

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    QMetaObject::Connection m_appChanged;
    QMetaObject::Connection m_settingsChanged;
    qreal m_width = 0;
    bool m_tv = false;
    Clock m_clock;

    QString m_greeting;
    std::vector<HubTile> m_tiles;
    QString m_shelfTitle;
    MediaList m_shelf;
};

} // namespace brintle
