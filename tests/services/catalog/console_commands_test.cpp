/*
 * Checks how slash input finds console commands, and how guide views are parsed and sized.
 * matchCommands treats the first word as a prefix and returns the hits in table order, while
 * exactCommand answers just when one command is left. The guide view tests are independent of the
 * commands.
 */
#include "services/catalog/console_commands.h"
#include "services/guide/guide_view.h"

#include <gtest/gtest.h>

using namespace brintle;

namespace {

QStringList commandsOf(const std::vector<ConsoleCommand> &commands)
{
    QStringList words;
    for (const ConsoleCommand &command : commands)
        words.append(command.command);
    return words;
}

} // namespace

TEST(ConsoleCommands, MatchByFirstWordInTableOrder)
{
    ASSERT_EQ(consoleCommands().size(), 9u);
    // Entry 4 is "/anime" and opens tab 7, so a tab number is not the position in the table. Entry
    // 7, "/list", has no tab, and callers must expect that.
    EXPECT_EQ(consoleCommands()[4].tab, 7);
    EXPECT_EQ(consoleCommands()[7].tab, std::nullopt);
    const struct {
        const char *label;
        const char *input;
        QStringList expected;
    } cases[] = {
        {"slash alone lists all",
         "/",
         {"/live", "/guide", "/movies", "/series", "/anime", "/search", "/settings", "/list", "/recent"}},
        {"prefix in table order", "/s", {"/series", "/search", "/settings"}},
        {"trimmed and lower-cased", "  /LI  ", {"/live", "/list"}},
        {"later words ignored", "/live news tonight", {"/live"}},
        {"tab after the word", "/rec\tfoo", {"/recent"}},
        {"no slash", "live", {}},
        {"slash after text", "go /live", {}},
        {"unknown", "/xyz", {}},
        {"empty", "", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(commandsOf(matchCommands(QString::fromUtf8(c.input))), c.expected) << c.label;
}

TEST(ConsoleCommands, ExactCommandNeedsOneAnswer)
{
    // A prefix is enough when it is unambiguous: "/mov" leads to /movies alone, while "/li" fits
    // /live and /list and gives nothing.
    const struct {
        const char *input;
        const char *expected; // "" for none
    } cases[] = {
        {"/live", "/live"},           {"/li", ""}, {"/se", ""},   {"/mov", "/movies"},
        {"/SEARCH  cats", "/search"}, {"/", ""},   {"/nope", ""}, {"list", ""},
    };
    for (const auto &c : cases) {
        const auto command = exactCommand(QString::fromUtf8(c.input));
        // A missing command becomes a null QString, which compares equal to the empty expected
        // text.
        EXPECT_EQ(command ? command->command : QString(), QString::fromUtf8(c.expected)) << c.input;
    }
}

TEST(GuideView, ParsesNamesExactly)
{
    EXPECT_EQ(parseGuideView(QStringLiteral("theater")), GuideView::theater);
    EXPECT_EQ(parseGuideView(QStringLiteral("off")), GuideView::off);
    // Parsing is case-sensitive, so "Large" is not recognised and falls back to compact, as does
    // an empty name.
    EXPECT_EQ(parseGuideView(QStringLiteral("Large")), GuideView::compact);
    EXPECT_EQ(parseGuideView(QString()), GuideView::compact);
    EXPECT_EQ(toString(GuideView::large), QStringLiteral("GuideView.large"));
    EXPECT_EQ(guideViewName(GuideView::theater), QStringLiteral("theater"));
}

TEST(GuideView, VideoBoxSizes)
{
    // Boxes start out as 16:9. Large at 1000 by 600 would be 500 wide and 281.25 high, but the
    // height is limited to 228, so the width shrinks to match. Theater at 1200 by 800 is limited
    // to 336 high instead of 675 yet keeps its full width, giving up the ratio.
    const struct {
        const char *label;
        GuideView view;
        double width, height;
        double boxHeight, boxWidth;
    } cases[] = {
        {"compact on a wide screen", GuideView::compact, 660, 500, 123.75, 220},
        {"compact on a narrow screen", GuideView::compact, 659, 500, 72, 128},
        {"large limited by the height", GuideView::large, 1000, 600, 228, 228.0 * 16 / 9},
        {"large on a tall wide screen", GuideView::large, 1000, 2000, 281.25, 500},
        {"large capped at 560", GuideView::large, 2000, 2000, 315, 560},
        {"large on a narrow screen", GuideView::large, 400, 2000, 123.75, 220},
        {"large never below 128", GuideView::large, 100, 2000, 72, 128},
        {"theater limited by the height keeps its width", GuideView::theater, 1200, 800, 336, 1200},
        {"theater unlimited", GuideView::theater, 400, 800, 225, 400},
        {"off", GuideView::off, 1200, 800, 0, 0},
    };
    for (const auto &c : cases) {
        const GuideVideoSize size = guideVideoSize(c.view, c.width, c.height);
        // The comparison allows for rounding, which matters for widths such as 228 * 16 / 9 that
        // have no exact double.
        EXPECT_DOUBLE_EQ(size.height, c.boxHeight) << c.label;
        EXPECT_DOUBLE_EQ(size.width, c.boxWidth) << c.label;
    }
}
