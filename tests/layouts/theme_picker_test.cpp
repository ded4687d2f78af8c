// The theme picker over real settings on a real preferences file: what the swatches, the hue
// slider and the background chips show for what is stored, what each writes, the accent of a
// hue, and the note on the layouts that paint their own backdrop.
#include "layouts/theme_picker.h"

#include "l10n/l10n.h"
#include "platform/json_preferences_store.h"
#include "state/settings_state.h"
#include "support/fake_secure_key_store.h"
#include "theme.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariantMap>

#include <QCoro/QCoroTask>

#include <gtest/gtest.h>

#include <cmath>

using namespace brintle;

// With full value, the lowest channel is 255 * (1 - 0.78) = 56.1, rounded to 56 or 0x38, and the
// highest is 255. That is why 38 and FF recur in the table and the hue moves the channel between
// them.
TEST(AccentFromHue, FullValueAndSaturationPointSevenEightToTheNearestStep)
{
    struct Case {
        double hue;
        QRgb argb;
    };
    // Hue 5 gives green 56.1 + 198.9 * 5 / 60 = 72.7, rounded to 73 or 0x49. Hues outside the
    // range are clamped and not wrapped: 725 would wrap to 5 and give that same colour, but the
    // expected value is the one for 360.
    const Case cases[] = {
        {0, 0xFFFF3838},
        {60, 0xFFFFFF38},
        {120, 0xFF38FF38},
        {180, 0xFF38FFFF},
        {218, 0xFF3881FF},
        {240, 0xFF3838FF},
        {330, 0xFFFF389C},
        // Held inside 0..360; 360 is the same colour as 0.
        {360, 0xFFFF3838},
        {-40, 0xFFFF3838},
        {725, 0xFFFF3838},
        // A step of the slider between two whole channels.
        {5, 0xFFFF4938},
    };
    for (const Case &c : cases) {
        const QColor color = accentFromHue(c.hue);
        EXPECT_EQ(color.rgba(), c.argb) << c.hue << " gives " << std::hex << color.rgba();
        EXPECT_EQ(color.alpha(), 255);
    }
}

namespace {

// Fixture that joins the picker to settings kept in a preferences file in a temporary folder.
// Tests change settings either through the picker or through set(), then read the stored value and
// what the picker shows, so both directions are covered.
class ThemePicker : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Initialisation is a coroutine and is run to its end here, before the picker gets the
        // settings.
        QCoro::waitFor(m_settings.init());
        m_picker.setSettings(&m_settings);
    }
    // The language is shared by the whole program, and some tests switch it. Without the reset,
    // later tests that expect English texts would depend on the order of running.
    void TearDown() override { L10n::use(QStringLiteral("en")); }

    void set(const char *key, const QVariant &value) { m_settings.set(QString::fromLatin1(key), value); }
    // Read as 64 bits because an opaque ARGB value such as 0xFF4C8DFF does not fit in a signed
    // 32-bit integer. Zero stands for the layout's own accent.
    [[nodiscard]] qint64 storedAccent() const { return m_settings.value(QStringLiteral("accentColor")).toLongLong(); }
    [[nodiscard]] QString storedBackground() const { return m_settings.value(QStringLiteral("background")).toString(); }
    // Asks the picker for a new list on each call, so a change of language or layout shows without
    // any refresh in the test.
    [[nodiscard]] QVariantMap swatch(int index) const { return m_picker.swatches().at(index).toMap(); }
    [[nodiscard]] QVariantMap chip(int index) const { return m_picker.chips().at(index).toMap(); }

    // Member order matters: the store's path comes from this folder, the settings need the store,
    // and the picker holds a pointer to the settings. Destruction runs the other way, so nothing
    // outlives what it uses.
    QTemporaryDir m_dir;
    std::shared_ptr<JsonPreferencesStore> m_prefs =
        std::make_shared<JsonPreferencesStore>(m_dir.filePath(QStringLiteral("preferences.json")));
    SettingsState m_settings{m_prefs, std::make_shared<test::FakeSecureKeyStore>()};
    ThemePickerModel m_picker;
};

} // namespace

