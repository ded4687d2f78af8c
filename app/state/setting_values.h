#pragma once

#include "models/media.h"

#include <QVariant>

#include <optional>

namespace brintle {

class PreferencesStore;
struct SettingInfo;

// The value of a setting converted to the kind of its default: a double setting takes any finite
// number, a whole-number setting takes any number rounded half away from zero, a boolean or text
// setting only a boolean or a text. Nothing for an unknown key or a value that does not fit.
[[nodiscard]] std::optional<QVariant> coerceSetting(const QString &key, const QVariant &value);

// Whether a stored value is exactly an offered one: numbers compare as numbers, anything else
// only as an equal value of the same type. 1.07 is neither 1.0 nor 1.15, and "1280" is not 1280.
[[nodiscard]] bool sameSettingValue(const QVariant &current, const QVariant &option);

// The default of a setting; invalid for an unknown key.
[[nodiscard]] QVariant defaultSetting(const QString &key);

// A value as the error text shows it: true, 7.6, 2.0, null, the text itself.
[[nodiscard]] QString settingText(const QVariant &value);

// A setting as the preferences hold it, read and written with the store's call for its kind.
// Reading throws PreferencesError when the stored value has another kind.
[[nodiscard]] std::optional<QVariant> readSetting(const PreferencesStore &prefs, const SettingInfo &info);
void writeSetting(PreferencesStore &prefs, const SettingInfo &info, const QVariant &value);

[[nodiscard]] Json settingToJson(const QVariant &value);
// null gives an invalid value; a list or an object gives a value no setting takes.
[[nodiscard]] QVariant settingFromJson(const Json &json);

} // namespace brintle
