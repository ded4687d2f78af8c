/*
 * Checks the path from provider credentials to a catalog: XtreamLogin builds the addresses,
 * readSignIn and AccountInfo::fromUserInfo read the account, and parseCatalog turns six list
 * bodies into lists of items. One rule runs through the expectations: an odd value in a field
 * falls back to a default or its text form, while a body that is broken as a whole throws a
 * sentence naming the answer or list at fault. The closing tests build lists above 4 MiB to show
 * that size changes neither the items nor the error reported.
 */
#include "services/provider/xtream_parse.h"

#include "support/failure_of.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace brintle;
using namespace std::chrono_literals;
using brintle::test::failureOf;

namespace {

// The order is fixed: categories before items, for live, movies and series in turn. Tests that
// patch a body by index rely on it, with 1, 3 and 5 being the item lists. The defaults let a test
// name just the leading bodies it needs.
XtreamBodies bodies(const char *liveCats = "[]", const char *live = "[]", const char *movieCats = "[]",
                    const char *movies = "[]", const char *seriesCats = "[]", const char *series = "[]")
{
    return {QByteArray(liveCats), QByteArray(live),       QByteArray(movieCats),
            QByteArray(movies),   QByteArray(seriesCats), QByteArray(series)};
}

CatalogPtr parse(const XtreamBodies &b)
{
    return parseCatalog(QStringLiteral("http://h:8080"), QStringLiteral("u"), QStringLiteral("p"), b);
}

} // namespace

// --- addresses ------------------------------------------------------------------------

TEST(XtreamLoginTest, BaseLosesBlanksAndTrailingSlashes)
{
    // Blanks have to go before the slashes: with the order reversed the trailing blanks would
    // shield the three slashes and they would stay in the base.
    const XtreamLogin login(QStringLiteral("  http://h:8080///  "), QStringLiteral("u"), QStringLiteral("p"));
    EXPECT_EQ(login.base(), "http://h:8080");
    EXPECT_EQ(login.liveUrl(QStringLiteral("12")), "http://h:8080/live/u/p/12.m3u8");
    EXPECT_EQ(login.movieUrl(QStringLiteral("5"), QStringLiteral("mkv")), "http://h:8080/movie/u/p/5.mkv");
    EXPECT_EQ(login.episodeUrl(QStringLiteral("9"), QString()), "http://h:8080/series/u/p/9.");
    EXPECT_EQ(login.xmltvUri(), "http://h:8080/xmltv.php?username=u&password=p");
}

TEST(XtreamLoginTest, BasePathPrefixIsKept)
{
    // A provider may live below a path. The file name is added after that path, and extra
    // parameters follow the action.
    const XtreamLogin login(QStringLiteral("https://h/iptv/"), QStringLiteral("u"), QStringLiteral("p"));
    EXPECT_EQ(login.apiUrl(QStringLiteral("get_vod_info"), {{QStringLiteral("vod_id"), QStringLiteral("7")}}),
              "https://h/iptv/player_api.php?username=u&password=p&action=get_vod_info&vod_id=7");
}

TEST(XtreamLoginTest, RequestQueryEncodesValuesAndLeavesOutAnEmptyAction)
{
    // In a query a blank becomes a plus sign, so a real plus must be escaped as %2B or it would
    // read as a blank. The letter ä goes out as its two UTF-8 bytes, %C3%A4.
    const XtreamLogin login(QStringLiteral("http://h"), QStringLiteral("me & you"), QStringLiteral("pä=ss/+"));
    EXPECT_EQ(login.apiUrl(), "http://h/player_api.php?username=me+%26+you&password=p%C3%A4%3Dss%2F%2B");
    EXPECT_EQ(login.apiUrl(
                  QStringLiteral("get_short_epg"),
                  {{QStringLiteral("stream_id"), QStringLiteral("1")}, {QStringLiteral("limit"), QStringLiteral("3")}}),
              "http://h/player_api.php?username=me+%26+you&password=p%C3%A4%3Dss%2F%2B"
              "&action=get_short_epg&stream_id=1&limit=3");
}

