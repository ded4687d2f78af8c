/*
 * Follows an icon name from the services to what is drawn: a style suffix is cut from the name,
 * and the font is then asked whether it has a glyph for it. The first test checks the cutting with
 * strings alone, while the other two go through the one shared IconFont and need the font
 * installed.
 */
#include "controls/icon_font.h"
#include "services/curated/playground.h"

#include <gtest/gtest.h>

using namespace brintle;

namespace {

TEST(IconFont, StyleSuffixesFallBackToTheBaseName)
{
    EXPECT_EQ(iconBaseName(QStringLiteral("home_outlined")), QStringLiteral("home"));
    EXPECT_EQ(iconBaseName(QStringLiteral("live_tv_rounded")), QStringLiteral("live_tv"));
    EXPECT_EQ(iconBaseName(QStringLiteral("star_sharp")), QStringLiteral("star"));
    // An underscore alone does not make a suffix: "_tv" is part of the name and stays.
    EXPECT_EQ(iconBaseName(QStringLiteral("live_tv")), QStringLiteral("live_tv"));
    // Cutting here would leave an empty name, so a name that is nothing but a suffix is kept
    // whole.
    EXPECT_EQ(iconBaseName(QStringLiteral("_outlined")), QStringLiteral("_outlined"));
}

// Reads the installed icon font.
TEST(IconFont, NamesResolveToGlyphsOfTheFont)
{
    IconFont *font = IconFont::instance();
    // An assertion, so that a machine without the font stops here with the hint instead of failing
    // on each lookup below.
    ASSERT_TRUE(font->hasGlyph(QStringLiteral("home"))) << "the icon font is installed (scripts/install-deps)";
    EXPECT_EQ(font->glyph(QStringLiteral("live_tv")), QStringLiteral("live_tv"));
    EXPECT_EQ(font->glyph(QStringLiteral("home_outlined")), QStringLiteral("home"));
    EXPECT_EQ(font->glyph(QStringLiteral("no_such_icon_anywhere")), QString()) << "not drawn as letters";
    EXPECT_EQ(font->glyph(QString()), QString());
}

// The playground's tiles name their icons in the services; a name the font lacks would draw
// an empty tile.
TEST(IconFont, PlaygroundTileIconsAreGlyphs)
{
    IconFont *font = IconFont::instance();
    for (const PlayTile tile : PlayTile::values())
        EXPECT_FALSE(font->glyph(tile.icon()).isEmpty()) << tile.label().toStdString();
}

} // namespace
