/*
 * Runs an AppState on real files in a temporary folder, and pairs it with an in-process provider
 * for GoogleTest fixtures. A store and a state are built together by start(), and restart() lets
 * the old pair finish and write before it builds the next on the same files. Waiting is done by
 * spinning the event loop until a condition holds, so pending tasks move on meanwhile. Nearly
 * everything needs start() to have run, which the fixture's SetUp does.
 */
#include "support/app_state_harness.h"

#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "support/await_task.h"
#include "support/state_wiring.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QThreadPool>
#include <utility>

using namespace std::chrono_literals;

namespace brintle::test {

AppStateHarness::AppStateHarness()
{
    m_options.loader.cacheFolder = m_dir.path();
    m_options.loader.apiLimit = 10s;
    m_options.loader.playlistLimit = 10s;
    m_options.loader.mergedPlaylistLimit = 10s;
}

AppStateHarness::~AppStateHarness()
{
    if (m_state)
        settle();
    // Saved libraries are written on workers without being awaited; the folder goes next.
    QThreadPool::globalInstance()->waitForDone();
}

void AppStateHarness::start(const BeforeInit &beforeInit)
{
    m_prefs = std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    // The options are handed over here, so a test that changes options() has to do so before the
    // start.
    m_state = std::make_unique<AppState>(m_prefs, m_keys, m_options);
    if (beforeInit)
        beforeInit(*m_state);
    awaitTask(m_state->init());
}

void AppStateHarness::restart(const BeforeInit &beforeInit)
{
    // The order matters: loads end, the state goes, and only then is the store flushed, so nothing
    // the state set is missed by the write.
    settle();
    m_state.reset();
    m_prefs->flush();
    m_prefs.reset();
    start(beforeInit);
}

QByteArray AppStateHarness::preferencesFile()
{
    m_prefs->flush();
    QFile file(m_prefs->filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList AppStateHarness::savedLibraries() const
{
    return QDir(m_dir.filePath(QStringLiteral("library"))).entryList({QStringLiteral("*.lib")}, QDir::Files);
}

bool AppStateHarness::waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit)
{
    return QTest::qWaitFor(done, int(limit.count()));
}

// False after the default 20 seconds. It reads the state, so there must be one.
bool AppStateHarness::settle()
{
    return waitUntil([this] { return !m_state->library().loading() && !m_state->library().refreshing(); });
}

bool AppStateHarness::waitForSavedLibrary()
{
    return waitUntil([this] { return !savedLibraries().isEmpty(); });
}

testprovider::ServerOptions smallProvider(testprovider::CatalogSpec catalog)
{
    testprovider::ServerOptions options;
    options.catalog = std::move(catalog);
    return options;
}

AppStateFixture::AppStateFixture(testprovider::ServerOptions provider) : m_provider(std::move(provider)) {}

// Defined here because the header only forward-declares SettingsState and ProfilesState, and
// destroying their unique_ptr needs the full types.
AppStateFixture::~AppStateFixture() = default;

void AppStateFixture::SetUp()
{
    ASSERT_TRUE(m_provider.started());
    m_harness.start();
}

void AppStateFixture::fault(const std::string &route, std::string_view kind)
{
    ASSERT_TRUE(setFault(m_provider.server(), route, kind)) << route << "=" << kind;
}

void AppStateFixture::bindSettingsAndProfiles(const std::function<void(SettingsState &)> &configure)
{
    m_settings = std::make_unique<SettingsState>(m_harness.prefsHandle(), m_harness.keysHandle());
    awaitTask(m_settings->init());
    m_profiles = std::make_unique<ProfilesState>(m_harness.prefsHandle());
    m_profiles->init();
    wireSettings(*m_settings, *m_profiles);
    if (configure)
        configure(*m_settings);
    // Bound last, after `configure`, so the state meets settings that are already in place.
    wireApp(*m_settings, *m_profiles, state());
}

Source xtreamSourceOf(const QString &name, const InProcessProvider &provider, std::optional<QString> password)
{
    // Only a missing password falls back to the provider's; an empty string is kept and sent as an
    // empty password.
    return Source{name, SourceType::xtream, provider.baseUrl(), provider.user(),
                  std::move(password).value_or(provider.pass())};
}

QString playlistLinkOf(const InProcessProvider &provider, const QString &extra)
{
    // An `extra` has to bring its own "&", as in "&output=ts".
    return provider.baseUrl() + QStringLiteral("/get.php?username=") + provider.user() + QStringLiteral("&password=")
        + provider.pass() + QStringLiteral("&type=m3u_plus") + extra;
}

Source playlistSourceOf(const QString &name, const QString &address)
{
    return Source{name, SourceType::m3u, address, {}, {}};
}

} // namespace brintle::test