TEST_F(ThemePicker, NineSwatchesTheLayoutsOwnFirstWithSpokenLabelsAndReadableChecks)
{
    const QVariantList swatches = m_picker.swatches();
    ASSERT_EQ(swatches.size(), 9);
    EXPECT_TRUE(swatch(0).value("own").toBool());
    EXPECT_EQ(swatch(0).value("label"), "The layout's own accent");
    struct Row {
        QRgb argb;
        const char *label;
        Qt::GlobalColor check;
    };
    // The check is black on a light fill and white on a dark one.
    const Row rows[] = {
        {0xFFFF3D71, "Accent color ffff3d71", Qt::white}, {0xFFFF6A3D, "Accent color ffff6a3d", Qt::white},
        {0xFFFFB02E, "Accent color ffffb02e", Qt::black}, {0xFF2FBF8F, "Accent color ff2fbf8f", Qt::white},
        {0xFF14B8A6, "Accent color ff14b8a6", Qt::white}, {0xFF4C8DFF, "Accent color ff4c8dff", Qt::white},
        {0xFF7D6DFF, "Accent color ff7d6dff", Qt::white}, {0xFFD946EF, "Accent color ffd946ef", Qt::white},
    };
    // The rows hold the eight colours alone. Entry 0 is the layout's own accent, so row i is
    // swatch i + 1.
    for (int i = 0; i < 8; ++i) {
        const QVariantMap shown = swatch(i + 1);
        EXPECT_FALSE(shown.value("own").toBool());
        EXPECT_EQ(shown.value("color").value<QColor>().rgba(), rows[i].argb) << i;
        EXPECT_EQ(shown.value("label"), rows[i].label);
        EXPECT_EQ(shown.value("check").value<QColor>(), QColor(rows[i].check)) << rows[i].label;
    }

    // The layout's own label follows the language; the colour labels stay English.
    ASSERT_TRUE(L10n::use(QStringLiteral("es")));
    // Checks that the text changed and not what it says, so rewording the translation does not
    // break the test.
    EXPECT_NE(swatch(0).value("label"), "The layout's own accent");
    EXPECT_EQ(swatch(6).value("label"), "Accent color ff4c8dff");
}

TEST_F(ThemePicker, WhatIsStoredDecidesTheRingTheSliderAndItsColour)
{
    // `ringed` is the index of the marked swatch, or -1 when the stored colour is none of them.
    // `slider` is the colour itself, which may differ from what the hue alone would give.
    struct Case {
        const char *name;
        const char *layout;
        qint64 accent;
        int ringed;
        double hue;
        QColor slider;
    };
    const QColor bentoOwn = LayoutPalette::forLayout(UiLayout::bento).accent;
    const QColor paperOwn = LayoutPalette::forLayout(UiLayout::daylight).accent;
    // With nothing stored, the slider rests at 330 while its colour is the layout's accent. For
    // 0xFF4C8DFF the hue is 240 - 60 * (141 - 76) / (255 - 76), about 218.2, and its colour stays
    // the swatch's own although the slider would make 0xFF3881FF at 218.
    const Case cases[] = {
        {"the layout's own", "bento", 0, 0, 330, bentoOwn},
        {"the own accent follows the layout", "daylight", 0, 0, 330, paperOwn},
        {"a swatch", "bento", 0xFF4C8DFF, 6, 218.2, QColor(0xFF4C8DFF)},
        {"a hue of the slider", "bento", 0xFF3881FF, -1, 218, QColor(0xFF3881FF)},
        // Grey and white have no hue: the slider starts at its beginning.
        {"grey", "bento", 0xFF808080, -1, 0, QColor(0xFF808080)},
        {"white", "bento", 0xFFFFFFFF, -1, 0, QColor(Qt::white)},
    };
    for (const Case &c : cases) {
        set("layout", QString::fromLatin1(c.layout));
        set("accentColor", c.accent);
        EXPECT_EQ(m_picker.accentIndex(), c.ringed) << c.name;
        // The hue is worked out again from channels rounded to whole steps, so it can miss the
        // original by a fraction of a degree.
        EXPECT_NEAR(m_picker.hue(), c.hue, 0.5) << c.name;
        EXPECT_EQ(m_picker.sliderColor(), c.slider) << c.name;
    }
}