TEST(XtreamLoginTest, PathPartsEscapeOnlyWhatWouldChangeTheAddress)
{
    struct Case {
        const char *label;
        QString input;
        QString expected;
    };
    // The escapes guard the structure of the address: a slash would add a path level, a question
    // mark or hash would end the path, and a bare percent sign would start an escape, hence
    // 100%25. Unlike in the query, a blank becomes %20 and a plus stays, because in a path a plus
    // stands for itself.
    const Case cases[] = {
        {"ordinary credentials stay byte for byte", QStringLiteral("John.Doe-1_~+=&@!$'()*,;:"),
         QStringLiteral("John.Doe-1_~+=&@!$'()*,;:")},
        {"slash", QStringLiteral("a/b"), QStringLiteral("a%2Fb")},
        {"query and fragment marks", QStringLiteral("a?b#c"), QStringLiteral("a%3Fb%23c")},
        {"percent sign", QStringLiteral("100%"), QStringLiteral("100%25")},
        {"blank and tab", QStringLiteral("a b\tc"), QStringLiteral("a%20b%09c")},
        {"control character", QStringLiteral("a\x01"), QStringLiteral("a%01")},
        {"non-ASCII as UTF-8", QStringLiteral("né"), QStringLiteral("n%C3%A9")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(XtreamLogin::pathSegment(c.input), c.expected) << c.label;

    // The login escapes user and password itself, so callers pass them raw; escaping them
    // beforehand would turn each percent sign into %25 a second time.
    const XtreamLogin login(QStringLiteral("http://h"), QStringLiteral("a/b"), QStringLiteral("p?#"));
    EXPECT_EQ(login.liveUrl(QStringLiteral("1")), "http://h/live/a%2Fb/p%3F%23/1.m3u8");
}

TEST(XtreamLoginTest, TimeshiftStampAndMinutes)
{
    const XtreamLogin login(QStringLiteral("http://h"), QStringLiteral("u"), QStringLiteral("p"));
    // 19:30 at UTC+1 is 18:30 UTC.
    const QDateTime start(QDate(2024, 3, 7), QTime(19, 30), QTimeZone(3600));
    struct Case {
        const char *label;
        std::chrono::milliseconds duration;
        std::chrono::seconds offset;
        const char *expected;
    };
    // The path carries whole minutes, cut off and then raised to at least 1: 119 s gives 1, and 30
    // s gives 0 and so also 1. The stamp is the start in UTC plus the offset: 18:30 less 19 hours
    // is 23:30 on the day before, so the date has to move along with the time.
    const Case cases[] = {
        {"ninety minutes, no offset", 90min, 0s, "http://h/timeshift/u/p/90/2024-03-07:18-30/42.ts"},
        {"thirty seconds count as one minute", 30s, 0s, "http://h/timeshift/u/p/1/2024-03-07:18-30/42.ts"},
        {"zero duration counts as one minute", 0s, 0s, "http://h/timeshift/u/p/1/2024-03-07:18-30/42.ts"},
        {"minutes are truncated", 119s, 0s, "http://h/timeshift/u/p/1/2024-03-07:18-30/42.ts"},
        {"provider clock one hour ahead", 45min, 3600s, "http://h/timeshift/u/p/45/2024-03-07:19-30/42.ts"},
        {"negative offset crosses midnight", 60min, -19h, "http://h/timeshift/u/p/60/2024-03-06:23-30/42.ts"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(login.timeshiftUrl(QStringLiteral("42"), start, c.duration, c.offset), c.expected) << c.label;
}

// --- sign-in ------------------------------------------------------------------------

TEST(ServerClockOffsetTest, QuarterHoursWithinFourteenHours)
{
    // 2024-03-07 20:00:00 UTC
    const qint64 ts = 1709841600;
    struct Case {
        const char *label;
        QByteArray json;
        qint64 expected;
    };
    const auto info = [](qint64 stamp, const char *timeNow) {
        return QByteArray(R"({"timestamp_now":)") + QByteArray::number(stamp) + R"(,"time_now":")" + timeNow + R"("})";
    };
    // The wall clock is read as if it were UTC, the stamp is taken away and the rest is rounded to
    // 900 s. A difference of 4049 is 4.499 quarters and gives 3600, 4050 is 4.5 and gives 4500,
    // and -450 is -0.5 and gives -900. A result past 50400 gives 0. In the huge row a plain 64-bit
    // subtraction would overflow, and 0 is expected. Month 13 of 2024 is January 2025, an hour
    // past its stamp.
    const Case cases[] = {
        {"wall clock one hour ahead", info(ts, "2024-03-07 21:00:00"), 3600},
        {"4,049 s rounds down", info(ts - 4049 + 3600, "2024-03-07 21:00:00"), 3600},
        {"4,050 s rounds up", info(ts - 4050 + 3600, "2024-03-07 21:00:00"), 4500},
        {"halves round away from zero below zero", info(ts + 450, "2024-03-07 20:00:00"), -900},
        {"T separator and trailing zone text", info(ts, "2024-03-07T21:00:00+01:00"), 3600},
        {"exactly fourteen hours is used", info(ts, "2024-03-08 10:00:00"), 50400},
        {"exactly minus fourteen hours is used", info(ts, "2024-03-07 06:00:00"), -50400},
        {"fifteen hours gives zero", info(ts, "2024-03-08 11:00:00"), 0},
        {"timestamp as a text", QByteArray(R"({"timestamp_now":"1709841600","time_now":"2024-03-07 21:00:00"})"), 3600},
        {"missing timestamp gives zero", QByteArray(R"({"time_now":"2024-03-07 21:00:00"})"), 0},
        {"real timestamp gives zero", QByteArray(R"({"timestamp_now":1709841600.0,"time_now":"2024-03-07 21:00:00"})"),
         0},
        {"time without seconds gives zero", info(ts, "2024-03-07 21:00"), 0},
        {"time_now not at the start gives zero", info(ts, " 2024-03-07 21:00:00"), 0},
        {"month 13 rolls into the next year", info(1735765200, "2024-13-01 22:00:00"), 3600},
        {"huge timestamp gives zero",
         QByteArray(R"({"timestamp_now":-9223372036854775808,"time_now":"2024-03-07 21:00:00"})"), 0},
        {"not an object", QByteArray("[1,2]"), 0},
        {"null", QByteArray("null"), 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(serverClockOffset(c.json).count(), c.expected) << c.label;
}

TEST(SignInTest, AcceptsOnlyAuthOneInAnObject)
{
    struct Case {
        const char *label;
        const char *body;
        bool signedIn;
    };
    // Just the number 1 and the text "1" sign in; true and 1.0 have another text form and do not.
    // Answers that are valid JSON of an unexpected shape count as a refused sign-in, not as an
    // error, so they give an empty optional and do not throw.
    const Case cases[] = {
        {"auth as number", R"({"user_info":{"auth":1}})", true},
        {"auth as text", R"({"user_info":{"auth":"1"},"server_info":null})", true},
        {"auth zero", R"({"user_info":{"auth":"0"}})", false},
        {"auth true is not 1", R"({"user_info":{"auth":true}})", false},
        {"auth 1.0 is not 1", R"({"user_info":{"auth":1.0}})", false},
        {"missing user_info", R"({"server_info":{}})", false},
        {"user_info is an array", R"({"user_info":[{"auth":1}]})", false},
        {"whole answer is an array", R"([{"user_info":{"auth":1}}])", false},
        {"whole answer is null", "null", false},
        {"whole answer is a text", R"("ok")", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readSignIn(QByteArray(c.body)).has_value(), c.signedIn) << c.label;
}

TEST(SignInTest, ReadsAccountAndOffset)
{
    const auto signIn = readSignIn(QByteArray(R"({"user_info":{"auth":1,"status":"Active","exp_date":"1700000000",
        "max_connections":"2","active_cons":1,"is_trial":"1","extra":[1,{"x":2}]},
        "server_info":{"timestamp_now":1709841600,"time_now":"2024-03-07 22:00:00"}})"));
    ASSERT_TRUE(signIn);
    EXPECT_EQ(signIn->account.status, "Active");
    ASSERT_TRUE(signIn->account.expiry);
    EXPECT_EQ(signIn->account.expiry->toUTC(), QDateTime(QDate(2023, 11, 14), QTime(22, 13, 20), QTimeZone::utc()));
    // Equality compares moments, so the check above would pass in any zone and the local form
    // needs its own.
    EXPECT_EQ(signIn->account.expiry->timeSpec(), Qt::LocalTime);
    EXPECT_EQ(signIn->account.maxConnections, 2);
    EXPECT_EQ(signIn->account.activeConnections, 1);
    EXPECT_TRUE(signIn->account.trial);
    EXPECT_EQ(signIn->clockOffset, 7200s);
}

TEST(SignInTest, ANumberBeyondADoubleIsNone)
{
    // 1e400 is well-formed JSON but larger than a double can hold. It reads as missing, and the
    // fields after it are still read.
    const auto signIn = readSignIn(QByteArray(R"({"user_info":{"auth":1,"exp_date":1e400,"max_connections":2},
        "server_info":{"timestamp_now":1e400}})"));
    ASSERT_TRUE(signIn);
    EXPECT_FALSE(signIn->account.expiry);
    EXPECT_EQ(signIn->account.maxConnections, 2);
    EXPECT_EQ(signIn->clockOffset, 0s);
}

TEST(SignInTest, MalformedAnswersFailWithASentence)
{
    // The third body would sign in but for the stray letter after it, and the fourth holds a byte
    // that no UTF-8 text contains. Each must throw, because an empty optional would pass an
    // unreadable answer off as a refused sign-in.
    for (const char *body : {"", "{", R"({"user_info":{"auth":1}} x)", "{\"a\":\"\xff\"}", "tru", "1 2"}) {
        const std::string message = failureOf([&] { (void)readSignIn(QByteArray(body)); });
        EXPECT_FALSE(message.empty()) << body;
        // Searching backwards from position 0 can match just at the start, so this is a prefix
        // test. The ending is left open.
        EXPECT_EQ(message.rfind("The provider's sign-in answer ", 0), 0u) << message;
    }
}

TEST(AccountInfoTest, FromUserInfoToleratesEveryShape)
{
    struct Case {
        const char *label;
        const char *json;
        QString status;
        bool hasExpiry;
        std::optional<qint64> maxConnections;
        bool trial;
    };
    // A value that cannot be used leaves its field at the default: Active for the status, none for
    // the expiry and the limit, false for the trial. Integers are read strictly, so 12.5 is
    // refused though +3 passes, and an expiry of 0 means no expiry.
    const Case cases[] = {
        {"empty object", "{}", QStringLiteral("Active"), false, std::nullopt, false},
        {"null status stays Active", R"({"status":null})", QStringLiteral("Active"), false, std::nullopt, false},
        {"numeric status in text form", R"({"status":3})", QStringLiteral("3"), false, std::nullopt, false},
        {"exp_date zero", R"({"exp_date":"0"})", QStringLiteral("Active"), false, std::nullopt, false},
        {"exp_date empty", R"({"exp_date":""})", QStringLiteral("Active"), false, std::nullopt, false},
        {"exp_date null", R"({"exp_date":null})", QStringLiteral("Active"), false, std::nullopt, false},
        {"exp_date real", R"({"exp_date":1700000000.5})", QStringLiteral("Active"), false, std::nullopt, false},
        {"exp_date number", R"({"exp_date":1700000000})", QStringLiteral("Active"), true, std::nullopt, false},
        {"max_connections 12.5", R"({"max_connections":"12.5"})", QStringLiteral("Active"), false, std::nullopt, false},
        {"max_connections abc", R"({"max_connections":"abc"})", QStringLiteral("Active"), false, std::nullopt, false},
        {"max_connections signed", R"({"max_connections":"+3"})", QStringLiteral("Active"), false, 3, false},
        {"is_trial number", R"({"is_trial":1})", QStringLiteral("Active"), false, std::nullopt, true},
        {"is_trial true is not 1", R"({"is_trial":true})", QStringLiteral("Active"), false, std::nullopt, false},
        {"not an object", "[1]", QStringLiteral("Active"), false, std::nullopt, false},
    };
    for (const auto &c : cases) {
        const AccountInfo a = AccountInfo::fromUserInfo(QByteArray(c.json));
        EXPECT_EQ(a.status, c.status) << c.label;
        EXPECT_EQ(a.expiry.has_value(), c.hasExpiry) << c.label;
        EXPECT_EQ(a.maxConnections, c.maxConnections) << c.label;
        EXPECT_EQ(a.trial, c.trial) << c.label;
    }
}

TEST(AccountInfoTest, DescribeAndDaysLeft)
{
    const QDateTime now(QDate(2024, 3, 7), QTime(12, 0));
    // An expiry one hour away is 0 whole days off and prints as today. The unset count of active
    // connections prints as 0, and the limit of 1 selects the singular.
    AccountInfo trial{
        .status = QStringLiteral("Active"), .expiry = now.addSecs(3600), .maxConnections = 1, .trial = true};
    EXPECT_EQ(trial.describe(now),
              QStringList({"Active (trial)", "Expires 2024-03-07 (today)", "0 of 1 connection in use"}));

    AccountInfo plain{.status = QStringLiteral("Disabled"), .maxConnections = 3, .activeConnections = 2};
    EXPECT_EQ(plain.describe(now), QStringList({"Disabled", "No expiry date", "2 of 3 connections in use"}));
    EXPECT_FALSE(plain.daysLeft(now));

    struct Case {
        const char *label;
        qint64 secondsAhead;
        qint64 days;
        const char *line;
    };
    // Days are whole and cut toward zero: 30 hours ahead is 1, five hours ago is 0 and still reads
    // as today, and two days and a minute ago is -2. Rounding down instead would turn the last two
    // into -1 and -3 and call an expiry of this morning expired.
    const Case cases[] = {
        {"30 hours ahead", 30LL * 3600, 1, "Expires 2024-03-08 (in 1 day)"},
        {"ten days ahead", 10 * 86400 + 60, 10, "Expires 2024-03-17 (in 10 days)"},
        {"passed 5 hours ago", -5LL * 3600, 0, "Expires 2024-03-07 (today)"},
        {"passed two days ago", -2 * 86400 - 60, -2, "Expired on 2024-03-05"},
    };
    for (const auto &c : cases) {
        const AccountInfo a{.expiry = now.addSecs(c.secondsAhead)};
        EXPECT_EQ(a.daysLeft(now), c.days) << c.label;
        const QStringList lines = a.describe(now);
        // No connection limit is set, so there is no third line.
        ASSERT_EQ(lines.size(), 2) << c.label;
        EXPECT_EQ(lines[1], c.line) << c.label;
    }
}

// --- catalog ------------------------------------------------------------------------

TEST(ParseCatalogTest, BuildsItemsCategoriesAndAddresses)
{
    const auto catalog =
        parseCatalog(QStringLiteral("http://h:8080/"), QStringLiteral("u"), QStringLiteral("p"),
                     bodies(R"([{"category_id":"1","category_name":"News"},{"category_name":"No id"}])",
                            R"([{"stream_id":12,"name":"One","stream_icon":"http://i/1.png","category_id":"1",
                    "epg_channel_id":"one.uk","tv_archive":1,"tv_archive_duration":"7"},
                   {"stream_id":"13","name":"Two","stream_icon":"","epg_channel_id":"","tv_archive":"1",
                    "tv_archive_duration":"0"}])",
                            R"([{"category_id":2,"category_name":"Films"}])",
                            R"([{"stream_id":5,"name":"Film","container_extension":"mkv","stream_icon":"http://i/f.jpg",
                    "category_id":"2","rating":7.5},
                   {"stream_id":6,"name":"Other","container_extension":"","rating":""}])",
                            R"(null)",
                            R"([{"series_id":9,"name":"Show","cover":"http://i/s.jpg","category_id":"3","rating":"8",
                    "plot":"A plot"}])"));
    ASSERT_EQ(catalog->liveCategories->size(), 2u);
    EXPECT_EQ(catalog->liveCategories->at(0).id, "1");
    EXPECT_EQ(catalog->liveCategories->at(0).name, "News");
    // A missing id reads as the text "null" and the entry is kept; the same holds for the category
    // of the second channel.
    EXPECT_EQ(catalog->liveCategories->at(1).id, "null");
    EXPECT_EQ(catalog->movieCategories->at(0).id, "2");
    EXPECT_TRUE(catalog->seriesCategories->empty());
    EXPECT_FALSE(catalog->guideUrl);

    ASSERT_EQ(catalog->live->size(), 2u);
    const MediaItem &one = *catalog->live->at(0);
    EXPECT_EQ(one.id, "12");
    EXPECT_EQ(one.kind, MediaKind::live);
    EXPECT_EQ(one.url, "http://h:8080/live/u/p/12.m3u8");
    EXPECT_EQ(one.poster, "http://i/1.png");
    EXPECT_EQ(one.cat, "1");
    EXPECT_EQ(one.epg, "one.uk");
    EXPECT_EQ(one.arch, 7);
    EXPECT_FALSE(one.rating || one.plot || one.hdr || one.src);
    const MediaItem &two = *catalog->live->at(1);
    // For these optional fields an empty text counts as missing.
    EXPECT_FALSE(two.poster);
    EXPECT_FALSE(two.epg);
    EXPECT_EQ(two.cat, "null");
    // The channel has an archive but gives 0 days, so the count is raised to 1; 0 would mean no
    // archive.
    EXPECT_EQ(two.arch, 1);

    ASSERT_EQ(catalog->movies->size(), 2u);
    const MediaItem &film = *catalog->movies->at(0);
    EXPECT_EQ(film.kind, MediaKind::movie);
    EXPECT_EQ(film.url, "http://h:8080/movie/u/p/5.mkv");
    EXPECT_EQ(film.rating, "7.5");
    EXPECT_EQ(film.arch, 0);
    EXPECT_FALSE(film.plot || film.epg);
    // A film with an empty extension gets mp4, so its address does not end in a bare dot.
    EXPECT_EQ(catalog->movies->at(1)->url, "http://h:8080/movie/u/p/6.mp4");
    EXPECT_FALSE(catalog->movies->at(1)->rating);

    ASSERT_EQ(catalog->series->size(), 1u);
    const MediaItem &show = *catalog->series->at(0);
    EXPECT_EQ(show.kind, MediaKind::series);
    // A series has no address of its own; addresses are built per episode.
    EXPECT_FALSE(show.url);
    EXPECT_EQ(show.poster, "http://i/s.jpg");
    EXPECT_EQ(show.rating, "8");
    EXPECT_EQ(show.plot, "A plot");
}

