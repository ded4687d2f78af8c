/*
 * Turns a layout, an optional accent and a background name into the colours and sizes the
 * interface draws with. Two constant tables hold the raw colours: one row per layout and a short
 * list of background families. Kelm::theme looks up the layout's row, has
 * LayoutPalette::customized lay the family and then the accent over a copy, and derives the
 * translucent, navigation and TV values from the result. The finished palette travels inside the
 * theme as its extension, where LayoutPalette::of reads it back. The tables are built on first use
 * and not changed afterwards, so lookups can hand out references and pointers into them.
 */
#include "theme.h"

#include <QtMath>

#include <array>
#include <cmath>

namespace brintle {

namespace {

// Brightness is stated per table row, not computed from bg, so a changed background colour may
// need a changed D or L.
constexpr auto D = Brightness::dark;
constexpr auto L = Brightness::light;

// Colours are 0xAARRGGBB. fromRgba keeps the alpha byte, which the QColor(QRgb) constructor would
// ignore: 0x14FFFFFF stays white at 20/255, about 8 percent. The values fill LayoutPalette by
// position, so their order must match its fields.
LayoutPalette row(QRgb bg, QRgb surface, QRgb surfaceHi, QRgb accent, QRgb accent2, QRgb text, QRgb muted, QRgb line,
                  Brightness brightness, bool glass = false)
{
    return LayoutPalette{QColor::fromRgba(bg),
                         QColor::fromRgba(surface),
                         QColor::fromRgba(surfaceHi),
                         QColor::fromRgba(accent),
                         QColor::fromRgba(accent2),
                         QColor::fromRgba(text),
                         QColor::fromRgba(muted),
                         QColor::fromRgba(line),
                         brightness,
                         glass};
}

// In UiLayout order; the index is the layout's position.
const std::array<LayoutPalette, UiLayout::count> &palettes()
{
    // Too many rows do not compile, but a missing one does: the array would end in a default
    // palette with invalid colours. A new layout therefore needs its row here, at its own
    // position.
    static const std::array<LayoutPalette, UiLayout::count> table{{
        row(0xFF0B0B12, 0xFF15151F, 0xFF1F1F2E, 0xFFFF3D71, 0xFFFFB02E, 0xFFF2F2F7, 0xFF8C8CA1, 0x14FFFFFF, D),
        row(0xFF090D13, 0xFF0C121A, 0xFF1B2A3A, 0xFFFFB02E, 0xFFFF3D71, 0xFFEAF0F7, 0xFF8EA0B4, 0xFF1D2733, D),
        row(0xFF140C1D, 0xFF1E1430, 0xFF2C1F42, 0xFFFF3D71, 0xFF7D6DFF, 0xFFF4EEFB, 0xFFB3A6C8, 0x1FFFFFFF, D),
        row(0xFF0A1020, 0xFF101A33, 0xFF1A2A52, 0xFF4C8DFF, 0xFFFFD166, 0xFFEEF2FB, 0xFF93A3C8, 0xFF1B2748, D),
        row(0xFF12131A, 0xFF1B1C26, 0xFF262836, 0xFF35D0BA, 0xFFFF5D8F, 0xFFF2F2F7, 0xFF9A9BB2, 0x14FFFFFF, D),
        row(0xFFECEFF3, 0xFFFFFFFF, 0xFFE2E7EE, 0xFF0E9F6E, 0xFF0B7A55, 0xFF111827, 0xFF566070, 0xFFDDE2EA, L),
        row(0xFF05070A, 0xFF0B1116, 0xFF16222B, 0xFFFFB000, 0xFF3DFF8A, 0xFFFFE0A3, 0xFFC99A3C, 0x66FFB000, D),
        row(0xFF1D33F0, 0xFF142BD0, 0xFF0B0F3A, 0xFFF7E733, 0xFFF7E733, 0xFFFFFFFF, 0xFFCBD2FF, 0x61FFFFFF, D),
        row(0xFF0D2F4A, 0xFF16405F, 0xFF225778, 0xFFBFE9FF, 0xFFFFAA78, 0xFFFFFFFF, 0xFFB5D2E6, 0x52FFFFFF, D, true),
        row(0xFF17141F, 0xFF2A2535, 0xFF3A3447, 0xFFFF5A3C, 0xFFFFD23F, 0xFFF6F4F1, 0xFFA8A2B5, 0xFF3A3447, D),
        row(0xFF0F5B30, 0xFF0B3A20, 0xFF14693A, 0xFFFFD400, 0xFFF2F6EE, 0xFFF2F6EE, 0xFFCFE0C8, 0x4DF2F6EE, D),
        row(0xFFF1E8D4, 0xFFFFFAF0, 0xFFE9DCC0, 0xFFA83A20, 0xFF5B6B3A, 0xFF241D14, 0xFF7A6A4E, 0xFFD9CCB0, L),
        row(0xFF070B1D, 0xFF10163A, 0xFF1B2358, 0xFFFF6F61, 0xFF8FA4FF, 0xFFE8ECFF, 0xFF8F9BD6, 0xFF2B3570, D),
        row(0xFFFFF4DC, 0xFFFFFFFF, 0xFFFFE4A3, 0xFF7C5CFF, 0xFFFF5A5F, 0xFF2B2350, 0xFF6D6590, 0x1F2B2350, L),
        row(0xFF110C04, 0xFF1D1507, 0xFF2B2008, 0xFFFFB000, 0xFFC9A24D, 0xFFFFF0CC, 0xFF8F7231, 0xFF3B2F12, D),
        row(0xFF1735D6, 0xFF2A4BFF, 0xFF0F2299, 0xFFFF7A1A, 0xFFFFB266, 0xFFFFF4E0, 0xFFCFD8FF, 0x66FFF4E0, D),
        row(0xFF17161A, 0xFF232228, 0xFF302F37, 0xFF2DD4BF, 0xFF99F0E4, 0xFFF2F1F4, 0xFF9C9AA6, 0xFF3A3942, D),
        row(0xFFF4EEFB, 0xFFFFFFFF, 0xFFE2D6F7, 0xFF7A3CFF, 0xFF5A22D6, 0xFF2A2340, 0xFF6F6296, 0xFFD9CCEF, L),
        row(0xFF0D1114, 0xFF161D21, 0xFF1F2A1A, 0xFFC6FF3A, 0xFFFF4D3D, 0xFFF1F5F2, 0xFF8D9A94, 0xFF232D33, D),
        row(0xFF000000, 0xFF1A1A1A, 0xFF2B2B2B, 0xFFFFE14D, 0xFF4DD2FF, 0xFFFFFFFF, 0xFFD0D0D0, 0xFFFFFFFF, D),
        row(0xFF16110F, 0xFF241B16, 0xFF33261E, 0xFFFF9646, 0xFFFFB070, 0xFFF6EEE6, 0xFFA89684, 0xFF4A3A2E, D),
    }};
    return table;
}

// A family has no accent, accent2 or glass; those stay with the layout it is laid under.
// fromLatin1 would garble a UTF-8 label, so the texts must stay plain ASCII.
BackgroundFamily family(const char *name, const char *label, QRgb bg, QRgb surface, QRgb surfaceHi, QRgb text,
                        QRgb muted, QRgb line, Brightness brightness)
{
    return BackgroundFamily{QString::fromLatin1(name), QString::fromLatin1(label),  QColor::fromRgba(bg),
                            QColor::fromRgba(surface), QColor::fromRgba(surfaceHi), QColor::fromRgba(text),
                            QColor::fromRgba(muted),   QColor::fromRgba(line),      brightness};
}

// Undoes the sRGB curve for one channel in 0 to 1, giving linear light: 0.5 becomes ((0.5 + 0.055)
// / 1.055) ^ 2.4, about 0.214.
double linearChannel(double c)
{
    // Both formulas give about 0.00304 at the threshold, so there is no visible step between them.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// t is not limited, so the clamp keeps an overshoot within a channel's range: from 20 to 220, t =
// 0.25 gives 70, while t = 1.2 gives 260, held at 255.
int lerpChannel(int a, int b, double t)
{
    return qBound(0, qRound(a + (b - a) * t), 255);
}

// Blends the stored sRGB values without going through linear light, alpha as a channel of its own,
// so a translucent line fades in opacity and colour together.
QColor lerpColor(const QColor &a, const QColor &b, double t)
{
    return {lerpChannel(a.red(), b.red(), t), lerpChannel(a.green(), b.green(), t), lerpChannel(a.blue(), b.blue(), t),
            lerpChannel(a.alpha(), b.alpha(), t)};
}

} // namespace

// Clamps at both ends, so a position outside the table still yields a palette: -1 gives the first
// row.
const LayoutPalette &LayoutPalette::forIndex(int index)
{
    const auto &table = palettes();
    // Must come before the cast below, which would turn a negative position into a huge index.
    if (index < 0)
        return table.front();
    return table[static_cast<std::size_t>(qMin(index, UiLayout::count - 1))];
}

LayoutPalette LayoutPalette::of(const AppTheme &theme)
{
    return theme.extension ? *theme.extension : forIndex(0);
}

// Works on a copy, since the palette passed in can be a row of the shared table.
LayoutPalette LayoutPalette::customized(const LayoutPalette &palette, const std::optional<QColor> &accent,
                                        const QString &background, bool keepBackground)
{
    LayoutPalette result = palette;
    if (!keepBackground) {
        if (const BackgroundFamily *f = BackgroundFamily::find(background)) {
            // Text, muted, line and brightness change together with the backgrounds, so the text
            // stays readable: Paper under a dark layout brings its own near-black text and makes
            // the palette light. An empty accent means keep.
            result = result.copyWith({.bg = f->bg,
                                      .surface = f->surface,
                                      .surfaceHi = f->surfaceHi,
                                      .accent = std::nullopt,
                                      .text = f->text,
                                      .muted = f->muted,
                                      .line = f->line,
                                      .brightness = f->brightness});
        }
    }
    // Applies even when the background is kept; accent2 stays the layout's own.
    if (accent)
        result.accent = *accent;
    return result;
}

QColor LayoutPalette::wash(double opacity) const
{
    return withOpacity(text, opacity);
}

// For example, the accent 0xFFFFB000 has a luminance of about 0.52 and gets black, while
// 0xFFFF3D71, at about 0.26, gets white.
QColor LayoutPalette::onAccent() const
{
    return textOnLuminance(relativeLuminance(accent));
}

// White would vanish on a light palette's pale surfaces, so the dark text colour serves there.
QColor LayoutPalette::ring() const
{
    return isDark() ? QColor(Qt::white) : text;
}

// An empty optional keeps the current value. Starting from a full copy carries over the fields
// that Changes cannot name.
LayoutPalette LayoutPalette::copyWith(const Changes &changes) const
{
    LayoutPalette result = *this;
    result.bg = changes.bg.value_or(bg);
    result.surface = changes.surface.value_or(surface);
    result.surfaceHi = changes.surfaceHi.value_or(surfaceHi);
    result.accent = changes.accent.value_or(accent);
    result.text = changes.text.value_or(text);
    result.muted = changes.muted.value_or(muted);
    result.line = changes.line.value_or(line);
    result.brightness = changes.brightness.value_or(brightness);
    return result;
}

LayoutPalette LayoutPalette::lerp(const LayoutPalette *other, double t) const
{
    if (!other)
        return *this;
    // Brightness and glass cannot be blended, so they switch at the halfway point: t = 0.49 keeps
    // this palette's, t = 0.5 takes the other's. A new colour field needs its own line below, or
    // it would jump in the same way.
    LayoutPalette result = t < 0.5 ? *this : *other;
    result.bg = lerpColor(bg, other->bg, t);
    result.surface = lerpColor(surface, other->surface, t);
    result.surfaceHi = lerpColor(surfaceHi, other->surfaceHi, t);
    result.accent = lerpColor(accent, other->accent, t);
    result.accent2 = lerpColor(accent2, other->accent2, t);
    result.text = lerpColor(text, other->text, t);
    result.muted = lerpColor(muted, other->muted, t);
    result.line = lerpColor(line, other->line, t);
    return result;
}

// The name is the key find compares, so renaming one makes the old name unknown; a label can
// change freely.
const std::vector<BackgroundFamily> &BackgroundFamily::all()
{
    static const std::vector<BackgroundFamily> families{
        family("black", "Black", 0xFF000000, 0xFF0B0B0B, 0xFF181818, 0xFFF2F2F2, 0xFF8A8A8A, 0x1FFFFFFF, D),
        family("charcoal", "Charcoal", 0xFF121212, 0xFF1C1C1E, 0xFF2A2A2D, 0xFFF2F2F2, 0xFF9A9AA0, 0x1FFFFFFF, D),
        family("midnight", "Midnight", 0xFF0A0F1F, 0xFF111A33, 0xFF1B2850, 0xFFEEF2FB, 0xFF93A3C8, 0x1FFFFFFF, D),
        family("forest", "Forest", 0xFF08120D, 0xFF0F1F17, 0xFF18362A, 0xFFEAF5EE, 0xFF8DAA9A, 0x1FFFFFFF, D),
        family("plum", "Plum", 0xFF140A18, 0xFF21122A, 0xFF341C42, 0xFFF6EEFA, 0xFFB6A3C4, 0x1FFFFFFF, D),
        family("paper", "Paper", 0xFFF7F5F0, 0xFFFFFFFF, 0xFFECE8DF, 0xFF1B1B1F, 0xFF6B6B76, 0x1A000000, L),
    };
    return families;
}

// Exact, case-sensitive match: "midnight" is found, "Midnight" is not. Null is a normal answer, on
// which customized leaves the layout's own background in place.
const BackgroundFamily *BackgroundFamily::find(const QString &name)
{
    for (const BackgroundFamily &f : all()) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

// The weights add up to 1, so white gives 1 and black 0. Alpha is ignored: a translucent colour
// counts as if it were opaque.
double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linearChannel(rgb.redF()) + 0.7152 * linearChannel(rgb.greenF())
        + 0.0722 * linearChannel(rgb.blueF());
}

QColor textOnLuminance(double luminance)
{
    // The limit is in linear light, so a middle grey of 128 per channel, about 0.22, still gets
    // white.
    return luminance > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
}

// Replaces the alpha and does not multiply it, so any earlier transparency is lost. An opacity of
// 0.28 gives 71; values outside 0 to 1 are held at the ends.
QColor withOpacity(const QColor &color, double opacity)
{
    QColor result = color;
    result.setAlpha(qBound(0, qRound(opacity * 255), 255));
    return result;
}

AppTheme Kelm::theme(const std::optional<QColor> &accent, const QString &background, UiLayout layout, bool isTv)
{
    // These two layouts are drawn around their own backgrounds; only their accent may change.
    const bool keepBackground = layout == UiLayout::glass || layout == UiLayout::mosaic;
    // The palette must be final here: the fields below are copied or derived from it, so a later
    // change would not reach them.
    const LayoutPalette p =
        LayoutPalette::customized(LayoutPalette::forLayout(layout), accent, background, keepBackground);
    AppTheme t;
    t.brightness = p.brightness;
    t.background = p.bg;
    t.extension = p;
    t.focusColor = withOpacity(p.accent, 0.28);
    t.hoverColor = withOpacity(p.accent, 0.10);
    t.primary = p.accent;
    t.secondary = p.accent2;
    t.surface = p.surface;
    // Tests the customised palette, so a dark layout under Paper counts as light and takes Paper's
    // surfaceHi and text.
    if (!p.isDark()) {
        t.secondaryContainer = p.surfaceHi;
        t.onSecondaryContainer = p.text;
    }
    t.bodyText = p.text;
    // A glass layout's bar lets the background through: 0.12 of the text colour is an alpha of 31.
    t.navBackground = p.glass ? withOpacity(p.text, 0.12) : p.surface;
    t.navFlat = p.glass;
    t.navIndicator = withOpacity(p.accent, 0.25);
    t.railBackground = isTv ? QColor(Qt::transparent) : p.surface;
    t.railSelected = p.accent;
    t.railIndicator = withOpacity(p.accent, 0.25);
    t.textFieldFill = p.surfaceHi;
    t.textFieldRadius = 12;
    t.tv = isTv;
    // Only the colours that depend on the palette are set for the controls; their sizes come from
    // the defaults in TvControls.
    if (isTv) {
        t.railIconSize = 30;
        t.railUnselectedIcon = withOpacity(p.text, 0.80);
        t.railMinWidth = 96;
        AppTheme::TvControls controls;
        controls.focusBorderColor = p.ring();
        controls.outlinedBorder = withOpacity(p.text, 0.38);
        controls.chipBorder = withOpacity(p.text, 0.24);
        t.tvControls = controls;
    }
    return t;
}

} // namespace brintle
