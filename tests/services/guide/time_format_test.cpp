/*
 * Checks that a date and time is shown as local hours and minutes in 24-hour and 12-hour form,
 * also when it is given in UTC.
 */
#include "services/guide/time_format.h"

#include <gtest/gtest.h>

using namespace brintle;

TEST(FmtTimeTest, TwelveAndTwentyFourHourForms)
{
    const struct {
        int hour;
        int minute;
        const char *h24;
        const char *h12;
    } cases[] = {
        {0, 5, "00:05", "12:05 AM"},   {7, 5, "07:05", "7:05 AM"},  {11, 59, "11:59", "11:59 AM"},
        {12, 30, "12:30", "12:30 PM"}, {13, 0, "13:00", "1:00 PM"}, {23, 40, "23:40", "11:40 PM"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.h24);
        // The 42 seconds must be dropped, not rounded up: 23:40:42 reads 23:40.
        const QDateTime local(QDate(2026, 3, 1), QTime(c.hour, c.minute, 42));
        EXPECT_EQ(fmtTime(local, true), QLatin1String(c.h24));
        EXPECT_EQ(fmtTime(local, false), QLatin1String(c.h12));
        // The same instant given in UTC is shown in local time.
        EXPECT_EQ(fmtTime(local.toUTC(), true), QLatin1String(c.h24));
    }
}
