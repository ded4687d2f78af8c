#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include <optional>
#include <stdexcept>
#include <string>

namespace brintle {

// Our own stored documents keep their members in the order they were written.
using Json = nlohmann::ordered_json;

// A stored record that does not have the shape its reader needs.
class RecordError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

[[nodiscard]] QString qstr(const std::string &utf8);
[[nodiscard]] std::string utf8(const QString &text);

// Readers of the members of our own stored records. Each throws RecordError naming the member
// when the value has the wrong type, so a damaged record is refused whole.
namespace json {

// The member, or null when the object has none.
[[nodiscard]] const Json *member(const Json &object, const char *name);
// Throws unless the value is an object; `what` names the record ("a profile").
void requireObject(const Json &value, const char *what);
[[nodiscard]] QString requiredText(const Json &object, const char *name);
// None when the member is missing or null.
[[nodiscard]] std::optional<QString> optionalText(const Json &object, const char *name);
// False when the member is missing or null.
[[nodiscard]] bool optionalFlag(const Json &object, const char *name);
// The text form of any value, for loosely typed stored values: numbers as their decimal text,
// null as "null".
[[nodiscard]] QString looseText(const Json &value);
// A text, or null for none.
[[nodiscard]] Json textOrNull(const std::optional<QString> &value);

} // namespace json

} // namespace brintle
