/*
 * Pins down the colours a layout ends up with, from the palette looked up for it, through the
 * theme Kelm builds, to the animated copy that ActiveTheme shows. Kelm::theme combines an optional
 * user accent, a background name, a layout and the TV flag; LayoutPalette::of reads the palette
 * back out, so the tests can compare it with a known one. The expected layout colours are restated
 * in a table here rather than taken from the code under test. ActiveTheme is a single shared
 * instance, so its test sets its own starting point and restores the animation time.
 */
#include "active_theme.h"
#include "theme.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

using namespace brintle;

// GoogleTest finds PrintTo through the namespace of the argument's type, so this one is global
// like QColor and the next two sit in brintle. The ARGB form also shows colours that differ only
// in alpha.
void PrintTo(const QColor &c, std::ostream *os)
{
    *os << c.name(QColor::HexArgb).toStdString();
}

namespace brintle {
void PrintTo(Brightness b, std::ostream *os)
{
    *os << (b == Brightness::dark ? "dark" : "light");
}

// Prints the colours in a fixed order, background first and divider last, so two unequal palettes
// can be compared position by position.
void PrintTo(const LayoutPalette &p, std::ostream *os)
{
    for (const QColor &c : {p.bg, p.surface, p.surfaceHi, p.accent, p.accent2, p.text, p.muted, p.line})
        *os << c.name(QColor::HexArgb).toStdString() << ' ';
    *os << (p.isDark() ? "dark" : "light") << (p.glass ? " glass" : "");
}
} // namespace brintle

