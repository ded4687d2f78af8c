#pragma once

#include "navigation/navigator.h"
#include "platform/json_preferences_store.h"
#include "screens/startup/crash_notice.h"
#include "screens/startup/startup_error.h"
#include "state/playback.h"
#include "state/settings_state.h"
#include "support/ui_app_state.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QStringList>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

#include <memory>

// Real preferences on disk behind a start-up error screen, and what its actions did.
class StartupErrorFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int retries READ retries NOTIFY retried FINAL)
    // How many preferences were stored when the retry action ran.
    Q_PROPERTY(int keysAtRetry READ keysAtRetry NOTIFY retried FINAL)

public:
    explicit StartupErrorFixture(QObject *parent = nullptr);

    Q_INVOKABLE QObject *make(const QString &details);
    Q_INVOKABLE [[nodiscard]] QStringList storedKeys() const;
    // Whether the preferences file on disk still holds this key after a flush.
    Q_INVOKABLE bool savedOnDisk(const QString &key);
    Q_INVOKABLE [[nodiscard]] bool otherFileKept() const;
    Q_INVOKABLE static QString clipboardText();

    [[nodiscard]] int retries() const { return m_retries; }
    [[nodiscard]] int keysAtRetry() const { return m_keysAtRetry; }

Q_SIGNALS:
    void retried();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<brintle::JsonPreferencesStore> m_store;
    int m_retries = 0;
    int m_keysAtRetry = -1;
};

class CrashNoticeFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit CrashNoticeFixture(QObject *parent = nullptr) : QObject(parent) {}

    // A report of `lines` numbered lines whose last one records `step`.
    Q_INVOKABLE QObject *make(int lines, const QString &step, const QString &fallback, bool decoderWasSoftware);
    Q_INVOKABLE static QString clipboardText() { return StartupErrorFixture::clipboardText(); }
};

// The settings and the central state over real preferences, the navigator that routes by them and
// the owner of playback (without engines), handed to the engine that builds the fixture as the
// boot hands them, so that every screen under test reads the states it asks for. A test
// provider, when given, outlives the state that loads from it.
class StatesFixture : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(brintle::SettingsState *settings READ settings CONSTANT FINAL)
    Q_PROPERTY(brintle::AppState *app READ app CONSTANT FINAL)

public:
    explicit StatesFixture(std::unique_ptr<brintle::test::InProcessProvider> provider = {}, QObject *parent = nullptr);
    ~StatesFixture() override;

    [[nodiscard]] brintle::SettingsState *settings() const { return m_settings.get(); }
    [[nodiscard]] brintle::AppState *app() const;
    // Stores a setting the way the settings screens do; the error text, or an empty text.
    Q_INVOKABLE QString set(const QString &key, const QVariant &value);

    void classBegin() override;
    void componentComplete() override {}

protected:
    [[nodiscard]] brintle::test::UiAppState &ui() const { return *m_ui; }
    [[nodiscard]] brintle::test::InProcessProvider &provider() const { return *m_provider; }

private:
    std::unique_ptr<brintle::test::InProcessProvider> m_provider;
    std::unique_ptr<brintle::test::UiAppState> m_ui;
    std::unique_ptr<brintle::SettingsState> m_settings;
    std::unique_ptr<brintle::Navigator> m_navigator;
    std::unique_ptr<brintle::Playback> m_playback;
};

// No source, for the shell and the pages that need none.
class ShellFixture : public StatesFixture
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit ShellFixture(QObject *parent = nullptr) : StatesFixture({}, parent) {}
};

// A test provider's library loaded as the one source.
class LibraryFixture : public StatesFixture
{
    Q_OBJECT
    QML_ELEMENT

public:
    explicit LibraryFixture(QObject *parent = nullptr);

    // Marks the first film of the library as played, so the homes have a recent title.
    Q_INVOKABLE void playFirstFilm();
    // Saves the first `count` films to My list, in their order.
    Q_INVOKABLE void saveFilms(int count);
};

// A central state started over real preferences with no source, and a test provider to set up.
class SetupFixture : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(brintle::AppState *app READ app CONSTANT FINAL)
    Q_PROPERTY(QString baseUrl READ baseUrl CONSTANT FINAL)
    Q_PROPERTY(QString user READ user CONSTANT FINAL)
    Q_PROPERTY(QString pass READ pass CONSTANT FINAL)

public:
    explicit SetupFixture(QObject *parent = nullptr);
    ~SetupFixture() override;

    [[nodiscard]] brintle::AppState *app() const;
    [[nodiscard]] QString baseUrl() const { return m_provider.baseUrl(); }
    [[nodiscard]] QString user() const { return m_provider.user(); }
    [[nodiscard]] QString pass() const { return m_provider.pass(); }
    // The saved source of that name as "type url user", or an empty text.
    Q_INVOKABLE [[nodiscard]] QString saved(const QString &name) const;

private:
    brintle::test::InProcessProvider m_provider;
    std::unique_ptr<brintle::test::UiAppState> m_ui;
};

// A test provider's library and XMLTV guide on 127.0.0.1 in a real AppState, for the guide grid.
class GuideGridFixture : public StatesFixture
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged FINAL)
    // The shown live channels, in order.
    Q_PROPERTY(QVariantList channels READ channels NOTIFY loadedChanged FINAL)

public:
    explicit GuideGridFixture(QObject *parent = nullptr);

    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] QVariantList channels() const;

    // Loads the library, then the guide; `loaded` turns true when both are in.
    Q_INVOKABLE void load();
    // Switches a fault of the provider on by its command-line form ("images", "404").
    Q_INVOKABLE bool setFault(const QString &route, const QString &kind);
    // Puts a grid on a clock of its own, stopped at today's `hour`:`minute` local time.
    Q_INVOKABLE static void stopClock(QObject *gridModel, int hour, int minute);
    Q_INVOKABLE static QString channelName(const QVariant &channel);

Q_SIGNALS:
    void loadedChanged();

private:
    bool m_loaded = false;
};
