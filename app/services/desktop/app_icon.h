#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <array>
#include <optional>

namespace brintle {

class UiEngine;

// The four application icons the user can choose from; the setting "appIcon" stores the name.
class AppIcon
{
public:
    enum Value : int { crown, bold, signal, screen };
    static constexpr int count = 4;

    constexpr AppIcon(Value value = crown) : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return m_value; }       // NOLINT(google-explicit-constructor)

    // The icon whose name equals the key exactly; crown for anything else. Never fails.
    [[nodiscard]] static AppIcon fromKey(const QString &key);
    [[nodiscard]] static const std::array<AppIcon, count> &values();

    [[nodiscard]] QString name() const;
    // English texts of the picker; callers translate them when they show them.
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString description() const;
    // "assets/app_icons/<name>.png" among the program's assets.
    [[nodiscard]] QString asset() const;
    // The asset as a resource path the program can open: ":/assets/app_icons/<name>.png".
    [[nodiscard]] QString resourcePath() const;

private:
    Value m_value;
};

// Makes the chosen icon the program's dock icon by sending its picture to the host over the
// channel "com.brintle/app_icon".
class AppIconService
{
public:
    static constexpr auto kChannel = "com.brintle/app_icon";

    explicit AppIconService(UiEngine *engine);

    // True when the host set the icon; false for any failure (a missing picture, a host without
    // the channel, a refusal), never an exception.
    QCoro::Task<bool> set(AppIcon icon);
    // Applies the stored choice at start; the outcome is not needed.
    QCoro::Task<> restore(AppIcon icon);
    // The host cannot tell which icon it shows: always nothing; the picker reads the setting.
    QCoro::Task<std::optional<AppIcon>> current();

private:
    QPointer<UiEngine> m_engine;
};

} // namespace brintle