namespace {

// fromRgba keeps the alpha byte. Building a QColor straight from the number would make it opaque,
// and a divider such as 0x14FFFFFF would no longer match.
QColor argb(QRgb v)
{
    return QColor::fromRgba(v);
}

// A few fields of each layout's row, enough to catch a row that moved or was mistyped.
struct PaletteRow {
    UiLayout::Value layout;
    QRgb bg;
    QRgb accent;
    QRgb accent2;
    // The one colour here that may be translucent: alpha 0x14 is 20 of 255, about 8 %.
    QRgb line;
    Brightness brightness;
    bool glass;
};

// Colours are 0xAARRGGBB. Rows are looked up by their layout, so their order is free, but each
// layout must appear once: the size check counts rows, not distinct layouts.
const PaletteRow kRows[] = {
    {UiLayout::marquee, 0xFF0B0B12, 0xFFFF3D71, 0xFFFFB02E, 0x14FFFFFF, Brightness::dark, false},
    {UiLayout::control, 0xFF090D13, 0xFFFFB02E, 0xFFFF3D71, 0xFF1D2733, Brightness::dark, false},
    {UiLayout::spotlight, 0xFF140C1D, 0xFFFF3D71, 0xFF7D6DFF, 0x1FFFFFFF, Brightness::dark, false},
    {UiLayout::prime, 0xFF0A1020, 0xFF4C8DFF, 0xFFFFD166, 0xFF1B2748, Brightness::dark, false},
    {UiLayout::hub, 0xFF12131A, 0xFF35D0BA, 0xFFFF5D8F, 0x14FFFFFF, Brightness::dark, false},
    {UiLayout::daylight, 0xFFECEFF3, 0xFF0E9F6E, 0xFF0B7A55, 0xFFDDE2EA, Brightness::light, false},
    {UiLayout::cable, 0xFF05070A, 0xFFFFB000, 0xFF3DFF8A, 0x66FFB000, Brightness::dark, false},
    {UiLayout::indexList, 0xFF1D33F0, 0xFFF7E733, 0xFFF7E733, 0x61FFFFFF, Brightness::dark, false},
    {UiLayout::glass, 0xFF0D2F4A, 0xFFBFE9FF, 0xFFFFAA78, 0x52FFFFFF, Brightness::dark, true},
    {UiLayout::bento, 0xFF17141F, 0xFFFF5A3C, 0xFFFFD23F, 0xFF3A3447, Brightness::dark, false},
    {UiLayout::mosaic, 0xFF0F5B30, 0xFFFFD400, 0xFFF2F6EE, 0x4DF2F6EE, Brightness::dark, false},
    {UiLayout::tonight, 0xFFF1E8D4, 0xFFA83A20, 0xFF5B6B3A, 0xFFD9CCB0, Brightness::light, false},
    {UiLayout::globe, 0xFF070B1D, 0xFFFF6F61, 0xFF8FA4FF, 0xFF2B3570, Brightness::dark, false},
    {UiLayout::playground, 0xFFFFF4DC, 0xFF7C5CFF, 0xFFFF5A5F, 0x1F2B2350, Brightness::light, false},
    {UiLayout::console, 0xFF110C04, 0xFFFFB000, 0xFFC9A24D, 0xFF3B2F12, Brightness::dark, false},
    {UiLayout::deck, 0xFF1735D6, 0xFFFF7A1A, 0xFFFFB266, 0x66FFF4E0, Brightness::dark, false},
    {UiLayout::lounge, 0xFF17161A, 0xFF2DD4BF, 0xFF99F0E4, 0xFF3A3942, Brightness::dark, false},
    {UiLayout::madlib, 0xFFF4EEFB, 0xFF7A3CFF, 0xFF5A22D6, 0xFFD9CCEF, Brightness::light, false},
    {UiLayout::matchday, 0xFF0D1114, 0xFFC6FF3A, 0xFFFF4D3D, 0xFF232D33, Brightness::dark, false},
    {UiLayout::easy, 0xFF000000, 0xFFFFE14D, 0xFF4DD2FF, 0xFFFFFFFF, Brightness::dark, false},
    {UiLayout::wall, 0xFF16110F, 0xFFFF9646, 0xFFFFB070, 0xFF4A3A2E, Brightness::dark, false},
};

TEST(LayoutPalette, EveryLayoutHasItsOwnRow)
{
    // A layout added without a row here stops the build instead of going untested.
    static_assert(std::size(kRows) == UiLayout::count);
    for (const PaletteRow &row : kRows) {
        const UiLayout layout(row.layout);
        SCOPED_TRACE(layout.name().toStdString());
        const LayoutPalette &p = LayoutPalette::forLayout(layout);
        EXPECT_EQ(p.bg, argb(row.bg));
        EXPECT_EQ(p.accent, argb(row.accent));
        EXPECT_EQ(p.accent2, argb(row.accent2));
        EXPECT_EQ(p.line, argb(row.line));
        EXPECT_EQ(p.brightness, row.brightness);
        EXPECT_EQ(p.glass, row.glass);
        // Only dividers are translucent; a see-through background would show the window behind.
        for (const QColor &c : {p.bg, p.surface, p.surfaceHi, p.accent, p.accent2, p.text, p.muted})
            EXPECT_EQ(c.alpha(), 255);
    }
}

// With 21 layouts the valid indexes are 0 to 20, so 21 is the first one past the end. Too large an
// index gives the last layout and a negative one the first.
TEST(LayoutPalette, IndexOutsideTheTable)
{
    EXPECT_EQ(LayoutPalette::forIndex(21), LayoutPalette::forLayout(UiLayout::wall));
    EXPECT_EQ(LayoutPalette::forIndex(500), LayoutPalette::forLayout(UiLayout::wall));
    EXPECT_EQ(LayoutPalette::forIndex(-1), LayoutPalette::forLayout(UiLayout::marquee));
}

// Every layout under every background: the family replaces the background colours, the
// layout keeps its accents, and glass and mosaic never lose their own background.
TEST(KelmTheme, EveryLayoutUnderEveryBackground)
{
    // Also makes sure that the inner loop below really runs; an empty family list would otherwise
    // pass unnoticed.
    ASSERT_EQ(BackgroundFamily::all().size(), 6U);
    for (const UiLayout layout : UiLayout::values()) {
        const LayoutPalette &own = LayoutPalette::forLayout(layout);
        // These two layouts ignore the chosen background, so their whole palette is expected back
        // unchanged.
        const bool keeps = layout == UiLayout::glass || layout == UiLayout::mosaic;
        for (const BackgroundFamily &f : BackgroundFamily::all()) {
            SCOPED_TRACE((layout.name() + QLatin1Char('/') + f.name).toStdString());
            const AppTheme theme = Kelm::theme(std::nullopt, f.name, layout, false);
            const LayoutPalette p = LayoutPalette::of(theme);
            // Filled by position, so the values must follow the order of LayoutPalette's fields.
            // The family supplies background, surfaces, text, divider and brightness; the layout
            // supplies both accents and the glass flag.
            const LayoutPalette expected =
                keeps ? own : LayoutPalette{f.bg,   f.surface, f.surfaceHi, own.accent,   own.accent2,
                                            f.text, f.muted,   f.line,      f.brightness, own.glass};
            EXPECT_EQ(p, expected);
            EXPECT_EQ(theme.background, p.bg);
            EXPECT_EQ(theme.brightness, p.brightness);
            EXPECT_EQ(theme.primary, own.accent);
            EXPECT_EQ(theme.secondary, own.accent2);
            // Only light palettes set a secondary container; on dark ones the optional stays
            // empty.
            EXPECT_EQ(theme.secondaryContainer.has_value(), !p.isDark());
        }
        SCOPED_TRACE(layout.name().toStdString());
        // The name "layout" asks for the layout's own background, and an unknown name ends up
        // there too, which is why the capitalised "Paper" gives the same result.
        EXPECT_EQ(LayoutPalette::of(Kelm::theme(std::nullopt, QStringLiteral("layout"), layout, false)), own);
        EXPECT_EQ(LayoutPalette::of(Kelm::theme(std::nullopt, QStringLiteral("Paper"), layout, false)), own)
            << "family names are matched exactly";
    }
}

TEST(KelmTheme, UserChoices)
{
    const QColor green = argb(0xFF00FF00);
    const LayoutPalette &glass = LayoutPalette::forLayout(UiLayout::glass);
    const LayoutPalette &marquee = LayoutPalette::forLayout(UiLayout::marquee);
    // The result of find is dereferenced directly, so this test needs a family called "paper".
    const BackgroundFamily &paper = *BackgroundFamily::find(QStringLiteral("paper"));

    const AppTheme daylight = Kelm::theme(std::nullopt, QStringLiteral("layout"), UiLayout::daylight, false);
    EXPECT_EQ(daylight.brightness, Brightness::light);
    EXPECT_EQ(LayoutPalette::of(daylight), LayoutPalette::forLayout(UiLayout::daylight));

    // Paper is a light family, yet glass keeps its own dark palette under it.
    const LayoutPalette glassPaper = LayoutPalette::of(Kelm::theme(std::nullopt, paper.name, UiLayout::glass, false));
    EXPECT_EQ(glassPaper, glass);
    EXPECT_TRUE(glassPaper.isDark());
    EXPECT_TRUE(glassPaper.glass);

    // The user's accent still applies where the background choice does not, and it replaces only
    // the first accent.
    const LayoutPalette glassGreen = LayoutPalette::of(Kelm::theme(green, paper.name, UiLayout::glass, false));
    EXPECT_EQ(glassGreen, glass.copyWith({.accent = green}));

    const AppTheme marqueePaper = Kelm::theme(std::nullopt, paper.name, UiLayout::marquee, false);
    const LayoutPalette mp = LayoutPalette::of(marqueePaper);
    EXPECT_EQ(marqueePaper.brightness, Brightness::light);
    EXPECT_EQ(mp.bg, paper.bg);
    EXPECT_EQ(mp.text, paper.text);
    EXPECT_EQ(mp.accent, marquee.accent);
    EXPECT_EQ(mp.accent2, marquee.accent2);
    // Both are marquee's accent, 0xFF3D71, made translucent: alpha 71 of 255 is about 28 % for
    // focus, and 26 about 10 % for hover.
    EXPECT_EQ(marqueePaper.focusColor, QColor::fromRgba(qRgba(0xFF, 0x3D, 0x71, 71)));
    EXPECT_EQ(marqueePaper.hoverColor, QColor::fromRgba(qRgba(0xFF, 0x3D, 0x71, 26)));
    EXPECT_EQ(marqueePaper.onSecondaryContainer, paper.text);
}

// The desktop and TV themes use the same layout and background, so what differs between them comes
// from the last argument alone.
TEST(KelmTheme, TvModeAndGlassBars)
{
    const AppTheme desk = Kelm::theme(std::nullopt, QStringLiteral("layout"), UiLayout::daylight, false);
    EXPECT_FALSE(desk.tvControls.has_value());
    EXPECT_FALSE(desk.railMinWidth.has_value());
    EXPECT_EQ(desk.railBackground, desk.surface);
    EXPECT_EQ(desk.navBackground, desk.surface);

    const AppTheme tv = Kelm::theme(std::nullopt, QStringLiteral("layout"), UiLayout::daylight, true);
    // An assertion rather than an expectation, because the optional is dereferenced further down.
    ASSERT_TRUE(tv.tvControls.has_value());
    EXPECT_EQ(tv.railBackground.alpha(), 0);
    EXPECT_EQ(tv.railMinWidth, 96);
    EXPECT_EQ(tv.railIconSize, 30);
    // A light palette rings focus in its own text colour: white would vanish on it.
    EXPECT_EQ(tv.tvControls->focusBorderColor, argb(0xFF111827));
    // The same text colour at alpha 0x61, 97 of 255 or about 38 %.
    EXPECT_EQ(tv.tvControls->outlinedBorder, argb(0x61111827));

    const AppTheme glass = Kelm::theme(std::nullopt, QStringLiteral("layout"), UiLayout::glass, false);
    EXPECT_TRUE(glass.navFlat);
    // White at alpha 0x1F, 31 of 255 or about 12 %, so the bar lets the background through.
    EXPECT_EQ(glass.navBackground, argb(0x1FFFFFFF));
}

TEST(LayoutPalette, OnAccentAndRing)
{
    struct Case {
        const char *label;
        QRgb accent;
        QColor onAccent;
    };
    // The grey sits close to the limit: 0xBA is 186 of 255, about 0.73 as stored, but only about
    // 0.49 as linear luminance, so it gets white text. Averaging the stored channels would wrongly
    // choose black.
    const Case cases[] = {
        {"glass ice blue", 0xFFBFE9FF, Qt::black}, {"marquee pink", 0xFFFF3D71, Qt::white},
        {"matchday lime", 0xFFC6FF3A, Qt::black},  {"daylight green", 0xFF0E9F6E, Qt::white},
        {"pure white", 0xFFFFFFFF, Qt::black},     {"mid grey just dark", 0xFFBABABA, Qt::white},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Any palette would do as the base, since only the replaced accent decides the result.
        EXPECT_EQ(LayoutPalette::forIndex(0).copyWith({.accent = argb(c.accent)}).onAccent(), c.onAccent);
    }
    // Exactly half is still dark enough for white text.
    EXPECT_EQ(textOnLuminance(0.5), QColor(Qt::white));
    // The very next double above 0.5 gives black, so the limit has no tolerance around it.
    EXPECT_EQ(textOnLuminance(std::nextafter(0.5, 1.0)), QColor(Qt::black));
    // A light palette such as tonight gets a dark ring, a dark one such as cable a white ring.
    EXPECT_EQ(LayoutPalette::forLayout(UiLayout::tonight).ring(), argb(0xFF241D14));
    EXPECT_EQ(LayoutPalette::forLayout(UiLayout::cable).ring(), QColor(Qt::white));
    // Without an argument the wash has alpha 0x1A, 26 of 255 or about 10 %. An opacity of 0.5 is
    // 127.5, rounded up to 128, which is 0x80.
    EXPECT_EQ(LayoutPalette::forLayout(UiLayout::marquee).wash(), argb(0x1AF2F2F7));
    EXPECT_EQ(LayoutPalette::forLayout(UiLayout::marquee).wash(0.5), argb(0x80F2F2F7));
}

TEST(LayoutPalette, CopyWithKeepsTheLayoutsOwnFields)
{
    const LayoutPalette &glass = LayoutPalette::forLayout(UiLayout::glass);
    const LayoutPalette changed = glass.copyWith({.bg = argb(0xFF010203), .brightness = Brightness::light});
    EXPECT_EQ(changed.bg, argb(0xFF010203));
    EXPECT_EQ(changed.brightness, Brightness::light);
    EXPECT_EQ(changed.accent2, glass.accent2);
    EXPECT_TRUE(changed.glass);
    // Putting the two changed fields back gives an equal palette, which shows that copyWith
    // touched nothing else.
    EXPECT_EQ(changed.copyWith({.bg = glass.bg, .brightness = Brightness::dark}), glass);
}

// Colours blend gradually, while brightness and the glass flag can't be mixed and switch at
// exactly 0.5, as the pairs at 0.49 and 0.5 show.
TEST(LayoutPalette, Lerp)
{
    const LayoutPalette &dark = LayoutPalette::forLayout(UiLayout::easy);      // 0xFF000000, not glass
    const LayoutPalette &other = LayoutPalette::forLayout(UiLayout::daylight); // light
    const LayoutPalette &glass = LayoutPalette::forLayout(UiLayout::glass);

    EXPECT_EQ(dark.lerp(nullptr, 0.7), dark) << "another kind of extension leaves the palette alone";
    EXPECT_EQ(dark.lerp(&other, 0.0), dark);
    EXPECT_EQ(dark.lerp(&other, 1.0), other);
    EXPECT_EQ(dark.lerp(&other, 0.49).brightness, Brightness::dark);
    EXPECT_EQ(dark.lerp(&other, 0.5).brightness, Brightness::light);
    EXPECT_FALSE(dark.lerp(&glass, 0.49).glass);
    EXPECT_TRUE(dark.lerp(&glass, 0.5).glass);
    // Halfway from black to 0xFFECEFF3, with the line's alpha moving too.
    const LayoutPalette half = dark.lerp(&other, 0.5);
    // Each channel is halved and rounded up: 236 gives 118 (0x76), 239 gives 120 (0x78) and 243
    // gives 122 (0x7A).
    EXPECT_EQ(half.bg, argb(0xFF76787A));
    // The first divider is opaque (255) and marquee's has alpha 20. The added 1 rounds 137.5 up to
    // 138.
    EXPECT_EQ(dark.lerp(&LayoutPalette::forLayout(UiLayout::marquee), 0.5).line.alpha(), (255 + 0x14 + 1) / 2);
}

TEST(LayoutPalette, OfAThemeWithoutPalette)
{
    AppTheme theme = Kelm::theme(std::nullopt, QStringLiteral("black"), UiLayout::daylight, true);
    // The palette travels in the theme's extension. Without it the answer is marquee, whatever
    // layout the theme was built for.
    theme.extension.reset();
    EXPECT_EQ(LayoutPalette::of(theme), LayoutPalette::forLayout(UiLayout::marquee));
}

TEST(ActiveTheme, ChangesAnimateToTheNewPalette)
{
    ActiveTheme *theme = ActiveTheme::instance();
    // With no animation time the first theme applies at once, so the test starts from a known
    // black whatever an earlier test left behind.
    theme->setAnimationDuration(0);
    theme->apply(Kelm::theme(std::nullopt, QStringLiteral("layout"), UiLayout::easy, false));
    ASSERT_EQ(theme->bg(), argb(0xFF000000));

    theme->setAnimationDuration(120);
    // Connected after the starting theme is in place, so it counts only changes from the animated
    // switch.
    QSignalSpy changed(theme, &ActiveTheme::changed);
    theme->apply(Kelm::theme(std::nullopt, QStringLiteral("layout"), UiLayout::daylight, false));
    EXPECT_TRUE(theme->dark()) << "the old palette stays until the animation moves";
    // Waits for the exact final colour; the event loop runs meanwhile, which lets the animation
    // advance.
    EXPECT_TRUE(QTest::qWaitFor([&] { return theme->bg() == argb(0xFFECEFF3); }, 2000));
    EXPECT_FALSE(theme->dark());
    EXPECT_GT(changed.count(), 2) << "in-between frames were drawn";

    // The instance outlives this test, so the normal duration has to be put back.
    theme->setAnimationDuration(ActiveTheme::kAnimationMs);
}

} // namespace
