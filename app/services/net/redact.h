#pragma once

#include <QString>

namespace brintle {

// Removes credentials: user info of any address, the values of credential query
// parameters, and the user and password segments of provider stream paths.
[[nodiscard]] QString redactSecrets(const QString &text);
// Whether redactSecrets would remove anything: the text carries a login someone could read.
[[nodiscard]] bool carriesSecrets(const QString &text);

// Shortens every stream or web address to its scheme, host and port, followed by "/…".
[[nodiscard]] QString redactUrls(const QString &text);

} // namespace brintle
