#pragma once

#include "models/media.h"

#include <QString>

#include <optional>

namespace brintle {

// What may leave the device of a source, and how a playlist address gets its password back.
// An address may hold several playlist addresses, one a line; each line is an address of its own.
class SyncPolicy
{
public:
    SyncPolicy() = delete;

    // The first empty password query parameter gets the password (query-encoded); failing that,
    // the first user part without a password gets ":" and the password (component-encoded);
    // otherwise the address is answered unchanged.
    [[nodiscard]] static QString fillUrlPassword(const QString &address, const QString &password);
    // True when a password query parameter is empty or a user part has no password.
    [[nodiscard]] static bool urlPasswordBlank(const QString &address);
    // Every password query parameter emptied and every user part cut to its user name.
    [[nodiscard]] static QString stripUrlPassword(const QString &address);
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