TEST(ParseCatalogTest, ValuesOfAnyTypeReadInTheirTextForm)
{
    struct Case {
        const char *label;
        const char *nameJson; // the value of "name"
        QString expected;
    };
    // Integers up to the unsigned 64-bit limit keep all their digits. A larger one passes through
    // a double and loses its end: 123456789012345678901 becomes 123456789012345680000.0. Reals
    // print in their shortest form, with .0 when whole, so 1e2 gives 100.0, and arrays and objects
    // keep their source text, spaces included.
    const Case cases[] = {
        {"text", R"("Plain")", QStringLiteral("Plain")},
        {"escaped text", R"("A\u00e9\"\n")", QStringLiteral("Aé\"\n")},
        {"integer", "42", QStringLiteral("42")},
        {"negative integer", "-7", QStringLiteral("-7")},
        {"whole real keeps .0", "7.0", QStringLiteral("7.0")},
        {"real in shortest form", "0.1", QStringLiteral("0.1")},
        {"exponent", "1e2", QStringLiteral("100.0")},
        {"unsigned beyond int64", "18446744073709551615", QStringLiteral("18446744073709551615")},
        {"integer beyond 64 bits", "123456789012345678901", QStringLiteral("123456789012345680000.0")},
        {"tiny real", "1.5e-7", QStringLiteral("1.5e-7")},
        {"beyond a double reads as none", "1e400", QStringLiteral("null")},
        {"negative beyond a double reads as none", "-2.5E+999", QStringLiteral("null")},
        {"true", "true", QStringLiteral("true")},
        {"null", "null", QStringLiteral("null")},
        {"array", R"([1, "a"])", QStringLiteral(R"([1, "a"])")},
        {"object", R"({"a":{"b":1}})", QStringLiteral(R"({"a":{"b":1}})")},
    };
    for (const auto &c : cases) {
        const QByteArray live = QByteArray(R"([{"stream_id":1,"name":)") + c.nameJson + "}]";
        const auto catalog = parse(bodies("[]", live.constData()));
        ASSERT_EQ(catalog->live->size(), 1u) << c.label;
        EXPECT_EQ(catalog->live->at(0)->name, c.expected) << c.label;
    }
    const auto missing = parse(bodies("[]", R"([{"stream_id":1}])"));
    EXPECT_EQ(missing->live->at(0)->name, "null");
}

