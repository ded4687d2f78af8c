#pragma once

#include <QString>

#include <array>
#include <vector>

namespace brintle {

class UiLayout;

// The four groups in which the layout picker shows the layouts. Behaves like an
// enumeration (compare with LayoutGroup::liveTv, switch on it) that also knows its texts.
class LayoutGroup
{
public:
    enum Value : int { everyday, liveTv, suggest, simple };
    static constexpr int count = 4;

    // Implicit both ways on purpose: a group is used exactly like its enumerator.
    constexpr LayoutGroup(Value value = everyday) : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return m_value; }              // NOLINT(google-explicit-constructor)

    [[nodiscard]] constexpr int index() const { return m_value; }
    [[nodiscard]] QString name() const;
    // English texts; callers translate them when they show them.
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString description() const;
    // "LayoutGroup." followed by the name.
    [[nodiscard]] QString toString() const;
    // Members of this group in index order.
    [[nodiscard]] std::vector<UiLayout> members() const;

    [[nodiscard]] static const std::array<LayoutGroup, count> &values();

private:
    Value m_value;
};

// The home layouts in their fixed order. The index keys the theme's palettes, the home
// dispatch and the browse body, so the order of the enumerators must never change.
class UiLayout
{
public:
    enum Value : int {
        marquee,
        control,
        spotlight,
        prime,
        hub,
        daylight,
        cable,
        indexList,
        glass,
        bento,
        mosaic,
        tonight,
        globe,
        playground,
        console,
        deck,
        lounge,
        madlib,
        matchday,
        easy,
        wall,
    };
    static constexpr int count = 21;

    constexpr UiLayout(Value value = marquee) : m_value(value) {} // NOLINT(google-explicit-constructor)
    constexpr operator Value() const { return m_value; }          // NOLINT(google-explicit-constructor)

    // The layout whose name equals the key exactly; marquee for anything else. Never fails.
    [[nodiscard]] static UiLayout fromKey(const QString &key);
    // The layout at the index, or marquee when the index is out of range.
    [[nodiscard]] static UiLayout fromIndex(int index);
    [[nodiscard]] static const std::array<UiLayout, count> &values();

    [[nodiscard]] constexpr int index() const { return m_value; }
    // The persisted key, as stored in the "layout" setting.
    [[nodiscard]] QString name() const;
    [[nodiscard]] QString label() const;
    [[nodiscard]] QString description() const;
    [[nodiscard]] LayoutGroup group() const;
    // "UiLayout." followed by the name.
    [[nodiscard]] QString toString() const;

private:
    Value m_value;
};

} // namespace brintle
