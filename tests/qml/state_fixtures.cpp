/*
 * Builds QML-visible fixtures around the real settings and profiles states, each kept in a
 * preferences file inside its own temporary directory. The constructors finish all the setup, so a
 * view can read the state as soon as it has the fixture. A fixture declares its directory first
 * and its state last, so the state is destroyed before the file under it goes.
 */
#include "state_fixtures.h"

#include "tests/support/fake_secure_key_store.h"

#include "services/diagnostics/detach.h"
#include "widgets/pin_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QQuickWindow>

using namespace brintle;

SettingsFixture::SettingsFixture(QObject *parent)
    : QObject(parent),
      m_prefs(std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")))),
      m_settings(std::make_unique<SettingsState>(m_prefs, std::make_shared<test::FakeSecureKeyStore>()))
{
    QCoro::waitFor(m_settings->init());
}

SettingsFixture::~SettingsFixture() = default;

ProfilesFixture::ProfilesFixture(QObject *parent)
    : QObject(parent),
      m_profiles(std::make_unique<ProfilesState>(
          std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")))))
{
    m_profiles->init();
    m_profiles->add(QStringLiteral("Mia"), true);
    m_profiles->update(m_profiles->add(QStringLiteral("Dad"), false).copyWith(std::nullopt, std::nullopt, true));
    m_profiles->setPin(QStringLiteral("2468"));
}

ProfilesFixture::~ProfilesFixture() = default;

void ProfilesFixture::askPin(QQuickItem *context)
{
    m_finished = false;
    Q_EMIT finishedChanged();
    // The lambda captures nothing, because captures would live in `run` itself, which is gone when
    // askPin returns; parameters are copied into the coroutine's frame. The QPointer turns null if
    // the fixture is destroyed while the keypad is open.
    auto run = [](QPointer<ProfilesFixture> self, QQuickItem *context) -> QCoro::Task<> {
        auto asking = brintle::askPin(context, self->profiles());
        const bool answer = co_await std::move(asking);
        if (!self)
            co_return;
        self->m_answer = answer;
        self->m_finished = true;
        Q_EMIT self->finishedChanged();
    };
    detach(run(this, context), QStringLiteral("PIN test"));
}

QQuickItem *ProfilesFixture::find(QQuickItem *any, const QString &name)
{
    if (!any || !any->window())
        return nullptr;
    // Breadth first from the root of the window, so of two items with the same name the one nearer
    // the root is returned.
    QList<QQuickItem *> pending = {any->window()->contentItem()};
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->objectName() == name)
            return item;
        pending += item->childItems();
    }
    return nullptr;
}
