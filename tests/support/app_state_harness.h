#pragma once

#include "platform/json_preferences_store.h"
#include "state/app_state.h"
#include "support/fake_secure_key_store.h"
#include "support/test_provider.h"

#include <QByteArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace brintle {
class ProfilesState;
class SettingsState;
} // namespace brintle

namespace brintle::test {

// An AppState over a real preferences file, the in-memory keychain and a catalog cache in a
// temporary folder, with short provider time limits. restart() plays a new start of the
// application on the same files.
class AppStateHarness
{
public:
    AppStateHarness();
    ~AppStateHarness();

    // Called with a new state before its init: a start may show the saved library before init
    // is back, so whoever watches the start connects here.
    using BeforeInit = std::function<void(AppState &)>;

    // A new store and state over the files, then init (awaited).
    void start(const BeforeInit &beforeInit = {});
    // Waits for running loads, writes the preferences out and starts again.
    void restart(const BeforeInit &beforeInit = {});

    [[nodiscard]] AppState &state() { return *m_state; }
    [[nodiscard]] JsonPreferencesStore &prefs() { return *m_prefs; }
    [[nodiscard]] FakeSecureKeyStore &keys() { return *m_keys; }
    // The same store and keychain for the other state objects of a test.
    [[nodiscard]] const std::shared_ptr<JsonPreferencesStore> &prefsHandle() const { return m_prefs; }
    [[nodiscard]] const std::shared_ptr<FakeSecureKeyStore> &keysHandle() const { return m_keys; }
    [[nodiscard]] AppStateOptions &options() { return m_options; }
    [[nodiscard]] QString cacheFolder() const { return m_dir.path(); }

    // The preferences file as written on disk, after writing out what is pending.
    [[nodiscard]] QByteArray preferencesFile();
    // The saved library files (<cache folder>/library/*.lib).
    [[nodiscard]] QStringList savedLibraries() const;
    // Spins the event loop until `done` holds; false when `limit` passed first.
    static bool waitUntil(const std::function<bool()> &done,
                          std::chrono::milliseconds limit = std::chrono::seconds(20));
    // Until no load runs: neither a foreground load nor a quiet refresh.
    bool settle();
    // Until a saved library file exists: the cache is written without being awaited.
    bool waitForSavedLibrary();

private:
    QTemporaryDir m_dir;
    AppStateOptions m_options;
    std::shared_ptr<JsonPreferencesStore> m_prefs;
    std::shared_ptr<FakeSecureKeyStore> m_keys = std::make_shared<FakeSecureKeyStore>();
    std::unique_ptr<AppState> m_state;
};

// A test provider with a few items of each kind.
[[nodiscard]] testprovider::ServerOptions smallProvider(testprovider::CatalogSpec catalog = {40, 60, 12, 5});

// A GoogleTest fixture: a test provider of its own and an AppState over fresh files, started.
class AppStateFixture : public ::testing::Test
{
protected:
    explicit AppStateFixture(testprovider::ServerOptions provider = smallProvider());
    ~AppStateFixture() override;

    void SetUp() override;
    // Switches a fault on at the provider, as "--fault ROUTE=KIND" would.
    void fault(const std::string &route, std::string_view kind);

    // New settings and profiles over the same preferences, bound to the state as the boot binds
    // them; `configure` sees the settings before the state is bound to them.
    void bindSettingsAndProfiles(const std::function<void(SettingsState &)> &configure = {});

    [[nodiscard]] AppState &state() { return m_harness.state(); }

    InProcessProvider m_provider;
    AppStateHarness m_harness;
    // Declared after the harness so that they go before the state that points at them.
    std::unique_ptr<SettingsState> m_settings;
    std::unique_ptr<ProfilesState> m_profiles;
};

// A player API source on the provider; the password defaults to the right one.
[[nodiscard]] Source xtreamSourceOf(const QString &name, const InProcessProvider &provider,
                                    std::optional<QString> password = std::nullopt);
// The provider's get.php playlist link; `extra` is appended to the query as it is.
[[nodiscard]] QString playlistLinkOf(const InProcessProvider &provider, const QString &extra = {});
[[nodiscard]] Source playlistSourceOf(const QString &name, const QString &address);

} // namespace brintle::test
