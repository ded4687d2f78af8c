#pragma once

#include "services/update/update_check.h"

#include <QObject>
#include <QPointer>
#include <QQuickTextDocument>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

// The types of its properties, complete where the meta-object is made.
Q_MOC_INCLUDE("navigation/navigator.h")
Q_MOC_INCLUDE("state/app_state.h")
Q_MOC_INCLUDE("state/settings_state.h")

class QQuickItem;

namespace brintle {

class AppState;
class Navigator;
class PackageInfo;
class SettingsState;
class UrlLauncher;

// What the platform tells of the installed package.
struct PackageFacts {
    QString version;
    QString build;
};

// The text of "Copy diagnostics": version, platform, the active source's kind, the library's
// counts, the look, what the library's categories gave the country and kids rules, the guide,
// the timing log and the settings. It holds no login, no key, no shader definition and no
// address beyond a scheme, host and port. `app` and `settings` may be null.
[[nodiscard]] QString diagnosticsText(const AppState *app, const SettingsState *settings, const PackageFacts &facts);

// The last playback's log as its dialog shows it; `copy` puts it on the clipboard.
class PlaybackLogText : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the About page")
    Q_PROPERTY(QString text READ text CONSTANT FINAL)
    // Nothing but white space (or nothing at all): the dialog says nothing was played.
    Q_PROPERTY(bool blank READ blank CONSTANT FINAL)

public:
    explicit PlaybackLogText(QString text, QObject *parent = nullptr);

    [[nodiscard]] const QString &text() const { return m_text; }
    [[nodiscard]] bool blank() const { return m_text.trimmed().isEmpty(); }
    Q_INVOKABLE void copy(QQuickItem *context) const;
    // Gives the lines their height; a text edit has no property for it.
    Q_INVOKABLE void spaceLines(QQuickTextDocument *document) const;

private:
    QString m_text;
};

// The "About" page: the version, the update check, the web site, the first-run steps again, the
// playback log, the diagnostics and the licences.
class AboutModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app WRITE setApp NOTIFY appChanged FINAL)
    Q_PROPERTY(brintle::SettingsState *settings READ settings WRITE setSettings NOTIFY settingsChanged FINAL)
    Q_PROPERTY(brintle::Navigator *navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged FINAL)
    // "0.3.0v58 (build 12)"; "…" while the platform has not told the package's facts.
    Q_PROPERTY(QString versionLine READ versionLine NOTIFY changed FINAL)
    // The version alone, for the licences page.
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed FINAL)
    Q_PROPERTY(bool known READ known NOTIFY changed FINAL)
    Q_PROPERTY(bool checking READ checking NOTIFY changed FINAL)

public:
    using Checker = std::function<QCoro::Task<UpdateInfo>(QString runningVersion)>;
    using UpdateOpener = std::function<QCoro::Task<>(QQuickItem *context, UpdateInfo info, QString runningVersion)>;

    explicit AboutModel(QObject *parent = nullptr);
    ~AboutModel() override;

    [[nodiscard]] AppState *app() const { return m_app; }
    void setApp(AppState *app);
    [[nodiscard]] SettingsState *settings() const { return m_settings; }
    void setSettings(SettingsState *settings);
    [[nodiscard]] Navigator *navigator() const { return m_navigator; }
    void setNavigator(Navigator *navigator);
    // What the page asks instead of the platform's plug-ins and the project's site; tests give
    // their own. Set before the page first reads them.
    void setPackageInfo(std::shared_ptr<PackageInfo> info);
    void setLauncher(std::shared_ptr<UrlLauncher> launcher) { m_launcher = std::move(launcher); }
    void setChecker(Checker checker) { m_checker = std::move(checker); }
    void setUpdateOpener(UpdateOpener opener) { m_openUpdate = std::move(opener); }

    [[nodiscard]] const std::optional<PackageFacts> &facts() const;
    [[nodiscard]] bool known() const { return facts().has_value(); }
    [[nodiscard]] QString versionText() const;
    [[nodiscard]] QString versionLine() const;
    [[nodiscard]] bool checking() const { return m_checking; }

    // One check at a time: a press while one runs does nothing.
    Q_INVOKABLE void checkForUpdates(QQuickItem *context);
    Q_INVOKABLE void openDownloads();
    Q_INVOKABLE void reportProblem();
    Q_INVOKABLE void runSetupAgain();
    Q_INVOKABLE void showPlaybackLog(QQuickItem *context);
    Q_INVOKABLE void copyDiagnostics(QQuickItem *context);
    Q_INVOKABLE void openLicenses();
    [[nodiscard]] QString diagnostics() const;

    // What checkForUpdates starts, for code that awaits it.
    QCoro::Task<> check(QQuickItem *context);
    // What showPlaybackLog opens, for code that awaits the dialog.
    QCoro::Task<> playbackLog(QQuickItem *context);

Q_SIGNALS:
    void changed();
    void appChanged();
    void settingsChanged();
    void navigatorChanged();

private:
    bool openSite(const QString &path);

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<Navigator> m_navigator;
    std::shared_ptr<PackageInfo> m_packageInfo;
    std::shared_ptr<UrlLauncher> m_launcher;
    Checker m_checker;
    UpdateOpener m_openUpdate;
    // Asked once, when first read.
    mutable std::optional<PackageFacts> m_facts;
    mutable bool m_asked = false;
    bool m_checking = false;
};

} // namespace brintle