TEST_F(ThemePicker, SwatchesAndTheSliderStoreOpaqueColours)
{
    QSignalSpy changed(&m_picker, &ThemePickerModel::changed);
    QSignalSpy lists(&m_picker, &ThemePickerModel::textsChanged);

    m_picker.pickAccent(6);
    EXPECT_EQ(storedAccent(), qint64(0xFF4C8DFF));
    EXPECT_EQ(m_picker.accentIndex(), 6);
    EXPECT_NEAR(m_picker.hue(), 218, 0.5);

    // Zero is a real hue here, red, and is stored as an opaque colour. It must not be confused
    // with the stored value 0, which means no accent of one's own.
    m_picker.moveHue(0);
    EXPECT_EQ(storedAccent(), qint64(0xFFFF3838));
    EXPECT_EQ(m_picker.accentIndex(), -1) << "no swatch is ringed";
    EXPECT_EQ(m_picker.hue(), 0);

    m_picker.moveHue(125);
    EXPECT_EQ(storedAccent(), qint64(accentFromHue(125).rgba()));
    EXPECT_NEAR(m_picker.hue(), 125, 0.5) << "the slider stays where it was let go";

    m_picker.pickAccent(0);
    EXPECT_EQ(storedAccent(), 0);
    EXPECT_EQ(m_picker.accentIndex(), 0);
    EXPECT_EQ(m_picker.hue(), 330);

    // Out of range: nothing.
    m_picker.pickAccent(9);
    // Both ends are tried: nine swatches give the indices 0 to 8, so 9 is the first one past the
    // list.
    m_picker.pickAccent(-1);
    EXPECT_EQ(storedAccent(), 0);
    // Two picks and two slider moves changed something, which makes four. The two picks out of
    // range must add none.
    EXPECT_EQ(changed.count(), 4);
    EXPECT_EQ(lists.count(), 0) << "the swatches stay the same objects, so the focused one keeps the focus";

    // The stored value reaches the theme as the accent.
    EXPECT_EQ(m_settings.accent(), std::nullopt);
    m_picker.pickAccent(3);
    EXPECT_EQ(m_settings.accent(), QColor(0xFFFFB02E));
}

TEST_F(ThemePicker, ChipsPreviewEachBackgroundAndStoreItsKey)
{
    set("layout", QStringLiteral("daylight"));
    const LayoutPalette &own = LayoutPalette::forLayout(UiLayout::daylight);
    const QVariantList chips = m_picker.chips();
    // The layout's own background comes first, then six fixed ones, so row i of the table below is
    // chip i + 1.
    ASSERT_EQ(chips.size(), 7);
    EXPECT_EQ(chip(0).value("key"), "layout");
    EXPECT_EQ(chip(0).value("label"), "Layout");
    EXPECT_EQ(chip(0).value("spoken"), "Layout background");
    EXPECT_EQ(chip(0).value("bg").value<QColor>(), own.bg);
    EXPECT_EQ(chip(0).value("surface").value<QColor>(), own.surface);
    EXPECT_EQ(chip(0).value("text").value<QColor>(), own.text);
    struct Row {
        const char *key;
        const char *label;
        QRgb bg, surface, text;
    };
    const Row rows[] = {
        {"black", "Black", 0xFF000000, 0xFF0B0B0B, 0xFFF2F2F2},
        {"charcoal", "Charcoal", 0xFF121212, 0xFF1C1C1E, 0xFFF2F2F2},
        {"midnight", "Midnight", 0xFF0A0F1F, 0xFF111A33, 0xFFEEF2FB},
        {"forest", "Forest", 0xFF08120D, 0xFF0F1F17, 0xFFEAF5EE},
        {"plum", "Plum", 0xFF140A18, 0xFF21122A, 0xFFF6EEFA},
        {"paper", "Paper", 0xFFF7F5F0, 0xFFFFFFFF, 0xFF1B1B1F},
    };
    // Checks the preview, then picks the chip. What is stored is the key and not the index, and
    // the picker must find its way back from that key to the same chip.
    for (int i = 0; i < 6; ++i) {
        const QVariantMap shown = chip(i + 1);
        EXPECT_EQ(shown.value("key"), rows[i].key);
        EXPECT_EQ(shown.value("label"), rows[i].label);
        EXPECT_EQ(shown.value("spoken"), QString::fromLatin1(rows[i].label) + " background");
        EXPECT_EQ(shown.value("bg").value<QColor>().rgba(), rows[i].bg) << rows[i].key;
        EXPECT_EQ(shown.value("surface").value<QColor>().rgba(), rows[i].surface) << rows[i].key;
        EXPECT_EQ(shown.value("text").value<QColor>().rgba(), rows[i].text) << rows[i].key;

        m_picker.pickBackground(i + 1);
        EXPECT_EQ(storedBackground(), rows[i].key);
        EXPECT_EQ(m_picker.backgroundIndex(), i + 1);
    }
    m_picker.pickBackground(0);
    EXPECT_EQ(storedBackground(), "layout");
    EXPECT_EQ(m_picker.backgroundIndex(), 0);

    // The first chip previews the layout in force.
    QSignalSpy chipsChanged(&m_picker, &ThemePickerModel::chipsChanged);
    set("layout", QStringLiteral("bento"));
    // The spy starts after the picks above, so the single signal belongs to the change of layout.
    EXPECT_EQ(chipsChanged.count(), 1);
    EXPECT_EQ(chip(0).value("bg").value<QColor>(), LayoutPalette::forLayout(UiLayout::bento).bg);
    set("hideAdult", true);
    EXPECT_EQ(chipsChanged.count(), 1) << "another setting leaves the chips alone";
}

