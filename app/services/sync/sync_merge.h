#pragma once

#include "models/json_fields.h"
#include "services/sync/sync_policy.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <stdexcept>
#include <string>

namespace brintle {

// A preference value in sync is JSON: a string, a boolean, a whole number, a real number or an
// array of strings; null is a key that is not set. Whole and real numbers stay apart (1 is not 1.0).

// A value that has no envelope, or an envelope that is not a JSON object.
class SyncValueError : public std::invalid_argument
{
public:
    using std::invalid_argument::invalid_argument;
};

// The text the server keeps for a value: {"t":tag,"v":value}, compact, "t" first. None for null.
// Throws SyncValueError "Cannot sync a <type>" for an object.
[[nodiscard]] std::optional<std::string> encodeValue(const Json &value);
// The value of an envelope; null for none. Lists come back as strings and "d" and "i" as their
// number types; anything else comes back as sent, so the result may be any JSON. Throws
// SyncValueError when the text is not a JSON object.
[[nodiscard]] Json decodeValue(const std::optional<std::string> &envelope);
// Whether two values are the same for a kind: whole text for scalars and sets (order counts),
// members in any order for maps, objects in order by id for byId.
[[nodiscard]] bool sameValue(SyncKind kind, const QString &key, const Json &a, const Json &b);
// The value both sides agree on. `base` is the value this device and the server last agreed on;
// `hasBase` is false when they never agreed on this key. Without a base nothing is deleted, and
// where both sides hold a value the server's wins, or this device's with `deviceFirst` (the
// server went back to older data). Malformed values count as empty and never throw. Null when
// local and remote are both null.
[[nodiscard]] Json mergeValue(SyncKind kind, const QString &key, const Json &base, bool hasBase, const Json &local,
                              const Json &remote, bool deviceFirst = false);

} // namespace brintle