TEST(ParseCatalogTest, ArchiveDays)
{
    struct Case {
        const char *label;
        const char *fields;
        int arch;
    };
    // The archive flag decides first: unless it is 1 as number or text, the result is 0 whatever
    // the days. With the flag set, days below 1 or unreadable give 1 and days beyond an int stop
    // at 2147483647, so 0 is left to mean no archive.
    const Case cases[] = {
        {"archive with days", R"("tv_archive":1,"tv_archive_duration":3)", 3},
        {"days as text", R"("tv_archive":"1","tv_archive_duration":"5")", 5},
        {"zero days raised to one", R"("tv_archive":"1","tv_archive_duration":"0")", 1},
        {"missing days give one", R"("tv_archive":1)", 1},
        {"negative days give one", R"("tv_archive":1,"tv_archive_duration":-4)", 1},
        {"real days give one", R"("tv_archive":1,"tv_archive_duration":2.5)", 1},
        {"huge days are capped", R"("tv_archive":1,"tv_archive_duration":"99999999999")", 2147483647},
        {"no archive whatever the days", R"("tv_archive":0,"tv_archive_duration":7)", 0},
        {"archive true is not 1", R"("tv_archive":true,"tv_archive_duration":7)", 0},
        {"archive null", R"("tv_archive":null,"tv_archive_duration":7)", 0},
    };
    for (const auto &c : cases) {
        const QByteArray live = QByteArray(R"([{"stream_id":1,)") + c.fields + "}]";
        EXPECT_EQ(parse(bodies("[]", live.constData()))->live->at(0)->arch, c.arch) << c.label;
    }
}

