// AppState: the saved sources and what the user does with them.
#include "state/app_state.h"

#include "engine/plugins/preferences_store.h"
#include "services/sync/sync_policy.h"
#include "services/diagnostics/detach.h"

#include <QPointer>

#include <algorithm>

namespace brintle {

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
                detach(writeSecret(source.name, password, SourceSecrets::passwordHost(source)),
                       QStringLiteral("saving a password"));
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
    // A load of it still running must not bring it back.
    if (m_active && m_active->name == source.name)
        dropActive();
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

void AppState::dropActive()
{
    supersede();
    m_active.reset();
    m_catalog = emptyCatalog();
    m_loading = false;
    m_refreshing = false;
    if (prefsReady())
        m_prefs->remove(kActiveKey);
}

void AppState::signOut()
{
    dropActive();
    m_loadError.reset();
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

} // namespace brintle
