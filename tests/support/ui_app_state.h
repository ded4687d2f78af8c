#pragma once

// An AppState for tests of the UI layer, built without `init`: a real preferences file in a
// temporary folder, the in-memory keychain, and on request the library of a test provider on
// 127.0.0.1. Header-only: the test that includes it links App and brintle_platform.

#include "platform/json_preferences_store.h"
#include "state/app_state.h"
#include "support/fake_secure_key_store.h"
#include "support/test_provider.h"

#include <QCoro/QCoroTask>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <chrono>
#include <functional>
#include <memory>

namespace brintle::test {

class UiAppState
{
public:
    // `configure` sees the options before the state is made (to point the metadata service at a
    // stand-in, say).
    explicit UiAppState(const std::function<void(AppStateOptions &)> &configure = {})
    {
        using namespace std::chrono_literals;
        AppStateOptions options;
        options.loader.cacheFolder = m_dir.path();
        options.loader.apiLimit = 10s;
        if (configure)
            configure(options);
        m_state = std::make_unique<AppState>(m_prefs, m_keys, options);
    }
    ~UiAppState()
    {
        // A load still running holds the state; a quiet refresh may follow the first load.
        (void)QTest::qWaitFor([this] { return !m_state->library().loading() && !m_state->library().refreshing(); },
                              20000);
        m_state.reset();
        // Saved libraries are written on workers without being awaited; the folder goes next.
        QThreadPool::globalInstance()->waitForDone();
    }
    UiAppState(const UiAppState &) = delete;
    UiAppState &operator=(const UiAppState &) = delete;

    [[nodiscard]] AppState &state() { return *m_state; }
    [[nodiscard]] const AppState &stateConst() const { return *m_state; }
    // The same preferences and keychain, for a SettingsState beside the state.
    [[nodiscard]] std::shared_ptr<JsonPreferencesStore> prefsHandle() const { return m_prefs; }
    [[nodiscard]] std::shared_ptr<FakeSecureKeyStore> keysHandle() const { return m_keys; }
    // Where the loader keeps the saved libraries (their files are in its "library" folder).
    [[nodiscard]] QString cacheFolder() const { return m_dir.path(); }

    // Starts the state and loads the provider's library as its one source.
    QCoro::Task<> load(const InProcessProvider &provider)
    {
        return loadSource(
            m_state.get(),
            Source{QStringLiteral("TV"), SourceType::xtream, provider.baseUrl(), provider.user(), provider.pass()});
    }

private:
    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs =
        std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    std::shared_ptr<FakeSecureKeyStore> m_keys = std::make_shared<FakeSecureKeyStore>();
    std::unique_ptr<AppState> m_state;

    static QCoro::Task<> loadSource(AppState *state, Source source)
    {
        co_await state->init();
        co_await state->addSource(std::move(source));
    }
};

} // namespace brintle::test
