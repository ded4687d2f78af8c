/*
 * Fixes the rules for programme reminders with plain values and a passed-in present time, so no
 * timer has to run. A reminder is identified by a hash of its channel and start, and goes to JSON
 * and back. On top of that, free functions pick the reminder that is due, drop old ones and sort
 * the rest, work out when to fire and put the countdown into words. Ids already shown are handed
 * to the due check by the caller.
 */
#include "services/guide/reminders.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace brintle;

namespace {

constexpr qint64 kT = 1'700'000'000'000; // a programme's start
constexpr qint64 kMin = 60'000;

Reminder at(qint64 start, QString ch = QStringLiteral("live:1"), QString title = QStringLiteral("News"))
{
    return Reminder{std::move(ch), QStringLiteral("Channel One"), std::move(title), start};
}

std::vector<qint64> startsOf(const ReminderList &list)
{
    std::vector<qint64> starts;
    for (const Reminder &r : list)
        starts.push_back(r.at);
    return starts;
}

} // namespace

TEST(ReminderTest, IdIsTheThirtyOneBitFnvHashOfChannelAndStart)
{
    EXPECT_EQ(fnv1a31("abc"), 440920331); // the published 0x1A47E90B with the top bit clear
    // With no input the hash is its starting value, whose top bit is set. Clearing that bit gives
    // 0x011C9DC5, or 18652613, so the id fits a non-negative int.
    EXPECT_EQ(fnv1a31(""), 0x811C9DC5 & 0x7FFFFFFF);

    struct Case {
        const char *label;
        Reminder reminder;
        int id;
    };
    // The start is hashed along with the channel: the empty key at time 0 gives 425234257, not the
    // 18652613 of an empty input.
    const Case cases[] = {
        {"plain key", Reminder{"live:42", "A", "B", kT}, 1917816717},
        {"key with accents, hashed as UTF-8", Reminder{QString::fromUtf8("live:src:Châne"), "A", "B", kT}, 1229216464},
        {"empty key at the epoch", Reminder{"", "", "", 0}, 425234257},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(c.reminder.id(), c.id) << c.label;
        EXPECT_GE(c.reminder.id(), 0) << c.label;
    }
    // Name and title do not count: one channel and one start are one reminder.
    EXPECT_EQ(Reminder({"live:42", "Other", "Other title", kT}).id(), 1917816717);
    EXPECT_NE(Reminder({"live:42", "A", "B", kT + 1}).id(), 1917816717);
}

TEST(ReminderTest, StartIsTheLocalDateAndTime)
{
    const QDateTime start = at(kT).start();
    EXPECT_EQ(start.toMSecsSinceEpoch(), kT);
    EXPECT_EQ(start.timeSpec(), Qt::LocalTime);
}

TEST(ReminderTest, JsonHasExactlyFourKeysWithAWholeNumberStart)
{
    const Reminder reminder{"live:src:7", QString::fromUtf8("Canal Ñ"), "Match \"live\"", kT};
    const Json json = reminder.toJson();
    // Comparing the text also fixes the order of the keys, which a comparison of values would not
    // show.
    EXPECT_EQ(json.dump(), R"({"ch":"live:src:7","name":"Canal Ñ","title":"Match \"live\"","at":1700000000000})");
    EXPECT_EQ(Reminder::fromJson(json), reminder);
    // The parser stores a non-negative whole number in the library's unsigned type, so this second
    // trip covers a start read back from text.
    EXPECT_EQ(Reminder::fromJson(Json::parse(json.dump())), reminder);
}

