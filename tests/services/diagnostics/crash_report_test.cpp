/*
 * Checks how a saved breadcrumb text is read back: the last step in it, whether that step belongs
 * to the opening of a stream, and the closing lines kept as its tail. The texts are built by hand,
 * so no crash guard or file is involved.
 */
#include "services/diagnostics/crash_report.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace brintle;

TEST(CrashReportTest, LastStepAndWhetherTheStreamWasStillOpening)
{
    // A step counts only when its line starts with a bracketed time and "step" follows the first
    // closing bracket; its name is the first word after that, so "step begin live" gives "begin".
    // Without a step the name is "unknown", which is not startup, and neither is an unfamiliar
    // name such as "öffnen".
    const struct {
        const char *label;
        QString text;
        const char *step;
        bool duringStartup;
    } cases[] = {
        {"begin and props", QStringLiteral("[10:00:00.000] step begin live\n[10:00:00.100] step props\n"), "props",
         true},
        {"only the begin line", QStringLiteral("[10:00:00.000] step begin tv.example.com\n"), "begin", true},
        {"opened", QStringLiteral("[10:00:00.000] step open\n[10:00:01.000] step opened\n"), "opened", true},
        {"playing, then logs",
         QStringLiteral("[10:00:00.000] step begin x\n[10:00:02.000] step playing\n[10:00:03.000] log stall\n"),
         "playing", false},
        {"closing", QStringLiteral("[1] step playing\n[2] step closing"), "closing", false},
        {"only log lines", QStringLiteral("[10:00:00.000] log boot failed: x\n"), "unknown", false},
        {"empty", QString(), "unknown", false},
        {"step inside a log text does not count",
         QStringLiteral("[10:00:00.000] step playing\n[10:00:01.000] log engine said ] step open\n"), "playing", false},
        {"line not starting with a bracket", QStringLiteral("x [10:00:00.000] step open\n"), "unknown", false},
        {"a bracket inside the time part", QStringLiteral("[10:00]x] step open\n"), "unknown", false},
        {"CRLF endings", QStringLiteral("[1] step open\r\n[2] step playing\r\n"), "playing", false},
        {"non-ASCII step names", QStringLiteral("[1] step öffnen\n"), "öffnen", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const CrashReport report(c.text);
        EXPECT_EQ(report.lastStep(), QString::fromUtf8(c.step));
        EXPECT_EQ(report.duringStartup(), c.duringStartup);
    }
}

TEST(CrashReportTest, TailKeepsTheLastFourteenLines)
{
    QString text;
    for (int i = 1; i <= 20; ++i)
        text += QStringLiteral("[t] log line %1\n").arg(i);
    text += QStringLiteral("  \n\t\n");
    const QStringList lines = CrashReport(text).tail().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines.first(), QStringLiteral("[t] log line 7"));
    EXPECT_EQ(lines.last(), QStringLiteral("[t] log line 20"));

    EXPECT_EQ(CrashReport(QStringLiteral("a\nb\n\n")).tail(), QStringLiteral("a\nb")) << "short texts keep every line";
    EXPECT_EQ(CrashReport(QStringLiteral(" \n ")).tail(), QString());
}
