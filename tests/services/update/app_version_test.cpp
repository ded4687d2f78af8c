/*
 * Checks how version tags are parsed and ordered. The first test compares the fields filled by
 * AppVersion::parse with expected values and checks that isPrerelease agrees with them. The second
 * looks at the sign that compareVersions returns, with the arguments in both orders.
 */
#include "services/update/app_version.h"

#include <gtest/gtest.h>

using namespace brintle;

namespace {

TEST(AppVersionTest, ParsesTagsAsReleaseListsWriteThem)
{
    struct Case {
        const char *text;
        // Reading stops at the first part that is not a number, so "1..2" gives {1}. A text with
        // no number at its start, after blanks and one v, gives {0}, and 99999999999 is capped at
        // 2147483647.
        QList<int> numbers;
        // Alpha and a give rank 0, beta, dev and a v suffix rank 1, rc rank 2. A release has no
        // rank at all, which is not the same as rank 0.
        std::optional<int> preRank;
        int preNumber;
    };
    const Case cases[] = {
        {"V1.4.2", {1, 4, 2}, std::nullopt, 0},
        {"1.4.2+77", {1, 4, 2}, std::nullopt, 0},
        {" v2.0 ", {2, 0}, std::nullopt, 0},
        {"0.3.0v58", {0, 3, 0}, 1, 58},
        {"2.0-rc.3", {2, 0}, 2, 3},
        {"1.2.0-RC1", {1, 2, 0}, 2, 1},
        {"1.2.0-alpha", {1, 2, 0}, 0, 0},
        {"1.2.0-a.4", {1, 2, 0}, 0, 4},
        {"1.2.0-dev7", {1, 2, 0}, 1, 7},
        {"1.2.0-beta.2+exp.sha", {1, 2, 0}, 1, 2},
        // The label must follow the numbers directly or after a hyphen.
        {"1.5 beta", {1, 5}, std::nullopt, 0},
        {"1.2.0-", {1, 2, 0}, std::nullopt, 0},
        {"1.2.beta", {1, 2}, std::nullopt, 0},
        {"1..2", {1}, std::nullopt, 0},
        {"1.10.0", {1, 10, 0}, std::nullopt, 0},
        {"99999999999.1", {2147483647, 1}, std::nullopt, 0},
        {"release-5", {0}, std::nullopt, 0},
        {"vv1.0", {0}, std::nullopt, 0},
        {"", {0}, std::nullopt, 0},
    };
    for (const Case &c : cases) {
        const AppVersion version = AppVersion::parse(QString::fromUtf8(c.text));
        EXPECT_EQ(version.numbers, c.numbers) << c.text;
        EXPECT_EQ(version.preRank, c.preRank) << c.text;
        EXPECT_EQ(version.preNumber, c.preNumber) << c.text;
        EXPECT_EQ(isPrerelease(QString::fromUtf8(c.text)), c.preRank.has_value()) << c.text;
    }
}

TEST(AppVersionTest, OrdersReleasesAndPreReleases)
{
    struct Case {
        const char *a;
        const char *b;
        int sign;
    };
    // Missing parts count as zero, so "1.2" equals "1.2.0". Numbers are compared by value and not
    // as text: 10 is above 9, and v58 is above v9.
    const Case cases[] = {
        {"V1.4.2", "1.4.2+77", 0},  {"1.5 beta", "1.5", 0},
        {"1.2", "1.2.0", 0},        {"release-5", "0", 0},
        {"release-5", "0.0.1", -1}, {"v1.10.0", "v1.9.3", 1},
        {"1.2.0-rc2", "1.2.0", -1}, {"0.3.0v58", "0.3.0v9", 1},
        {"0.3.0v58", "0.3.0", -1},  {"", "0", 0},
    };
    // Reduces a result to -1, 0 or 1, so the tests do not depend on its size.
    const auto sign = [](int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); };
    for (const Case &c : cases) {
        const QString a = QString::fromUtf8(c.a), b = QString::fromUtf8(c.b);
        EXPECT_EQ(sign(compareVersions(a, b)), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(sign(compareVersions(b, a)), -c.sign) << c.b << " vs " << c.a;
    }

    // Strictly ascending, and each pair is compared, which also covers an entry against itself.
    // "beta.2" comes before "b.3" because both labels have the same rank and the number decides.
    const QStringList ascending = {QStringLiteral("1.2.0-alpha"), QStringLiteral("1.2.0-beta.2"),
                                   QStringLiteral("1.2.0-b.3"),   QStringLiteral("1.2.0-rc1"),
                                   QStringLiteral("1.2.0"),       QStringLiteral("1.2.1")};
    for (qsizetype i = 0; i < ascending.size(); ++i) {
        for (qsizetype j = 0; j < ascending.size(); ++j) {
            EXPECT_EQ(sign(compareVersions(ascending[i], ascending[j])), i < j ? -1 : (i > j ? 1 : 0))
                << ascending[i].toStdString() << " vs " << ascending[j].toStdString();
        }
    }
}

} // namespace