TEST(ReminderTest, ReadingIsTolerant)
{
    struct Case {
        const char *label;
        const char *json;
        std::optional<Reminder> expected;
    };
    const Reminder full{"live:1", "One", "News", kT};
    // Channel, title and start are required, each with its own type; the name alone may be missing
    // or wrong, and the channel key then takes its place. Real starts lose their fraction, but
    // 1e30 is beyond any 64-bit integer and must be refused before it is converted.
    // 18446744073709551615 fits the unsigned type only and would turn into -1 as a signed number.
    const Case cases[] = {
        {"complete", R"({"ch":"live:1","name":"One","title":"News","at":1700000000000})", full},
        {"extra keys ignored", R"({"x":1,"ch":"live:1","name":"One","title":"News","at":1700000000000})", full},
        {"no name: the channel key", R"({"ch":"live:1","title":"News","at":1700000000000})",
         Reminder{"live:1", "live:1", "News", kT}},
        {"name not a text", R"({"ch":"live:1","name":5,"title":"News","at":1700000000000})",
         Reminder{"live:1", "live:1", "News", kT}},
        {"name null", R"({"ch":"live:1","name":null,"title":"News","at":1700000000000})",
         Reminder{"live:1", "live:1", "News", kT}},
        {"real start", R"({"ch":"live:1","name":"One","title":"News","at":1.7e12})", full},
        {"real start truncated", R"({"ch":"live:1","name":"One","title":"News","at":1700000000000.9})", full},
        {"negative real start truncated towards zero", R"({"ch":"a","name":"n","title":"t","at":-2.5})",
         Reminder{"a", "n", "t", -2}},
        {"empty texts are texts", R"({"ch":"","title":"","at":0})", Reminder{"", "", "", 0}},
        {"array", R"([1,2])", std::nullopt},
        {"text", R"("live:1")", std::nullopt},
        {"null", R"(null)", std::nullopt},
        {"number", R"(3)", std::nullopt},
        {"no channel", R"({"name":"One","title":"News","at":1})", std::nullopt},
        {"channel a number", R"({"ch":1,"name":"One","title":"News","at":1})", std::nullopt},
        {"no title", R"({"ch":"live:1","name":"One","at":1})", std::nullopt},
        {"title null", R"({"ch":"live:1","title":null,"at":1})", std::nullopt},
        {"no start", R"({"ch":"live:1","name":"One","title":"News"})", std::nullopt},
        {"start a text", R"({"ch":"live:1","title":"News","at":"1700000000000"})", std::nullopt},
        {"start a bool", R"({"ch":"live:1","title":"News","at":true})", std::nullopt},
        {"start beyond 64 bits", R"({"ch":"live:1","title":"News","at":1e30})", std::nullopt},
        {"start beyond signed 64 bits", R"({"ch":"live:1","title":"News","at":18446744073709551615})", std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Reminder::fromJson(Json::parse(c.json)), c.expected) << c.label;
}

TEST(ReminderRulesTest, DueFromTheLeadTimeUntilFiveMinutesAfterTheStart)
{
    const Reminder news = at(kT);
    struct Case {
        const char *label;
        qint64 now;
        int lead;
        bool due;
    };
    // The window includes its first moment but not its last. With a lead of 5 the reminder is due
    // from exactly 5 minutes before the start until the last millisecond before 5 minutes after
    // it; with a lead of 0 it opens at the start itself.
    const Case cases[] = {
        {"one ms before the lead time", kT - 5 * kMin - 1, 5, false},
        {"at the lead time", kT - 5 * kMin, 5, true},
        {"at the start", kT, 5, true},
        {"4:59.999 after the start", kT + 5 * kMin - 1, 5, true},
        {"5 minutes after the start", kT + 5 * kMin, 5, false},
        {"no lead: not before the start", kT - 1, 0, false},
        {"no lead: at the start", kT, 0, true},
        {"long lead", kT - 60 * kMin, 60, true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dueReminder({news}, {}, c.lead, c.now).has_value(), c.due) << c.label;
}

TEST(ReminderRulesTest, DueOncePerIdInListOrder)
{
    const Reminder later = at(kT + 2 * kMin, "live:2", "Later");
    const Reminder earlier = at(kT, "live:1", "Earlier");
    const Reminder far = at(kT + 60 * kMin, "live:3", "Far");
    const ReminderList list{far, later, earlier};
    // One minute before kT with a lead of 5, two windows are open: the earlier one since kT - 5
    // min and the later one since kT - 3 min. The far one opens only at kT + 55 min, so it is
    // passed over although it stands first.
    const qint64 now = kT - kMin;

    // The first in list order, not the earliest.
    EXPECT_EQ(dueReminder(list, {}, 5, now), later);
    // Once shown it is not due again; the next one in the list is.
    EXPECT_EQ(dueReminder(list, {later.id()}, 5, now), earlier);
    EXPECT_EQ(dueReminder(list, {later.id(), earlier.id()}, 5, now), std::nullopt);
    // A copy of the same channel and start counts as shown.
    const Reminder renamed{later.ch, "Renamed", "Other", later.at};
    EXPECT_EQ(dueReminder({renamed}, {later.id()}, 5, now), std::nullopt);
    EXPECT_EQ(dueReminder({}, {}, 5, now), std::nullopt);
}

TEST(ReminderRulesTest, KeepCurrentDropsWhatStartedOverTenMinutesAgoAndSorts)
{
    const qint64 now = kT;
    const ReminderList list{
        at(now + 30 * kMin, "a"), at(now - 11 * kMin, "b"),     at(now - 9 * kMin, "c"),
        at(now - 10 * kMin, "d"), at(now - 10 * kMin - 1, "e"), at(now + 1, "f"),
    };
    // Exactly ten minutes ago is still kept, one millisecond more is not, so b and e go and the
    // rest comes out as d, c, f, a.
    const ReminderList kept = keepCurrent(list, now);
    EXPECT_EQ(startsOf(kept), (std::vector<qint64>{now - 10 * kMin, now - 9 * kMin, now + 1, now + 30 * kMin}));
    EXPECT_EQ(list.size(), 6u); // the input is left alone
    EXPECT_TRUE(keepCurrent({}, now).empty());

    // Equal starts keep their order.
    const ReminderList same{at(now, "x"), at(now, "y")};
    const ReminderList sorted = keepCurrent(same, now);
    ASSERT_EQ(sorted.size(), 2u);
    EXPECT_EQ(sorted[0].ch, "x");
    EXPECT_EQ(sorted[1].ch, "y");
}

TEST(ReminderRulesTest, FireTimeIsTheLeadBeforeTheStartOrTwoSecondsFromNow)
{
    struct Case {
        const char *label;
        qint64 start;
        int lead;
        qint64 fire;
    };
    const qint64 now = kT;
    // Only a lead moment still ahead is used as it is, even if it is 1 ms away; one that is now or
    // past becomes now + 2000. A start in 2 minutes with a lead of 5 would have fired 3 minutes
    // ago, so it fires in 2 seconds.
    const Case cases[] = {
        {"ten minutes ahead, lead 5", now + 10 * kMin, 5, now + 5 * kMin},
        {"set 2 minutes before, lead 5: fires 2 s later", now + 2 * kMin, 5, now + 2000},
        {"lead moment exactly now: 2 s later", now + 5 * kMin, 5, now + 2000},
        {"lead moment 1 ms ahead", now + 5 * kMin + 1, 5, now + 1},
        {"already started", now - kMin, 5, now + 2000},
        {"no lead", now + kMin, 0, now + kMin},
    };
    for (const Case &c : cases)
        EXPECT_EQ(reminderFireTime(at(c.start), c.lead, now).toMSecsSinceEpoch(), c.fire) << c.label;
}

TEST(ReminderRulesTest, StartsInReadsTheCountdown)
{
    struct Case {
        const char *label;
        qint64 ahead; // ms from now to the start
        const char *text;
    };
    // Ahead of the start, minutes are rounded and named from 2 up: 90,000 ms is 1.5 and becomes 2,
    // while 89,999 ms rounds to 1 and reads as now. After the start the limit is a whole minute
    // instead: at -59,999 ms the text still says now although that rounds to 1, and at -60,000 ms
    // it says 1 min ago.
    const Case cases[] = {
        {"90 s ahead", 90'000, "Starts in 2 min"},
        {"80 s ahead", 80'000, "Starting now"},
        {"just under 90 s", 89'999, "Starting now"},
        {"150 s ahead: halves round up", 150'000, "Starts in 3 min"},
        {"149 s ahead", 149'000, "Starts in 2 min"},
        {"an hour ahead", 60 * kMin, "Starts in 60 min"},
        {"now", 0, "Starting now"},
        {"59.999 s ago", -59'999, "Starting now"},
        {"one minute ago", -kMin, "Started 1 min ago"},
        {"3 min ago", -3 * kMin, "Started 3 min ago"},
        {"150 s ago: halves round away from zero", -150'000, "Started 3 min ago"},
        {"two days ahead", 2LL * 24 * 60 * kMin, "Starts in 2880 min"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(startsIn(at(kT + c.ahead), kT), QString::fromLatin1(c.text)) << c.label;
}
