#include "state/app_state.h"

#include "services/diagnostics/detach.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"

#include <QPointer>

namespace brintle {

namespace {

const QString kDemoName = QStringLiteral("Demo");

bool defaultFlag(const char *key)
{
    for (const auto &[name, value] : SettingsState::defaults())
        if (name == QLatin1String(key))
            return value.toBool();
    return false;
}

Source demoSource()
{
    return Source{kDemoName, SourceType::demo, {}, {}, {}};
}

} // namespace

AppState::AppState(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys,
                   AppStateOptions options, QObject *parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_sourceBook(std::move(prefs), std::move(keys))
    , m_catalog(emptyCatalog())
    , m_profileId(QString::fromLatin1(kDefaultProfileId))
    , m_guide(emptyXmltv())
{
    m_shownSettings = {defaultFlag("hideAdult"), defaultFlag("sortAz"), defaultFlag("hideDead"),
                       defaultFlag("mergeDuplicates")};
}

AppState::~AppState() = default;

QDateTime AppState::now() const
{
    return m_options.clock ? m_options.clock() : QDateTime::currentDateTimeUtc();
}

void AppState::bindSettings(SettingsState *settings)
{
    m_settings = settings;
    const auto read = [settings] {
        return ShownSettings{settings->hideAdult(), settings->sortAz(), settings->hideDead(),
                             settings->mergeDuplicates()};
    };
    m_shownSettings = read();
    connect(settings, &SettingsState::changed, this, [this, read] {
        const ShownSettings now = read();
        if (now == m_shownSettings)
            return;
        m_shownSettings = now;
        notify();
    });
}

void AppState::bindProfiles(ProfilesState *profiles)
{
    m_profiles = profiles;
    m_profileId = profiles->currentId();
    m_kids = profiles->current().kids;
    connect(profiles, &ProfilesState::changed, this, [this, profiles] {
        const Profile current = profiles->current();
        const bool switched = current.id != m_profileId;
        if (switched) {
            m_profileId = current.id;
            loadPersonal();
        }
        if (!switched && current.kids == m_kids)
            return;
        m_kids = current.kids;
        ++m_generation;
        notify();
    });
}

QCoro::Task<> AppState::init()
{
    QPointer<AppState> self(this);
    auto opening = m_sourceBook.open();
    co_await std::move(opening);
    if (!self)
        co_return;

    loadPersonal();
    loadDead();

    std::optional<Source> toActivate;
    if (const auto activeName = m_sourceBook.savedActive()) {
        toActivate = m_sourceBook.savedSource(*activeName);
        if (!toActivate && *activeName == kDemoName)
            toActivate = demoSource();
    }
    if (toActivate) {
        m_active = toActivate;
        m_loading = true;
        detach(startActivation(*toActivate), QStringLiteral("activation"));
    }
    notify();
}

void AppState::reloadFromPrefs()
{
    if (!m_sourceBook.ready())
        return;
    m_sourceBook.reload();
    loadPersonal();
    ++m_generation;
    notify();

    detach(fillSecrets(), QStringLiteral("reading saved passwords"));
    detach(rescheduleReminders(), QStringLiteral("reminder schedule"));

    if (hasActive() || sources().empty())
        return;
    std::optional<Source> chosen;
    if (const auto activeName = m_sourceBook.savedActive())
        chosen = m_sourceBook.savedSource(*activeName);
    if (!chosen)
        chosen = sources().front();
    if (!sourceNeedsPassword(*chosen))
        detach(activate(*chosen), QStringLiteral("activation"));
}

QCoro::Task<> AppState::fillSecrets()
{
    QPointer<AppState> self(this);
    auto filling = m_sourceBook.fillPasswords();
    const bool filled = co_await std::move(filling);
    if (filled && self)
        notify();
}

void AppState::loadPersonal() {}

void AppState::loadDead() {}

QCoro::Task<> AppState::rescheduleReminders()
{
    co_return;
}

} // namespace brintle
