/*
 * Decides which synced values may be written to the local preferences, giving back the value to
 * write, or none to refuse it. syncNow hands readableSyncedValue to the engine for this. Settings
 * are coerced, a few named keys get a check of their own, and the remaining keys are judged by
 * their sync kind.
 */
#include "state/synced_values.h"

#include <nlohmann/json.hpp>

#include "models/media.h"
#include "models/setting_keys.h"
#include "services/playback/shaders.h"
#include "services/sync/sync_policy.h"
#include "state/setting_values.h"

#include <algorithm>
#include <exception>
#include <initializer_list>

namespace brintle {

namespace {

bool isOneOf(const QString &key, std::initializer_list<QLatin1String> names)
{
    return std::any_of(names.begin(), names.end(), [&](QLatin1String name) { return key == name; });
}

bool isTextList(const Json &value)
{
    return value.is_array() && std::all_of(value.begin(), value.end(), [](const Json &e) { return e.is_string(); });
}

// A list of texts whose every element parses as JSON that `read` accepts without throwing.
template<typename Read>
bool isRecordList(const Json &value, Read read)
{
    if (!isTextList(value))
        return false;
    // One unreadable element refuses the whole list. What `read` builds is thrown away; only its
    // not throwing counts.
    return std::all_of(value.begin(), value.end(), [&](const Json &element) {
        try {
            read(Json::parse(element.get_ref<const std::string &>()));
            return true;
        } catch (const std::exception &) {
            return false;
        }
    });
}

bool isObjectText(const Json &value)
{
    // With exceptions off, broken text parses to a discarded value, which is no object: {"a":1}
    // passes, while [1] and {"a" do not.
    return value.is_string() && Json::parse(value.get_ref<const std::string &>(), nullptr, false).is_object();
}

std::optional<Json> passIf(bool readable, const Json &value)
{
    return readable ? std::optional<Json>(value) : std::nullopt;
}

} // namespace

std::optional<Json> readableSyncedValue(const QString &key, const Json &value)
{
    // Null passes for every key, even an unknown one.
    if (value.is_null())
        return value;
    if (findSetting(key)) {
        const std::optional<QVariant> coerced = coerceSetting(key, settingFromJson(value));
        if (!coerced)
            return std::nullopt;
        // The coerced value is returned, which may differ from the one received.
        return settingToJson(*coerced);
    }
    if (key == QLatin1String("sources"))
        return passIf(isRecordList(value, [](const Json &record) { (void)Source::fromJson(record); }), value);
    if (key == QLatin1String("shaderCustom"))
        return passIf(isRecordList(value, [](const Json &record) { (void)ShaderDef::fromJson(record); }), value);
    if (isOneOf(
            key,
            {QLatin1String("profiles"), QLatin1String("active"), QLatin1String("pinHash"), QLatin1String("pinSalt")}))
        return passIf(value.is_string(), value);
    if (key == QLatin1String("shaderOrder") || SyncPolicy::baseOf(key) == QLatin1String("reminders"))
        return passIf(isTextList(value), value);
    // A key without a kind is treated as a scalar and so refused.
    switch (SyncPolicy::kindOf(key).value_or(SyncKind::scalar)) {
    case SyncKind::set:
        return passIf(isTextList(value), value);
    case SyncKind::map:
        return passIf(isObjectText(value), value);
    // Scalar and byId keys that are acceptable were already answered by name above.
    case SyncKind::scalar:
    case SyncKind::byId:
        break;
    }
    // A key no reader here is known for is not written.
    return std::nullopt;
}

} // namespace brintle
