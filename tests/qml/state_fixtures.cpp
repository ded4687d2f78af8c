#include "state_fixtures.h"

#include "tests/support/fake_secure_key_store.h"

#include <QCoro/QCoroTask>

using namespace brintle;

SettingsFixture::SettingsFixture(QObject *parent)
    : QObject(parent),
      m_prefs(std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")))),
      m_settings(std::make_unique<SettingsState>(m_prefs, std::make_shared<test::FakeSecureKeyStore>()))
{
    QCoro::waitFor(m_settings->init());
}

SettingsFixture::~SettingsFixture() = default;
