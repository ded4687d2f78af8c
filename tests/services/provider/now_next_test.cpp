#include "services/provider/now_next.h"

#include <gtest/gtest.h>

#include <vector>

using namespace brintle;

namespace {

// A day's entry from hours and minutes; the title names its slot.
EpgEntry at(int startH, int startM, int stopH, int stopM)
{
    const QDate day(2026, 3, 14);
    const auto title = QStringLiteral("%1:%2").arg(startH).arg(startM, 2, 10, QLatin1Char('0'));
    return {title, QDateTime(day, QTime(startH, startM)), QDateTime(day, QTime(stopH, stopM))};
}

QDateTime clock(int h, int m)
{
    return {QDate(2026, 3, 14), QTime(h, m)};
}

} // namespace

TEST(NowNextOf, CurrentThenWhatFollowsIt)
{
    struct Case {
        const char *name;
        std::vector<EpgEntry> entries;
        QDateTime now;
        QString current; // empty: none
        QString next;    // empty: none
    };
    const Case cases[] = {
        {"two in a row", {at(20, 0, 21, 0), at(21, 0, 22, 0)}, clock(20, 30), "20:00", "21:00"},
        {"a gap after the current one", {at(20, 0, 21, 0), at(21, 30, 22, 0)}, clock(20, 30), "20:00", "21:30"},
        {"nothing on: the first later start",
         {at(18, 0, 19, 0), at(21, 0, 22, 0), at(22, 0, 23, 0)},
         clock(20, 30),
         "",
         "21:00"},
        {"an overlapping entry is not next",
         {at(20, 0, 21, 0), at(20, 30, 21, 30), at(21, 0, 22, 0)},
         clock(20, 45),
         "20:00",
         "21:00"},
        {"the stop itself is no longer on", {at(20, 0, 21, 0), at(21, 0, 22, 0)}, clock(21, 0), "21:00", ""},
        {"an entry starting at now is on, not next", {at(20, 30, 21, 0)}, clock(20, 30), "20:30", ""},
        {"nothing after the last one", {at(20, 0, 21, 0)}, clock(20, 30), "20:00", ""},
        {"no entries", {}, clock(20, 30), "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const NowNextPick pick = nowNextOf(c.entries, c.now);
        EXPECT_EQ(pick.current ? pick.current->title : QString(), c.current);
        EXPECT_EQ(pick.next ? pick.next->title : QString(), c.next);
    }
}
