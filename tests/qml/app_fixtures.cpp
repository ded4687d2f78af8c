/*
 * Builds the program's state objects over a preferences file in a temporary folder, with a fake
 * key store in place of the platform's. The constructor creates the settings first, since the
 * later objects are wired to them or given pointers to them, and blocks on each asynchronous init.
 * classBegin then hands the finished objects to the fixture's QML engine, and the destructor
 * undoes the language choice.
 */
#include "app_fixtures.h"

#include "boot.h"
#include "engine_states.h"
#include "l10n/l10n.h"
#include "tests/support/fake_secure_key_store.h"
#include <QQmlEngine>

#include <QCoro/QCoroTask>

using namespace brintle;

RootFixture::RootFixture(QObject *parent)
    : QObject(parent),
      m_prefs(std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json"))))
{
    // Settings, app and sync state share this one store, so they all work on the same secrets.
    auto keys = std::make_shared<test::FakeSecureKeyStore>();
    AppStateOptions options;
    options.loader.cacheFolder = m_dir.path();
    m_settings = std::make_unique<SettingsState>(m_prefs, keys);
    QCoro::waitFor(m_settings->init());
    m_profiles = std::make_unique<ProfilesState>(m_prefs);
    m_profiles->init();
    m_app = std::make_unique<AppState>(m_prefs, keys, options);
    wireStates(*m_settings, *m_profiles, *m_app);
    QCoro::waitFor(m_app->init());
    m_sync = std::make_unique<SyncState>(m_prefs, keys);
    m_navigator = std::make_unique<Navigator>(RouteEnv::of(m_settings.get(), m_app.get()));
    m_playback = std::make_unique<Playback>(EngineFactory{}, m_settings.get(), m_app.get());
    m_root = std::make_unique<BrintleApp>(m_app.get(), m_settings.get(), m_profiles.get(), m_sync.get());
}

void RootFixture::classBegin()
{
    // There is no engine for a fixture made outside QML; nothing is provided then.
    if (QQmlEngine *engine = qmlEngine(this)) {
        provideStates(
            *engine,
            {m_app.get(), m_settings.get(), m_profiles.get(), m_sync.get(), m_navigator.get(), m_playback.get()});
        followLanguage(*engine);
    }
}

RootFixture::~RootFixture()
{
    // Later tests start in English again.
    m_settings->set(QStringLiteral("language"), QStringLiteral("en"));
}

QString RootFixture::set(const QString &key, const QVariant &value)
{
    return m_settings->trySet(key, value);
}
