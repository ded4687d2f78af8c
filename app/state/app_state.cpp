#include "state/app_state.h"

#include "engine/plugins/preferences_store.h"
#include "services/sync_policy.h"
#include "state/profiles_state.h"
#include "state/settings_state.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

Q_LOGGING_CATEGORY(lcAppState, "brintle.appstate", QtInfoMsg)

namespace brintle {

namespace {

const QString kSourcesKey = QStringLiteral("sources");
const QString kExtraSourcesKey = QStringLiteral("extraSources");
const QString kActiveKey = QStringLiteral("active");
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

    std::vector<Source> sources;
    for (const QString &text : m_prefs->getStringList(kSourcesKey).value_or(QStringList())) {
        try {
            sources.push_back(Source::fromJson(Json::parse(utf8(text))));
        } catch (const std::exception &e) {
            qCWarning(lcAppState) << "a saved source cannot be read and is left out:" << e.what();
        }
    }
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
        (void)startActivation(*toActivate);
    }
    notify();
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

std::optional<Source> AppState::savedSource(const QString &name) const
{
    const auto found = std::find_if(m_sources.begin(), m_sources.end(), [&](const Source &s) { return s.name == name; });
    return found == m_sources.end() ? std::nullopt : std::optional<Source>(*found);
}

std::vector<Source> AppState::extraSourcesOf(const Source &source) const
{
    std::vector<Source> extras;
    for (const Source &saved : m_sources)
        if (saved.name != source.name && m_extraSources.contains(saved.name))
            extras.push_back(saved);
    return extras;
}

void AppState::saveSources()
{
    if (!prefsReady())
        return;
    QStringList texts;
    for (const Source &source : m_sources) {
        Json json = source.toJson();
        if (source.type == SourceType::m3u) {
            const QString password = SourceSecrets::storedPassword(source);
            if (!password.isEmpty())
                (void)writeSecret(source.name, password, SourceSecrets::passwordHost(source));
        }
        texts.append(qstr(SyncPolicy::sanitizeSource(json).dump()));
    }
    m_prefs->setStringList(kSourcesKey, texts);
}

void AppState::saveExtraSources()
{
    if (prefsReady())
        m_prefs->setStringList(kExtraSourcesKey, m_extraSources);
}

QCoro::Task<> AppState::addSource(Source source)
{
    QPointer<AppState> self(this);
    std::erase_if(m_sources, [&](const Source &s) { return s.name == source.name; });
    m_sources.push_back(source);
    auto writing = writeSecret(source.name, SourceSecrets::storedPassword(source), SourceSecrets::passwordHost(source));
    co_await std::move(writing);
    if (!self)
        co_return;
    saveSources();
    auto activating = activate(std::move(source));
    co_await std::move(activating);
}

QCoro::Task<> AppState::setSourcePassword(Source source, QString password)
{
    QPointer<AppState> self(this);
    const auto at = std::find_if(m_sources.begin(), m_sources.end(), [&](const Source &s) { return s.name == source.name; });
    if (at == m_sources.end())
        co_return;
    Source copy = source;
    if (copy.type == SourceType::m3u) {
        copy.url = SourceSecrets::fillPassword(copy.url, password, SourceSecrets::passwordHost(copy));
        copy.pass = QString();
    } else {
        copy.pass = password;
    }
    *at = copy;
    auto writing = writeSecret(copy.name, password, SourceSecrets::passwordHost(copy));
    co_await std::move(writing);
    if (!self)
        co_return;
    saveSources();
    if (!m_active || m_active->name == copy.name) {
        auto activating = activate(std::move(copy));
        co_await std::move(activating);
    } else {
        notify();
    }
}

bool AppState::sourceNeedsPassword(const Source &source)
{
    switch (source.type) {
    case SourceType::xtream:
        return source.pass.isEmpty();
    case SourceType::m3u:
        return SyncPolicy::urlPasswordBlank(source.url);
    case SourceType::demo:
        break;
    }
    return false;
}

QCoro::Task<> AppState::removeSource(Source source)
{
    QPointer<AppState> self(this);
    std::erase_if(m_sources, [&](const Source &s) { return s.name == source.name; });
    if (m_extraSources.removeAll(source.name) > 0)
        saveExtraSources();
    auto forgetting = writeSecret(source.name, {}, {});
    co_await std::move(forgetting);
    if (!self)
        co_return;
    saveSources();
    if (m_active && m_active->name == source.name) {
        // A load of it still running must not bring it back.
        supersede();
        m_active.reset();
        m_catalog = emptyCatalog();
        m_loading = false;
        m_refreshing = false;
        if (prefsReady())
            m_prefs->remove(kActiveKey);
    }
    notify();
}

QCoro::Task<> AppState::setExtraSource(QString name, bool on)
{
    if (on == m_extraSources.contains(name))
        co_return;
    if (on)
        m_extraSources.append(name);
    else
        m_extraSources.removeAll(name);
    saveExtraSources();
    if (m_active) {
        auto activating = activate(*m_active);
        co_await std::move(activating);
    } else {
        notify();
    }
}

void AppState::signOut()
{
    supersede();
    m_active.reset();
    m_loadError.reset();
    m_catalog = emptyCatalog();
    m_loading = false;
    m_refreshing = false;
    if (prefsReady())
        m_prefs->remove(kActiveKey);
    notify();
}

int AppState::sourceCount() const
{
    if (!m_active)
        return 0;
    int count = 1;
    for (const QString &name : m_extraSources)
        if (name != m_active->name && savedSource(name))
            ++count;
    return count;
}

std::shared_ptr<XtreamClient> AppState::clientOf(const MediaItem &item) const
{
    if (!item.src)
        return m_client;
    return m_extraClients.value(*item.src);
}

void AppState::reloadFromPrefs()
{
    if (!prefsReady())
        return;
    std::vector<Source> sources;
    for (const QString &text : m_prefs->getStringList(kSourcesKey).value_or(QStringList())) {
        try {
            Source source = Source::fromJson(Json::parse(utf8(text)));
            const auto known = savedSource(source.name);
            // The password in memory stays only while the address names the host it belongs to.
            const QString host = SourceSecrets::passwordHost(source);
            const bool sameHost = !host.isEmpty() && m_passwordHosts.value(source.name) == host;
            source.pass = known && sameHost ? known->pass : QString();
            sources.push_back(std::move(source));
        } catch (const std::exception &e) {
            qCWarning(lcAppState) << "a synced source cannot be read and is left out:" << e.what();
        }
    }
    m_sources = std::move(sources);
    m_extraSources.clear();
    for (const QString &name : m_prefs->getStringList(kExtraSourcesKey).value_or(QStringList()))
        if (!m_extraSources.contains(name))
            m_extraSources.append(name);
    loadPersonal();
    ++m_generation;
    notify();

    (void)fillSecrets();
    (void)rescheduleReminders();

    if (m_active || m_sources.empty())
        return;
    std::optional<Source> chosen;
    if (const auto activeName = m_prefs->getString(kActiveKey))
        chosen = savedSource(*activeName);
    if (!chosen)
        chosen = m_sources.front();
    if (!sourceNeedsPassword(*chosen))
        (void)activate(*chosen);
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
