#pragma once

#include <QString>

#include <exception>
#include <optional>

namespace brintle {

// A player API login read from a provider's playlist link.
struct ProviderLogin {
    QString base; // scheme "://" host, and ":" port when it is not the scheme's default
    QString username;
    QString password;
};

// Reads a link carrying "username" and "password" parameters (typically .../get.php?...)
// as a player API login; none when it has no host or either value is missing or empty.
[[nodiscard]] std::optional<ProviderLogin> parseProviderLink(const QString &link);

// One sentence of advice for a failed library, playlist or guide load. Takes the failure's
// text (an exception's what(), a libcurl or socket message, an HTTP status line) so that
// every layer can use it; anything unrecognised is shown redacted.
[[nodiscard]] QString friendlyError(const QString &error);
[[nodiscard]] QString friendlyError(const std::exception &error);

struct PlayerErrorAdvice {
    QString text;
    // The failure looks like the engine could not decode, not like a network fault.
    bool suggestSoftwareDecoder = false;
};

// Advice for a playback failure: the engine's end-file reason with its last log lines.
[[nodiscard]] PlayerErrorAdvice friendlyPlayerError(const QString &engineError);

} // namespace brintle