TEST(ParseCatalogTest, DamagedBodiesFailWithASentence)
{
    struct Case {
        const char *label;
        XtreamBodies bodies;
        const char *message;
    };
    // A null entry fails although a null list is accepted. In the UTF-8 row the byte c3 opens a
    // two-byte character and 28 cannot continue it; this gets a sentence of its own.
    const Case cases[] = {
        {"list is an object", bodies("[]", "[]", "[]", R"({"1":{"stream_id":1}})"),
         "The provider's film list is not a list."},
        {"list is a number", bodies("[]", "[]", "[]", "[]", "[]", "5"), "The provider's series list is not a list."},
        {"element is an array", bodies("[]", R"([[1,2]])"),
         "The provider's live channel list holds an entry that is not an object."},
        {"element is null", bodies(R"([null])"),
         "The provider's live category list holds an entry that is not an object."},
        {"truncated", bodies("[]", R"([{"stream_id":1)"), "The provider's live channel list is not valid JSON."},
        {"trailing garbage", bodies("[]", "[] []"), "The provider's live channel list is not valid JSON."},
        {"empty body", bodies("[]", "[]", ""), "The provider's film category list is not valid JSON."},
        {"bad number", bodies("[]", R"([{"stream_id":01}])"), "The provider's live channel list is not valid JSON."},
        {"exponent without digits", bodies("[]", R"([{"stream_id":1e}])"),
         "The provider's live channel list is not valid JSON."},
        {"bad literal", bodies("[]", R"([{"name":nul}])"), "The provider's live channel list is not valid JSON."},
        {"malformed UTF-8", bodies("[]", "[{\"name\":\"\xc3\x28\"}]"),
         "The provider's live channel list is not valid UTF-8 text."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(failureOf([&] { (void)parse(c.bodies); }), c.message) << c.label;
}

TEST(ParseCatalogTest, NullListsAreEmptyAndNothingIsDroppedOrSorted)
{
    const auto catalog = parse(bodies("null", R"([{"stream_id":2,"name":"B"},{"stream_id":1,"name":"A"},
                                               {"stream_id":2,"name":"B"}])",
                                      "null", "null", "null", "null"));
    EXPECT_TRUE(catalog->liveCategories->empty());
    ASSERT_EQ(catalog->live->size(), 3u);
    EXPECT_EQ(catalog->live->at(0)->id, "2");
    EXPECT_EQ(catalog->live->at(1)->id, "1");
    // The list holds pointers, so this shows that two equal entries become two separate items.
    EXPECT_NE(catalog->live->at(0), catalog->live->at(2));
}

