/*
 * Holds the user's sources in memory and mirrors them to the preferences as a list of JSON texts,
 * while passwords travel through the keychain under a source's name and host. open() has to run
 * first: it fills the list and sets the flag that ready() and, through it, the save methods check.
 * The coroutines that change the list do so before they wait for the keychain, and write the
 * preferences once it has answered. Each coroutine that touches members after a wait first tests a
 * weak pointer to m_alive, because the book may be destroyed meanwhile.
 */
#include "state/source_book.h"

#include <nlohmann/json.hpp>

#include "engine/plugins/preferences_store.h"
#include "services/diagnostics/detach.h"
#include "services/sync/sync_policy.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcAppState, "brintle.appstate", QtInfoMsg)

namespace brintle {

namespace {

constexpr const char *kSourcesKey = "sources";
constexpr const char *kExtraSourcesKey = "extraSources";
constexpr const char *kActiveKey = "active";

} // namespace

SourceBook::SourceBook(std::shared_ptr<PreferencesStore> prefs, std::shared_ptr<SecureKeyStore> keys)
    : m_prefs(std::move(prefs)), m_secrets(std::move(keys))
{}

SourceBook::~SourceBook() = default;

// When the preferences fail to open, the exception leaves before the flag is set, so ready() stays
// false and nothing gets written. The new list is built in a local and assigned after the last
// keychain answer, so sources() does not show a half-filled list.
QCoro::Task<> SourceBook::open()
{
    const std::weak_ptr<const bool> alive = m_alive;
    m_prefs->open();
    m_prefsOpened = true;

    std::vector<Source> sources = readSavedSources();
    for (Source &source : sources) {
        auto reading = withStoredPassword(std::move(source));
        source = co_await std::move(reading);
        if (alive.expired())
            co_return;
    }
    m_sources = std::move(sources);
    readExtraSources();
}

bool SourceBook::ready() const
{
    return m_prefsOpened && m_prefs->isOpen();
}

void SourceBook::reload()
{
    std::vector<Source> sources = readSavedSources();
    for (Source &source : sources) {
        // m_sources still holds the list from before the reload, so this lookup finds the password
        // in memory. Replacing the list before the loop ends would lose it.
        const auto known = savedSource(source.name);
        // The password in memory stays only while the address names the host it belongs to.
        const QString host = SourceSecrets::passwordHost(source);
        // An address without a host matches nothing, not even an equally empty recorded host. A
        // source moved from host a to host b loses its password here, and fillPasswords() can then
        // ask the keychain for the one of b.
        const bool sameHost = !host.isEmpty() && m_passwordHosts.value(source.name) == host;
        source.pass = known && sameHost ? known->pass : QString();
    }
    m_sources = std::move(sources);
    // Cleared first because readExtraSources() only appends; without this, an extra removed from
    // the preferences would stay.
    m_extraSources.clear();
    readExtraSources();
}

QCoro::Task<bool> SourceBook::fillPasswords()
{
    const std::weak_ptr<const bool> alive = m_alive;
    // A copy of the sources to look up, since m_sources may be changed by other calls while a
    // keychain read is pending and iterating over it would then break.
    std::vector<Source> wanting;
    for (const Source &source : m_sources)
        if (needsPassword(source) && source.type != SourceType::demo)
            wanting.push_back(source);
    bool replaced = false;
    for (const Source &source : wanting) {
        auto reading = withStoredPassword(source);
        const Source filled = co_await std::move(reading);
        if (alive.expired())
            co_return false;
        // The keychain had no password for this host, so the entry stays as it is and is tried
        // again on the next call.
        if (needsPassword(filled))
            continue;
        // In place, and only while the list still holds the source as it was read.
        for (Source &current : m_sources) {
            // The comparison uses the source as it was before filling, because filling a playlist
            // source changes its address. A source edited or removed during the wait finds no
            // match, so the older copy does not overwrite it.
            if (current.name == source.name && current.type == source.type && current.url == source.url) {
                current = filled;
                replaced = true;
            }
        }
    }
    co_return replaced;
}

std::optional<Source> SourceBook::savedSource(const QString &name) const
{
    const auto found =
        std::find_if(m_sources.begin(), m_sources.end(), [&](const Source &s) { return s.name == name; });
    return found == m_sources.end() ? std::nullopt : std::optional<Source>(*found);
}

// The result follows the order of the saved list, not the order in which extras were chosen, and
// an extra name without a saved source is passed over.
std::vector<Source> SourceBook::extraSourcesOf(const Source &source) const
{
    std::vector<Source> extras;
    for (const Source &saved : m_sources)
        if (saved.name != source.name && m_extraSources.contains(saved.name))
            extras.push_back(saved);
    return extras;
}

int SourceBook::countWith(const Source &active) const
{
    // Starts at one for the active source itself, saved or not. With extras A, B and C, A active
    // and C no longer saved, only B adds to it and the result is 2.
    int count = 1;
    for (const QString &name : m_extraSources)
        if (name != active.name && savedSource(name))
            ++count;
    return count;
}

// An xtream source has its password in a field of its own, a playlist source has it inside the
// address, and a demo source has none.
bool SourceBook::needsPassword(const Source &source)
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

QCoro::Task<> SourceBook::put(Source source)
{
    const std::weak_ptr<const bool> alive = m_alive;
    // The old entry is erased and the new one appended, so a replaced source moves to the end of
    // the list.
    std::erase_if(m_sources, [&](const Source &s) { return s.name == source.name; });
    m_sources.push_back(source);
    auto writing = writeSecret(source.name, SourceSecrets::storedPassword(source), SourceSecrets::passwordHost(source));
    co_await std::move(writing);
    if (!alive.expired())
        saveSources();
}

bool SourceBook::addImported(const std::vector<Source> &sources)
{
    bool added = false;
    for (const Source &source : sources) {
        // The lookup sees the sources added earlier in this loop too, so of two imported sources
        // with one name the first is kept.
        if (savedSource(source.name))
            continue;
        m_sources.push_back(source);
        added = true;
    }
    if (added)
        saveSources();
    return added;
}

QCoro::Task<std::optional<Source>> SourceBook::setPassword(Source source, QString password)
{
    const std::weak_ptr<const bool> alive = m_alive;
    // The iterator is used up before the first wait; after a wait the list may have changed and it
    // could dangle.
    const auto at =
        std::find_if(m_sources.begin(), m_sources.end(), [&](const Source &s) { return s.name == source.name; });
    if (at == m_sources.end())
        co_return std::nullopt;
    // The whole entry is replaced by the given source, not just its password, so other fields that
    // differ are taken over as well.
    Source copy = std::move(source);
    if (copy.type == SourceType::m3u) {
        copy.url = SourceSecrets::fillPassword(copy.url, password, SourceSecrets::passwordHost(copy));
        // The password now sits in the address, so the separate field is emptied to keep a single
        // copy.
        copy.pass = QString();
    } else {
        copy.pass = password;
    }
    *at = copy;
    auto writing = writeSecret(copy.name, password, SourceSecrets::passwordHost(copy));
    co_await std::move(writing);
    if (!alive.expired())
        saveSources();
    co_return copy;
}

QCoro::Task<> SourceBook::remove(QString name)
{
    const std::weak_ptr<const bool> alive = m_alive;
    std::erase_if(m_sources, [&](const Source &s) { return s.name == name; });
    // The extras are saved at once and only when the name was among them; the list of sources is
    // saved after the keychain has answered.
    if (m_extraSources.removeAll(name) > 0)
        saveExtraSources();
    auto forgetting = writeSecret(name, {}, {});
    co_await std::move(forgetting);
    if (!alive.expired())
        saveSources();
}

// The name is not checked against the saved sources; extraSourcesOf() and countWith() skip names
// they cannot find.
bool SourceBook::setExtra(const QString &name, bool on)
{
    if (on == m_extraSources.contains(name))
        return false;
    if (on)
        m_extraSources.append(name);
    else
        m_extraSources.removeAll(name);
    saveExtraSources();
    return true;
}

std::optional<QString> SourceBook::savedActive() const
{
    return m_prefs->getString(kActiveKey);
}

void SourceBook::saveActive(const QString &name)
{
    if (ready())
        m_prefs->setString(kActiveKey, name);
}

void SourceBook::forgetActive()
{
    if (ready())
        m_prefs->remove(kActiveKey);
}

std::vector<Source> SourceBook::readSavedSources() const
{
    std::vector<Source> sources;
    const QStringList texts = m_prefs->getStringList(kSourcesKey).value_or(QStringList());
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Each text is parsed in its own try block, so one unreadable entry costs that source and
        // not the rest of the list.
        try {
            sources.push_back(Source::fromJson(Json::parse(utf8(texts[i]))));
        } catch (const std::exception &) {
            // The text itself is not logged: an old save may hold a password in it.
            qCWarning(lcAppState) << "saved source" << i << "cannot be read and is left out";
        }
    }
    return sources;
}

