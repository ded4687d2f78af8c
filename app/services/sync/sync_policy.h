#pragma once

#include "models/media.h"

#include <QString>

#include <optional>
#include <string>

namespace brintle {

// How the three copies of a synced key (base, this device, the server) come together.
enum class SyncKind {
    scalar, // one preference value, taken whole
    set,    // a list of texts, member by member, order kept
    map,    // a JSON object stored as text, member by member
    byId,   // JSON objects in one text or one text each, object by object, matched by id
};

// Which keys travel to the sync server and what may leave the device of a source, and how a
// playlist address gets its password back. Values are JSON as in sync_merge.h (null: absent).
// An address may hold several playlist addresses, one a line; each line is an address of its own.
class SyncPolicy
{
public:
    SyncPolicy() = delete;

    // How a key syncs; none for a key that stays on this device.
    [[nodiscard]] static std::optional<SyncKind> kindOf(const QString &key);
    // The key without its profile suffix (the text before the first colon).
    [[nodiscard]] static QString baseOf(const QString &key);
    // The id that matches the objects of a `byId` key: "id" of a profile, "name" of a source,
    // channel and start time of a reminder. None when a profile or source lacks it.
    [[nodiscard]] static std::optional<std::string> idOf(const QString &key, const Json &object);
    // The local value as it may leave the device: saved sources without any password.
    [[nodiscard]] static Json outgoing(const QString &key, const Json &local);
    // The merged value to store here: a source that came back as it left keeps this device's
    // own text, which may still hold the password in its address.
    [[nodiscard]] static Json incoming(const QString &key, const Json &merged, const Json &local);

    // Password query parameters are password, passwd, pass, pwd, token, auth and key, in any case.
    // The first empty password query parameter gets the password (query-encoded); failing that,
    // the first user part without a password gets ":" and the password (component-encoded);
    // otherwise the address is answered unchanged.
    [[nodiscard]] static QString fillUrlPassword(const QString &address, const QString &password);
    // True when a password query parameter is empty or a user part has no password.
    [[nodiscard]] static bool urlPasswordBlank(const QString &address);
    // Every password query parameter emptied and every user part cut to its user name.
    [[nodiscard]] static QString stripUrlPassword(const QString &address);
    // stripUrlPassword, and also every path segment before the file name that is the known
    // password (the /live/user/pass/id and bare /user/pass/id stream forms) left empty, so that
    // fillKnownPassword can put it back in its place.
    [[nodiscard]] static QString stripKnownPassword(const QString &address, const QString &password);
    // The password put back where stripKnownPassword took it: into the empty segment after the
    // user's own segment, else as fillUrlPassword would, but only for this user's address.
    // Otherwise the address is answered unchanged.
    [[nodiscard]] static QString fillKnownPassword(const QString &address, const QString &user,
                                                   const QString &password);
    // The user name an address carries: a user query parameter, else its user part.
    [[nodiscard]] static QString addressUser(const QString &address);
    // A copy of a source's JSON object with "pass" empty and "url" stripped ("" when absent).
    [[nodiscard]] static Json sanitizeSource(const Json &source);
};

// The password a playlist address carries and where it stands: the first password query
// parameter's value when not empty, else the first user part's password; decoded, so that
// SyncPolicy::fillUrlPassword puts back the same address. None when there is neither.
struct AddressPassword {
    QString password;
    qsizetype at = 0;
};
[[nodiscard]] std::optional<AddressPassword> addressPassword(const QString &address);
// Where SyncPolicy::fillUrlPassword would put a password; none when it would change nothing.
[[nodiscard]] std::optional<qsizetype> blankPasswordAt(const QString &address);

} // namespace brintle