TEST(ParseCatalogTest, RepeatedKeyKeepsTheLastValueAndUnknownKeysAreSkipped)
{
    // The id comes after the nested value, so finding it shows that skipping stopped at the right
    // place.
    const auto catalog =
        parse(bodies("[]", R"([{"name":"first","extra":{"deep":[1,{"x":[]}]},"stream_id":3,"name":"second"}])"));
    EXPECT_EQ(catalog->live->at(0)->name, "second");
    EXPECT_EQ(catalog->live->at(0)->id, "3");
}

TEST(ParseCatalogTest, BytesWithoutSpareCapacityParseTheSame)
{
    const char json[] = R"([{"stream_id":1,"name":"Raw"}])";
    XtreamBodies b = bodies();
    // fromRawData wraps the array without copying, so json must outlive its use in b, and the
    // bytes come without spare room behind them. The second half repeats the parse with ample
    // room; both must give the same name.
    b[1] = QByteArray::fromRawData(json, sizeof json - 1);
    EXPECT_EQ(parse(b)->live->at(0)->name, "Raw");
    QByteArray roomy(json);
    roomy.reserve(4096);
    b[1] = roomy;
    EXPECT_EQ(parse(b)->live->at(0)->name, "Raw");
}

TEST(ParseCatalogTest, JobHoldsItsValues)
{
    // The arguments are temporaries that are gone when the job runs, so it has to own its values.
    auto job = xtreamParseJob(QStringLiteral("http://h/"), QStringLiteral("u"), QStringLiteral("p"),
                              bodies("[]", R"([{"stream_id":1}])"));
    const CatalogPtr catalog = job();
    EXPECT_EQ(catalog->live->at(0)->url, "http://h/live/u/p/1.m3u8");
}

