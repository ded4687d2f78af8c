#include "state/source_secrets.h"

#include "engine/plugins/secure_key_store.h"
#include "services/sync/sync_policy.h"

#include <QUrl>

namespace brintle {

namespace {

// The line of a multi-line address that holds the given offset.
QString lineAt(const QString &address, qsizetype offset)
{
    const qsizetype start = address.lastIndexOf(QLatin1Char('\n'), offset) + 1;
    const qsizetype end = address.indexOf(QLatin1Char('\n'), offset);
    return address.mid(start, end < 0 ? -1 : end - start);
}

} // namespace

SourceSecrets::SourceSecrets(std::shared_ptr<SecureKeyStore> keys) : m_keys(std::move(keys)) {}

QString SourceSecrets::passwordKey(const QString &name)
{
    return QStringLiteral("pass:") + name;
}

QString SourceSecrets::hostKey(const QString &name)
{
    return QStringLiteral("passHost:") + name;
}

QString SourceSecrets::normalizedHost(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString host = url.host().toLower();
    if (!url.isValid() || host.isEmpty())
        return {};
    const QString scheme = url.scheme().toLower();
    const int port = url.port();
    const bool defaultPort = port < 0 || (scheme == QLatin1String("http") && port == 80)
        || (scheme == QLatin1String("https") && port == 443);
    return defaultPort ? host : host + QLatin1Char(':') + QString::number(port);
}

QString SourceSecrets::passwordHost(const Source &source)
{
    switch (source.type) {
    case SourceType::xtream:
        return normalizedHost(source.url);
    case SourceType::m3u:
        if (const auto held = addressPassword(source.url))
            return normalizedHost(lineAt(source.url, held->at));
        if (const auto blank = blankPasswordAt(source.url))
            return normalizedHost(lineAt(source.url, *blank));
        return {};
    case SourceType::demo:
        break;
    }
    return {};
}

QString SourceSecrets::storedPassword(const Source &source)
{
    switch (source.type) {
    case SourceType::xtream:
        return source.pass;
    case SourceType::m3u:
        if (const auto held = addressPassword(source.url))
            return held->password;
        return {};
    case SourceType::demo:
        break;
    }
    return {};
}

QString SourceSecrets::fillPassword(const QString &address, const QString &password, const QString &host)
{
    QStringList lines = address.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (normalizedHost(line) == host)
            line = SyncPolicy::fillUrlPassword(line, password);
    return lines.join(QLatin1Char('\n'));
}

QCoro::Task<> SourceSecrets::write(QString name, QString password, QString host)
{
    // Held here: a write nobody waits for may outlive its owner, and with it this object.
    const std::shared_ptr<SecureKeyStore> keys = m_keys;
    const QString passKey = passwordKey(name);
    const QString boundKey = hostKey(name);
    if (password.isEmpty() || host.isEmpty()) {
        (void)co_await keys->remove(passKey);
        (void)co_await keys->remove(boundKey);
        co_return;
    }
    // The old binding goes first and the new one comes last, so a write that fails half-way
    // leaves a password with no host (asked for again), never with a host it was not meant for.
    (void)co_await keys->remove(boundKey);
    if (co_await keys->write(passKey, password))
        (void)co_await keys->write(boundKey, host);
}

QCoro::Task<std::optional<QString>> SourceSecrets::read(QString name, QString host)
{
    if (host.isEmpty())
        co_return std::nullopt;
    const std::shared_ptr<SecureKeyStore> keys = m_keys; // may outlive this object, as in write
    const QString boundKey = hostKey(name);
    const std::optional<QString> savedFor = co_await keys->read(boundKey);
    if (!savedFor || *savedFor != host)
        co_return std::nullopt;
    const QString passKey = passwordKey(name);
    co_return co_await keys->read(passKey);
}

} // namespace brintle
