#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <QVariant>
#include <QVariantList>

#include <qcoro/qcorotask.h>

#include <memory>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")
Q_MOC_INCLUDE("screens/setup/connection_test.h")

namespace brintle {

class AppState;
class ConnectionTest;
class HttpClient;
class SettingsState;
class UrlLauncher;

// The User-Agent texts offered by name.
inline constexpr const char *kVlcAgent = "VLC/3.0.20 LibVLC/3.0.20";
inline constexpr const char *kChromeAgent =
    "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/124.0.0.0 Safari/537.36";

// What the User-Agent row shows for a stored text: "" for none, a preset's name, else "custom".
[[nodiscard]] QString agentChoice(const QString &agent);
// Whether a text can go into a request header: no line break and no NUL.
[[nodiscard]] bool oneLineAgent(const QString &agent);

// The "Network & metadata" page: the User-Agent of provider requests, the connection test, the
// keys and the login of the two optional web services, and filling in missing posters. It reads
// the settings and says only whether a key or a login is stored: no key, user name or password
// leaves the dialogs that edit them.
class NetworkPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY appChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    // The User-Agent row: "", "VLC", "Chrome" or "custom", and its options (maps of `value` and
    // English `label`).
    Q_PROPERTY(QString agentChoice READ agentChoice NOTIFY changed FINAL)
    Q_PROPERTY(QVariantList agentOptions READ agentOptions NOTIFY changed FINAL)
    // The stored User-Agent, as the tile under the row shows it; empty: no tile.
    Q_PROPERTY(QString agent READ agent NOTIFY changed FINAL)
    Q_PROPERTY(bool hasTmdbKey READ hasTmdbKey NOTIFY changed FINAL)
    Q_PROPERTY(bool hasSubtitleLogin READ hasSubtitleLogin NOTIFY changed FINAL)
    Q_PROPERTY(bool realPosters READ realPosters NOTIFY changed FINAL)
    // Translated.
    Q_PROPERTY(QString tmdbSubtitle READ tmdbSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString subtitleServiceSubtitle READ subtitleServiceSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString postersSubtitle READ postersSubtitle NOTIFY changed FINAL)
    Q_PROPERTY(QString keyPageSubtitle READ keyPageSubtitle NOTIFY changed FINAL)

public:
    explicit NetworkPageModel(QObject *parent = nullptr);
    ~NetworkPageModel() override;

    [[nodiscard]] AppState *app() const;
    void setApp(AppState *app);
    [[nodiscard]] SettingsState *settings() const;
    void setSettings(SettingsState *settings);
    // What opens the key page in the browser; none: the platform's.
    void setLauncher(std::shared_ptr<UrlLauncher> launcher) { m_launcher = std::move(launcher); }
    // The client the connection test asks through; none: the shared provider client.
    void setTestClient(HttpClient *client) { m_testClient = client; }

    [[nodiscard]] QString agentChoice() const;
    [[nodiscard]] QVariantList agentOptions() const;
    [[nodiscard]] QString agent() const;
    [[nodiscard]] bool hasTmdbKey() const;
    [[nodiscard]] bool hasSubtitleLogin() const;
    [[nodiscard]] bool realPosters() const;
    [[nodiscard]] QString tmdbSubtitle() const;
    [[nodiscard]] QString subtitleServiceSubtitle() const;
    [[nodiscard]] QString postersSubtitle() const;
    [[nodiscard]] QString keyPageSubtitle() const;

    // A choice of the User-Agent row: a preset stored, or "custom" asking for the text.
    Q_INVOKABLE void chooseAgent(QQuickItem *context, const QString &choice);
    Q_INVOKABLE void editTmdbKey(QQuickItem *context);
    Q_INVOKABLE void removeTmdbKey();
    Q_INVOKABLE void editSubtitleLogin(QQuickItem *context);
    // Forgets the subtitle service's key, user name and password.
    Q_INVOKABLE void removeSubtitleLogin();
    Q_INVOKABLE void setRealPosters(bool on);
    // Tests the active source's server in a dialog of its own; false when there is nothing to
    // test (a notice says so).
    Q_INVOKABLE bool testConnection(QQuickItem *context);
    // Copies the test's report once it is complete and says so over `context`.
    Q_INVOKABLE void copyReport(brintle::ConnectionTest *test, QQuickItem *context);
    // The metadata service's page where a user makes a key, in the browser.
    Q_INVOKABLE bool openKeyPage();

    // The dialogs the invokables open, for code that awaits them.
    QCoro::Task<> askCustomAgent(QQuickItem *context);
    QCoro::Task<> askTmdbKey(QQuickItem *context);
    QCoro::Task<> askSubtitleLogin(QQuickItem *context);

Q_SIGNALS:
    void changed();
    void appChanged();
    void settingsChanged();

private:
    void store(const QString &key, const QVariant &value);

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QMetaObject::Connection m_watch;
    std::shared_ptr<UrlLauncher> m_launcher;
    HttpClient *m_testClient = nullptr;
    QPointer<QQuickItem> m_testPlace;
};

} // namespace brintle
