#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("services/net/image_cache.h")
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

class QQuickItem;

namespace brintle {

class AppState;
class NetImageCache;
class SettingsState;

// The backup as it goes to the clipboard: one object of "app" and "settings", on one line.
[[nodiscard]] QString backupText(const AppState &app, const SettingsState &settings);
// Merges a backup's text into `app` and `settings`, member by member: "app" first, then
// "settings" and its shader lists. False at the first member that is missing or not an object,
// or when the text is no JSON object; what was merged before that stays.
bool restoreBackup(const QString &text, AppState &app, SettingsState &settings);

// The "Data & backup" page: the backup through the clipboard, emptying the history lists and
// the picture cache, and returning every setting to its default. It keeps nothing: the counts
// are read from AppState whenever it changes.
class DataPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY appChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    // The cache the network pictures fill; without one "Clear image cache" only says so.
    Q_PROPERTY(brintle::NetImageCache *imageCache READ imageCache WRITE setImageCache NOTIFY imageCacheChanged FINAL)
    Q_PROPERTY(int recents READ recents NOTIFY changed FINAL)
    Q_PROPERTY(int positions READ positions NOTIFY changed FINAL)
    Q_PROPERTY(int favorites READ favorites NOTIFY changed FINAL)

public:
    explicit DataPageModel(QObject *parent = nullptr);

    [[nodiscard]] AppState *app() const { return m_app; }
    void setApp(AppState *app);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] NetImageCache *imageCache() const { return m_imageCache; }
    void setImageCache(NetImageCache *cache);

    [[nodiscard]] int recents() const;
    [[nodiscard]] int positions() const;
    [[nodiscard]] int favorites() const;

    Q_INVOKABLE void copyBackup(QQuickItem *context);
    Q_INVOKABLE void restoreFromClipboard(QQuickItem *context);
    // Each asks first, then empties its list.
    Q_INVOKABLE void askClearRecents(QQuickItem *context);
    Q_INVOKABLE void askClearPositions(QQuickItem *context);
    Q_INVOKABLE void askClearFavorites(QQuickItem *context);
    Q_INVOKABLE void clearImageCache(QQuickItem *context);
    Q_INVOKABLE void askReset(QQuickItem *context);

    // What the asking invokables start, for code that awaits them: true when confirmed.
    QCoro::Task<bool> clearRecents(QQuickItem *context);
    QCoro::Task<bool> clearPositions(QQuickItem *context);
    QCoro::Task<bool> clearFavorites(QQuickItem *context);
    QCoro::Task<bool> reset(QQuickItem *context);

Q_SIGNALS:
    void changed();
    void appChanged();
    void settingsChanged();
    void imageCacheChanged();

private:
    enum class List { Recents, Positions, Favorites };
    QCoro::Task<bool> clear(QQuickItem *context, QString title, QString text, List list);

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<NetImageCache> m_imageCache;
    QMetaObject::Connection m_appWatch;
};

} // namespace brintle