TEST_F(ThemePicker, AnUnknownBackgroundSelectsNoChipAndKeepsTheLayoutsOwn)
{
    set("layout", QStringLiteral("bento"));
    set("background", QStringLiteral("sepia"));
    // The unknown key stays in the settings, and the picker answers with no selection instead of
    // falling back to chip 0.
    EXPECT_EQ(m_picker.backgroundIndex(), -1);
    const LayoutPalette &own = LayoutPalette::forLayout(UiLayout::bento);
    // Built from the same stored background that the picker could not match, so the theme's
    // fallback is tested separately from the picker's.
    const AppTheme theme = Kelm::theme(std::nullopt, m_settings.background(), UiLayout::bento, false);
    EXPECT_EQ(theme.extension->bg, own.bg);
    EXPECT_EQ(theme.extension->surface, own.surface);
}

TEST_F(ThemePicker, OnGlassAndMosaicTheChipsStillStoreAndTheNoteSaysOnlyTheAccentChanges)
{
    struct Case {
        const char *layout;
        const char *note;
    };
    // An empty note means that the background choice takes effect in that layout. Glass and mosaic
    // each have their own name in the sentence.
    const Case cases[] = {
        {"glass", "Glass paints its own backdrop, so only the accent changes there."},
        {"mosaic", "Mosaic paints its own backdrop, so only the accent changes there."},
        {"bento", ""},
        {"marquee", ""},
    };
    for (const Case &c : cases) {
        set("layout", QString::fromLatin1(c.layout));
        EXPECT_EQ(m_picker.note(), c.note) << c.layout;
        // Chip 3 is midnight. It is stored even where the layout does not show it, so the choice
        // is there when another layout is picked.
        m_picker.pickBackground(3);
        EXPECT_EQ(storedBackground(), "midnight") << c.layout;
        // Goes back to the layout's own background, so the next round can't find midnight left
        // over from this one.
        m_picker.pickBackground(0);
    }

    // The note names the layout in the language in use.
    set("layout", QStringLiteral("glass"));
    ASSERT_TRUE(L10n::use(QStringLiteral("it")));
    // Checked first, because an empty note would also differ from the English sentence and satisfy
    // the next line.
    EXPECT_FALSE(m_picker.note().isEmpty());
    EXPECT_NE(m_picker.note(), "Glass paints its own backdrop, so only the accent changes there.");
}
