#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>
#include <optional>

namespace brintle {

class SecureKeyStore;

// A source's stored password in the keychain, bound to the host it was saved for: beside
// "pass:<name>" (the password itself) the keychain keeps "passHost:<name>", and a password is
// only handed out for a source whose address still names that host. So an address changed by
// an edit, an import or a sync never receives the password meant for another server.
class SourceSecrets
{
public:
    explicit SourceSecrets(std::shared_ptr<SecureKeyStore> keys);

    [[nodiscard]] static QString passwordKey(const QString &name);
    [[nodiscard]] static QString hostKey(const QString &name);

    // Host and port of an address, lower case, the scheme's default port left out; empty when
    // it names no host.
    [[nodiscard]] static QString normalizedHost(const QString &address);
    // The host the source's password goes to now: a player API source's server; for a
    // playlist, the line that carries its password, or the line that would take it.
    [[nodiscard]] static QString passwordHost(const Source &source);
    // The password a source keeps in the keychain: a player API source's own, a playlist's
    // address password; empty when it has none.
    [[nodiscard]] static QString storedPassword(const Source &source);

    // The address with the password put into each line on `host` that lacks one, so that
    // several links of one provider all get it back; lines of other hosts stay as they are.
    [[nodiscard]] static QString fillPassword(const QString &address, const QString &password, const QString &host);

    // Stores the password for the host, or forgets both keys when the password is empty.
    // Failures are ignored: memory holds the value for this run.
    QCoro::Task<> write(QString name, QString password, QString host);
    // The password saved under the name for exactly this host; none when absent, unreadable or
    // saved for another host.
    QCoro::Task<std::optional<QString>> read(QString name, QString host);

private:
    std::shared_ptr<SecureKeyStore> m_keys;
};

} // namespace brintle
