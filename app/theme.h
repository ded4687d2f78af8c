#pragma once

#include "models/ui_layout.h"

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

namespace brintle {

enum class Brightness { dark, light };

struct AppTheme;

// The colours of one home layout. Every screen takes its colours from the palette the
// application theme carries, so a layout change recolours the whole interface.
class LayoutPalette
{
public:
    QColor bg;
    QColor surface;
    QColor surfaceHi;
    QColor accent;
    QColor accent2;
    QColor text;
    QColor muted;
    QColor line;
    Brightness brightness = Brightness::dark;
    bool glass = false;

    // The values copyWith may replace; accent2 and glass belong to the layout and stay.
    struct Changes {
        std::optional<QColor> bg, surface, surfaceHi, accent, text, muted, line;
        std::optional<Brightness> brightness;
    };

    // The palette of the layout at this position; positions past the table get the last row.
    [[nodiscard]] static const LayoutPalette &forIndex(int index);
    [[nodiscard]] static const LayoutPalette &forLayout(UiLayout layout) { return forIndex(layout.index()); }
    // The palette the theme carries, or the first layout's palette when it carries none.
    [[nodiscard]] static LayoutPalette of(const AppTheme &theme);
    // Replaces the background family unless keepBackground is set, then the accent when given.
    [[nodiscard]] static LayoutPalette customized(const LayoutPalette &palette, const std::optional<QColor> &accent,
                                                  const QString &background, bool keepBackground);

    [[nodiscard]] bool isDark() const { return brightness == Brightness::dark; }
    [[nodiscard]] QColor wash(double opacity = 0.1) const;
    // Black or white, whichever reads on an accent fill.
    [[nodiscard]] QColor onAccent() const;
    [[nodiscard]] QColor ring() const;
    [[nodiscard]] LayoutPalette copyWith(const Changes &changes) const;
    // Null `other` stands for a theme extension that is not a palette.
    [[nodiscard]] LayoutPalette lerp(const LayoutPalette *other, double t) const;

    bool operator==(const LayoutPalette &other) const = default;
};

// A background family the user can put under any layout's accents.
struct BackgroundFamily {
    QString name;
    QString label;
    QColor bg, surface, surfaceHi, text, muted, line;
    Brightness brightness = Brightness::dark;

    [[nodiscard]] static const std::vector<BackgroundFamily> &all();
    [[nodiscard]] static const BackgroundFamily *find(const QString &name);
};

// Relative luminance in [0, 1] of the colour's sRGB channels.
[[nodiscard]] double relativeLuminance(const QColor &color);
// Black on a fill lighter than half luminance, white otherwise (also at exactly one half).
[[nodiscard]] QColor textOnLuminance(double luminance);
[[nodiscard]] QColor withOpacity(const QColor &color, double opacity);

// The application theme: the values the controls and bars draw with.
struct AppTheme {
    Brightness brightness = Brightness::dark;
    QColor background;
    std::optional<LayoutPalette> extension;
    QColor focusColor;
    QColor hoverColor;
    // Colour scheme; the secondary container is set only for light palettes.
    QColor primary, secondary, surface;
    std::optional<QColor> secondaryContainer, onSecondaryContainer;
    QColor bodyText;
    QColor navBackground;
    bool navFlat = false; // no elevation and no surface tint
    QColor navIndicator;
    QColor railBackground;
    QColor railSelected;
    QColor railIndicator;
    std::optional<int> railIconSize;
    std::optional<QColor> railUnselectedIcon;
    std::optional<int> railMinWidth;
    QColor textFieldFill;
    int textFieldRadius = 12;
    bool tv = false;
    // Controls in TV mode: these are absent outside it, where controls keep their defaults.
    struct TvControls {
        int filledLabelPoints = 18;
        int filledPaddingH = 26;
        int filledPaddingV = 14;
        int filledMinHeight = 52;
        int focusBorder = 3;
        QColor focusBorderColor;
        QColor outlinedBorder; // 1 pixel while not focused
        QColor chipBorder;     // 1 pixel while not focused
    };
    std::optional<TvControls> tvControls;
};

// Kelm is the app's design system; the root builds its theme here on every rebuild.
struct Kelm {
    [[nodiscard]] static AppTheme theme(const std::optional<QColor> &accent, const QString &background, UiLayout layout,
                                        bool isTv);
};

} // namespace brintle
