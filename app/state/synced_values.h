#pragma once

#include "models/json_fields.h"

#include <QString>

#include <optional>

namespace brintle {

// A synced value in the form this device's readers take for its key, or none when one of them
// would refuse it: a setting converted as SettingsState::set converts it, each saved source and
// custom shader a record its reader accepts, lists of texts, JSON objects in text, and texts
// where a text is read. Null (not set) always passes. The sync engine's value check.
[[nodiscard]] std::optional<Json> readableSyncedValue(const QString &key, const Json &value);

} // namespace brintle
