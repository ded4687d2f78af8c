#include "state/app_state.h"

#include "engine/plugins/preferences_store.h"
#include "services/sync/sync_policy.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"
#include "services/diagnostics/detach.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcAppState, "brintle.appstate", QtInfoMsg)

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
    , m_prefs(std::move(prefs))
    , m_secrets(std::move(keys))
    , m_options(std::move(options))
    , m_catalog(emptyCatalog())
    , m_profileId(QString::fromLatin1(kDefaultProfileId))
    , m_guide(emptyXmltv())
{
    m_shownSettings = {defaultFlag("hideAdult"), defaultFlag("sortAz"), defaultFlag("hideDead"),
                       defaultFlag("mergeDuplicates")};
}

AppState::~AppState() = default;

bool AppState::prefsReady() const
{
    return m_prefsOpened && m_prefs->isOpen();
}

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
    m_prefs->open();
    m_prefsOpened = true;

    std::vector<Source> sources = readSavedSources();
    for (Source &source : sources) {
        auto reading = withStoredPassword(std::move(source));
        source = co_await std::move(reading);
        if (!self)
            co_return;
    }
    m_sources = std::move(sources);

    loadPersonal();
    loadDead();
    for (const QString &name : m_prefs->getStringList(kExtraSourcesKey).value_or(QStringList()))
        if (!m_extraSources.contains(name))
            m_extraSources.append(name);

    std::optional<Source> toActivate;
    if (const auto activeName = m_prefs->getString(kActiveKey)) {
        toActivate = savedSource(*activeName);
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

std::vector<Source> AppState::readSavedSources() const
{
    std::vector<Source> sources;
    const QStringList texts = m_prefs->getStringList(kSourcesKey).value_or(QStringList());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        try {
            sources.push_back(Source::fromJson(Json::parse(utf8(texts[i]))));
        } catch (const std::exception &) {
            // The text itself is not logged: an old save may hold a password in it.
            qCWarning(lcAppState) << "saved source" << i << "cannot be read and is left out";
        }
    }
    return sources;
}

QCoro::Task<Source> AppState::withStoredPassword(Source source)
{
    if (source.type == SourceType::xtream) {
        // A password written in the list itself is never used.
        auto reading = readSecret(source.name, SourceSecrets::passwordHost(source));
        source.pass = (co_await std::move(reading)).value_or(QString());
    } else if (source.type == SourceType::m3u && SyncPolicy::urlPasswordBlank(source.url)) {
        const QString host = SourceSecrets::passwordHost(source);
        auto reading = readSecret(source.name, host);
        if (const auto password = co_await std::move(reading))
            source.url = SourceSecrets::fillPassword(source.url, *password, host);
    }
    co_return source;
}

QCoro::Task<std::optional<QString>> AppState::readSecret(QString name, QString host)
{
    QPointer<AppState> self(this);
    auto reading = m_secrets.read(name, host);
    std::optional<QString> password = co_await std::move(reading);
    if (password && self)
        m_passwordHosts.insert(name, host);
    co_return password;
}

QCoro::Task<> AppState::writeSecret(QString name, QString password, QString host)
{
    if (password.isEmpty())
        m_passwordHosts.remove(name);
    else
        m_passwordHosts.insert(name, host);
    auto writing = m_secrets.write(std::move(name), std::move(password), std::move(host));
    co_await std::move(writing);
}

void AppState::reloadFromPrefs()
{
    if (!prefsReady())
        return;
    std::vector<Source> sources = readSavedSources();
    for (Source &source : sources) {
        const auto known = savedSource(source.name);
        // The password in memory stays only while the address names the host it belongs to.
        const QString host = SourceSecrets::passwordHost(source);
        const bool sameHost = !host.isEmpty() && m_passwordHosts.value(source.name) == host;
        source.pass = known && sameHost ? known->pass : QString();
    }
    m_sources = std::move(sources);
    m_extraSources.clear();
    for (const QString &name : m_prefs->getStringList(kExtraSourcesKey).value_or(QStringList()))
        if (!m_extraSources.contains(name))
            m_extraSources.append(name);
    loadPersonal();
    ++m_generation;
    notify();

    detach(fillSecrets(), QStringLiteral("reading saved passwords"));
    detach(rescheduleReminders(), QStringLiteral("reminder schedule"));

    if (m_active || m_sources.empty())
        return;
    std::optional<Source> chosen;
    if (const auto activeName = m_prefs->getString(kActiveKey))
        chosen = savedSource(*activeName);
    if (!chosen)
        chosen = m_sources.front();
    if (!sourceNeedsPassword(*chosen))
        detach(activate(*chosen), QStringLiteral("activation"));
}

QCoro::Task<> AppState::fillSecrets()
{
    QPointer<AppState> self(this);
    const std::vector<Source> wanting = [this] {
        std::vector<Source> list;
        for (const Source &source : m_sources)
            if (sourceNeedsPassword(source) && source.type != SourceType::demo)
                list.push_back(source);
        return list;
    }();
    bool replaced = false;
    for (const Source &source : wanting) {
        auto reading = withStoredPassword(source);
        const Source filled = co_await std::move(reading);
        if (!self)
            co_return;
        if (sourceNeedsPassword(filled))
            continue;
        // In place, and only while the list still holds the source as it was read.
        for (Source &current : m_sources) {
            if (current.name == source.name && current.type == source.type && current.url == source.url) {
                current = filled;
                replaced = true;
            }
        }
    }
    if (replaced)
        notify();
}

void AppState::loadPersonal() {}

void AppState::loadDead() {}

QCoro::Task<> AppState::rescheduleReminders()
{
    co_return;
}

} // namespace brintle
