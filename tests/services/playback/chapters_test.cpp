#include "services/playback/chapters.h"
#include "services/playback/skip_memory.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace brintle;
using namespace std::chrono_literals;

namespace {

Micros at(double seconds)
{
    return Micros(static_cast<std::int64_t>(seconds * 1e6));
}

} // namespace

TEST(ParseChaptersTest, ReadsSortsAndNamesChapters)
{
    const QList<Chapter> chapters = parseChapters(
        R"([{"time":95.5},{"time":0,"title":"  Opening "},{"time":-1,"title":"Before"},{"time":12,"title":3},"x",{"title":"no time"}])");
    ASSERT_EQ(chapters.size(), 3);
    EXPECT_EQ(chapters[0].title, "Opening");
    EXPECT_EQ(chapters[0].start, 0ms);
    // Blank titles are numbered by how many were accepted before them, in list order.
    EXPECT_EQ(chapters[1].title, "3");
    EXPECT_EQ(chapters[1].start, 12000ms);
    EXPECT_EQ(chapters[2].title, "Chapter 1");
    EXPECT_EQ(chapters[2].start, 95500ms);
}

TEST(ParseChaptersTest, AnythingUnreadableGivesNoChapters)
{
    const struct {
        const char *label;
        const char *text;
    } cases[] = {
        {"empty text", ""},
        {"blanks", "  \n "},
        {"empty array", "[]"},
        {"object", R"({"time":1})"},
        {"broken", R"([{"time":1},)"},
        {"time as text fails the whole list", R"([{"time":1,"title":"a"},{"time":"2"}])"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(parseChapters(QString::fromUtf8(c.text)).isEmpty()) << c.label;
}

TEST(SkipHintTest, IntroAndCreditsOffersFollowTheChapterTitles)
{
    const QList<Chapter> chapters = {{"Intro", 0ms}, {"Part one", 90000ms}, {"End Credits", 2460000ms}};
    const Micros length = at(43 * 60);
    const struct {
        const char *label;
        double position;
        std::optional<SkipKind> kind;
        double target;
    } cases[] = {
        {"inside the intro", 10, SkipKind::intro, 90},
        {"2 s or less left", 88.5, std::nullopt, 0},
        {"exactly 2 s left", 88, std::nullopt, 0},
        {"plain chapter", 100, std::nullopt, 0},
        {"credits run to the end", 41 * 60 + 30, SkipKind::credits, 43 * 60},
    };
    for (const auto &c : cases) {
        const auto hint = skipHintAt(chapters, at(c.position), length);
        ASSERT_EQ(hint.has_value(), c.kind.has_value()) << c.label;
        if (hint) {
            EXPECT_EQ(hint->kind, *c.kind) << c.label;
            EXPECT_EQ(hint->target, at(c.target)) << c.label;
        }
    }
    EXPECT_FALSE(skipHintAt({{"Intro", 5000ms}}, at(1), length)) << "before every chapter";
    EXPECT_FALSE(skipHintAt({}, at(1), length));
}

TEST(SkipHintTest, TitlesMatchWholeWordsOnly)
{
    const Micros length = at(600);
    EXPECT_EQ(skipHintAt({{"Theme Park", 0ms}}, at(1), length)->kind, SkipKind::intro);
    EXPECT_FALSE(skipHintAt({{"Prologues", 0ms}}, at(1), length));
    EXPECT_EQ(skipHintAt({{"Opening credits", 0ms}}, at(1), length)->kind, SkipKind::credits) << "both: credits wins";
}

TEST(IntroMemoryTest, LearnsOnlyPlausibleIntroJumps)
{
    const Micros episode = at(42 * 60);
    EXPECT_EQ(learnIntro(at(60), at(150), episode), (IntroWindow{at(60), at(150)}));
    EXPECT_FALSE(learnIntro(at(60), at(100), episode)) << "40 s is too short";
    EXPECT_FALSE(learnIntro(at(490), at(560), episode)) << "starts after 8 minutes";
    EXPECT_FALSE(learnIntro(at(60), at(301), episode)) << "over 240 s";
    EXPECT_FALSE(learnIntro(at(60), at(150), at(14 * 60))) << "title under 15 minutes";
}

TEST(IntroMemoryTest, OffersTheRememberedWindow)
{
    const IntroWindow window{at(60), at(150)};
    const Micros episode = at(42 * 60);
    EXPECT_FALSE(introHintFromMemory(window, at(49.9), episode));
    EXPECT_EQ(introHintFromMemory(window, at(50), episode)->target, at(150));
    EXPECT_TRUE(introHintFromMemory(window, at(146.9), episode));
    EXPECT_FALSE(introHintFromMemory(window, at(147), episode));
    EXPECT_TRUE(introHintFromMemory(IntroWindow{at(15), at(100)}, at(0), episode)) << "early intro offered from 0";
    EXPECT_TRUE(introHintFromMemory(window, at(60), Micros(0))) << "unknown duration";
    EXPECT_FALSE(introHintFromMemory(window, at(60), at(140))) << "window beyond the title";
}

TEST(IntroMemoryTest, JsonKeepsWholeMilliseconds)
{
    const IntroWindow read = IntroWindow::fromJson(Json::parse(R"({"f":60000,"t":150000.7})"));
    EXPECT_EQ(read, (IntroWindow{at(60), at(150)}));
    EXPECT_EQ(IntroWindow({Micros(60000400), at(150)}).toJson().dump(), R"({"f":60000,"t":150000})");
    EXPECT_THROW((void)IntroWindow::fromJson(Json::parse(R"({"f":"60000","t":1})")), RecordError);
    EXPECT_THROW((void)IntroWindow::fromJson(Json::parse(R"({"t":1})")), RecordError);
    EXPECT_EQ(qHash(IntroWindow{at(1), at(2)}), qHash(IntroWindow{at(1), at(2)}));
}
