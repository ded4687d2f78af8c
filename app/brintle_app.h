#pragma once

#include "models/media.h"

#include <QColor>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <QVariantMap>

#include <memory>
#include <optional>

class QTranslator;

namespace brintle {

class AppState;
class ProfilesState;
class SettingsState;
class SyncState;

// The screen the root shows under every other route; it follows the state objects.
enum class FirstScreen { onboarding, profilePicker, setup, shell };

// True while onboarding was never finished and there is no source, saved or active.
[[nodiscard]] bool needsOnboarding(const SettingsState &settings, const AppState &app);
// The first match wins: onboarding, then the profile picker while two or more profiles wait for
// a choice, then the setup screen with no active source, during a foreground load or after a
// failed one, else the shell.
[[nodiscard]] FirstScreen firstScreenOf(const SettingsState &settings, const ProfilesState &profiles,
                                        const AppState &app);
// Up to `wanted` picture addresses spread evenly over the items that have one, starting at a
// place that moves with the day of the month.
[[nodiscard]] QStringList spreadPictures(const MediaList &items, int wanted, int dayOfMonth);
// What the screensaver shows of the shown catalog: up to 24 film posters, 12 series posters and
// 8 channel logos, in that order.
[[nodiscard]] QStringList screensaverImages(AppState &app, QDate today = QDate::currentDate());

// The model behind the application root (Main.qml). It reads the three state objects and
// changes with them: the first screen, the process-wide layers' settings, the theme and the
// interface language, with the toolkit's own texts in that language.
class BrintleApp : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the boot sequence")
    Q_PROPERTY(QString title READ title CONSTANT FINAL)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT FINAL)
    Q_PROPERTY(bool engineReady READ engineReady CONSTANT FINAL)
    Q_PROPERTY(QString firstScreen READ firstScreenName NOTIFY firstScreenChanged FINAL)
    Q_PROPERTY(QVariantMap routeProperties READ routeProperties NOTIFY firstScreenChanged FINAL)
    Q_PROPERTY(bool tv READ tv NOTIFY layersChanged FINAL)
    Q_PROPERTY(int tvWidth READ tvWidth NOTIFY layersChanged FINAL)
    Q_PROPERTY(double uiScale READ uiScale NOTIFY layersChanged FINAL)
    Q_PROPERTY(int screensaverMinutes READ screensaverMinutes NOTIFY layersChanged FINAL)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY layersChanged FINAL)

public:
    BrintleApp(AppState *app, SettingsState *settings, ProfilesState *profiles, SyncState *sync,
               QObject *parent = nullptr);
    ~BrintleApp() override;

    [[nodiscard]] static QString title() { return QStringLiteral("Brintle"); }
    [[nodiscard]] static QString appVersion();
    [[nodiscard]] static bool engineReady();

    [[nodiscard]] FirstScreen firstScreen() const { return m_firstScreen; }
    [[nodiscard]] QString firstScreenName() const;
    [[nodiscard]] QVariantMap routeProperties() const;
    [[nodiscard]] bool tv() const;
    [[nodiscard]] int tvWidth() const;
    [[nodiscard]] double uiScale() const;
    [[nodiscard]] int screensaverMinutes() const;
    [[nodiscard]] bool refreshing() const;

    [[nodiscard]] AppState *appState() const;
    [[nodiscard]] SettingsState *settings() const;
    [[nodiscard]] ProfilesState *profiles() const;
    [[nodiscard]] SyncState *sync() const;

    Q_INVOKABLE [[nodiscard]] QStringList screensaverPictures() const;
    // The screensaver's clock text for now.
    Q_INVOKABLE [[nodiscard]] QString clock() const;
    // The language of the toolkit's own texts now in use: "en" when none are installed.
    [[nodiscard]] QString toolkitLanguage() const;
    // The onboarding screen's done action.
    Q_INVOKABLE void finishOnboarding();

Q_SIGNALS:
    void firstScreenChanged();
    void layersChanged();

private:
    // Reads the state objects again, as on every rebuild of the root.
    void follow();
    void useLanguage();
    void applyTheme();

    struct ThemeInputs {
        std::optional<QColor> accent;
        QString background;
        QString layout;
        bool tv = false;
        bool operator==(const ThemeInputs &) const = default;
    };

    QPointer<AppState> m_app;
    QPointer<SettingsState> m_settings;
    QPointer<ProfilesState> m_profiles;
    QPointer<SyncState> m_sync;
    FirstScreen m_firstScreen = FirstScreen::onboarding;
    std::optional<ThemeInputs> m_theme;
    QString m_toolkitLanguage = QStringLiteral("en");
    std::unique_ptr<QTranslator> m_toolkitTexts;
};

} // namespace brintle
