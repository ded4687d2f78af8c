/*
 * Turns members of a parsed JSON record into Qt values and back. The typed readers share one
 * lookup, which reports a missing member as a null pointer, and one thrower for wrong types. The
 * required reader refuses missing and null alike, while the optional ones turn both into an empty
 * result and still throw on any other type.
 */
#include "models/json_fields.h"

#include <nlohmann/json.hpp>

namespace brintle {

QString qstr(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

namespace json {

namespace {

[[noreturn]] void wrongType(const char *name, const char *expected)
{
    throw RecordError(std::string("\"") + name + "\" must be " + expected);
}

} // namespace

const Json *member(const Json &object, const char *name)
{
    // A value that is not an object also gives end(), so its members count as missing. The pointer
    // returned points into the object and must not outlive it.
    auto it = object.find(name);
    return it == object.end() ? nullptr : &*it;
}

void requireObject(const Json &value, const char *what)
{
    if (!value.is_object())
        throw RecordError(std::string(what) + " must be a JSON object");
}

QString requiredText(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    if (!value || !value->is_string())
        wrongType(name, "a text");
    return qstr(value->get_ref<const std::string &>());
}

std::optional<QString> optionalText(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        wrongType(name, "a text or null");
    return qstr(value->get_ref<const std::string &>());
}

bool optionalFlag(const Json &object, const char *name)
{
    const Json *value = member(object, name);
    if (!value || value->is_null())
        return false;
    if (!value->is_boolean())
        wrongType(name, "a boolean or null");
    return value->get<bool>();
}

QString looseText(const Json &value)
{
    if (value.is_string())
        return qstr(value.get_ref<const std::string &>());
    if (value.is_null())
        return QStringLiteral("null");
    // Compact output on one line: true becomes "true". With the replace handler, invalid UTF-8
    // inside a nested value turns into U+FFFD instead of throwing.
    return qstr(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

Json textOrNull(const std::optional<QString> &value)
{
    return value ? Json(utf8(*value)) : Json(nullptr);
}

} // namespace json

} // namespace brintle