TEST(ParseCatalogTest, LargeCatalogsParseTheSameAndFailInListOrder)
{
    QByteArray films = "[";
    for (int i = 0; i < 45000; ++i) {
        films += (i ? "," : "") + QByteArray(R"({"stream_id":)") + QByteArray::number(i) + R"(,"name":"Film number )"
            + QByteArray::number(i) + R"(","container_extension":"mkv","category_id":"7","rating":"6.5"})";
    }
    films += "]";
    // Guards the premise: if entries became shorter, the list could shrink until it no longer
    // tested large input.
    ASSERT_GT(films.size(), 4 << 20);
    // A small list stands on each side of the large one, so errors before, in and after it can be
    // provoked.
    XtreamBodies b = bodies("[]", R"([{"stream_id":1}])", "[]", "[]", "[]", R"([{"series_id":2}])");
    b[3] = films;
    const auto catalog = parse(b);
    ASSERT_EQ(catalog->movies->size(), 45000u);
    EXPECT_EQ(catalog->movies->at(44999)->url, "http://h:8080/movie/u/p/44999.mkv");
    EXPECT_EQ(catalog->movies->at(3)->name, "Film number 3");
    // Repeated values are shared, not copied per item.
    EXPECT_TRUE(catalog->movies->at(0)->cat.isSharedWith(catalog->movies->at(1)->cat));
    EXPECT_EQ(catalog->live->size(), 1u);
    EXPECT_EQ(catalog->series->size(), 1u);

    // The damage moves step by step. First live and series are both broken and live, the earlier
    // list, is reported; then live is mended and the films lose their closing bracket; at last
    // just the series list is still broken. Which list is finished first must not decide the
    // message.
    b[1] = "{}";
    b[5] = "5";
    EXPECT_EQ(failureOf([&] { (void)parse(b); }), "The provider's live channel list is not a list.");
    b[1] = "[]";
    b[3] = films.left(films.size() - 1);
    EXPECT_EQ(failureOf([&] { (void)parse(b); }), "The provider's film list is not valid JSON.");
    b[3] = films;
    EXPECT_EQ(failureOf([&] { (void)parse(b); }), "The provider's series list is not a list.");
}