void SourceBook::readExtraSources()
{
    for (const QString &name : m_prefs->getStringList(kExtraSourcesKey).value_or(QStringList()))
        if (!m_extraSources.contains(name))
            m_extraSources.append(name);
}

QCoro::Task<Source> SourceBook::withStoredPassword(Source source)
{
    if (source.type == SourceType::xtream) {
        // A password written in the list itself is never used.
        auto reading = readSecret(source.name, SourceSecrets::passwordHost(source));
        // No stored password leaves the field empty, which needsPassword() reports as still
        // wanting.
        source.pass = (co_await std::move(reading)).value_or(QString());
    } else if (source.type == SourceType::m3u && SyncPolicy::urlPasswordBlank(source.url)) {
        // The host is taken once, before the address is rewritten, so the lookup and the filling
        // use the same one. Without an answer the address keeps its blank.
        const QString host = SourceSecrets::passwordHost(source);
        auto reading = readSecret(source.name, host);
        if (const auto password = co_await std::move(reading))
            source.url = SourceSecrets::fillPassword(source.url, *password, host);
    }
    co_return source;
}

QCoro::Task<std::optional<QString>> SourceBook::readSecret(QString name, QString host)
{
    const std::weak_ptr<const bool> alive = m_alive;
    auto reading = m_secrets.read(name, host);
    std::optional<QString> password = co_await std::move(reading);
    // The host is recorded only with a password that was found, as reload() takes a recorded host
    // to mean that the password in memory belongs to it.
    if (password && !alive.expired())
        m_passwordHosts.insert(name, host);
    co_return password;
}

QCoro::Task<> SourceBook::writeSecret(QString name, QString password, QString host)
{
    // The record changes before the keychain write is awaited, so a reload() during the write
    // already compares with the new host. An empty password drops the record.
    if (password.isEmpty())
        m_passwordHosts.remove(name);
    else
        m_passwordHosts.insert(name, host);
    auto writing = m_secrets.write(std::move(name), std::move(password), std::move(host));
    co_await std::move(writing);
}

void SourceBook::saveSources()
{
    // Before open() the list in memory is empty, and writing it would replace the saved sources.
    if (!ready())
        return;
    QStringList texts;
    for (const Source &source : m_sources) {
        Json json = source.toJson();
        // A playlist password lives in the address, which is cleaned below, so it goes to the
        // keychain here. The write is detached because this method is no coroutine and cannot wait
        // for it.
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

void SourceBook::saveExtraSources()
{
    if (ready())
        m_prefs->setStringList(kExtraSourcesKey, m_extraSources);
}

} // namespace brintle