TEST(ParseCatalogTest, LargeListsReadInPiecesMatchTheWholeReading)
{
    // Names holding the "},{" an element boundary looks like, all through the list, and a
    // damaged element far from the start: pieces must neither split inside a text nor
    // change which error is reported.
    const auto films = [](int damagedAt) {
        QByteArray body = "[";
        for (int i = 0; i < 60000; ++i) {
            body += i ? ",\n " : "";
            // A bare number stands in for an object here; -1 matches no index and leaves the list
            // intact.
            if (i == damagedAt) {
                body += "17";
                continue;
            }
            // Raw strings keep the backslashes, so the quotes inside the trap are escaped in the
            // JSON as well and belong to the name.
            body += R"({"stream_id":)" + QByteArray::number(i) + R"(,"name":")"
                + (i % 7 == 0 ? R"(Trap },{\"stream_id\":1} )" : "Film ") + QByteArray::number(i)
                + R"(","container_extension":"mp4","category_id":"3"})";
        }
        return body + "]";
    };
    XtreamBodies b = bodies();
    b[3] = films(-1);
    ASSERT_GT(b[3].size(), 4 << 20);
    const auto catalog = parse(b);
    ASSERT_EQ(catalog->movies->size(), 60000u);
    // 0 and 7 have trap names and 1 and 6 are their plain neighbours, the next two lie in the
    // middle, and 59999 is the last element.
    for (const int i : {0, 1, 6, 7, 29999, 30000, 59999}) {
        const auto &item = catalog->movies->at(std::size_t(i));
        EXPECT_EQ(item->id, QString::number(i));
        EXPECT_EQ(item->name,
                  (i % 7 == 0 ? QStringLiteral("Trap },{\"stream_id\":1} ") : QStringLiteral("Film "))
                      + QString::number(i));
    }

    // The expected sentence comes from a one-element list with the same damage. It is checked for
    // emptiness first, since two empty sentences would otherwise compare equal.
    const std::string small = failureOf([&] { (void)parse(bodies("[]", "[]", "[]", "[17]")); });
    ASSERT_FALSE(small.empty());
    b[3] = films(41234);
    EXPECT_EQ(failureOf([&] { (void)parse(b); }), small);
}
