/*
 * Runs the guide command of catalog-probe on a saved guide, a broken one and guides served
 * in-process, and checks the exit code and the one JSON object it prints. Every run goes through
 * probe(), which puts the command name in front and parses the output without throwing. The tests
 * cover the time window, its limits, and downloads with and without gzip. Exit code 1 stands for a
 * guide that failed and 2 for arguments that were refused.
 */
#include "l10n/added_texts.h"
#include "support/program_run.h"
#include "support/test_provider.h"

#include "faults.h"

#include <QTemporaryFile>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using brintle::test::builtProgram;
using brintle::test::InProcessProvider;
using brintle::test::ProgramRun;
using brintle::test::runProgram;

namespace {

struct ProbeRun {
    int exitCode = -1;
    nlohmann::json out;
};

// The guide command, its one line of output read as JSON.
ProbeRun probe(const QStringList &args)
{
    const ProgramRun run = runProgram(builtProgram(QStringLiteral("catalog-probe")), QStringList{"xmltv"} + args);
    // With exceptions off, output that isn't JSON becomes a discarded value. is_object() is false
    // for it, so the test fails on a check and not on an exception.
    return {run.exitCode, nlohmann::json::parse(run.out, nullptr, false)};
}

// An absolute path fixed at build time, so the tests run from any working folder.
const QString kSample =
    QStringLiteral(BRINTLE_SOURCE_DIR "/tests/fixtures/iptv-org-epg.epgshare01.online.content.xml.gz");

} // namespace

TEST(CatalogProbeXmltvTest, CountsWhatAFileKeepsInTheWindow)
{
    // From 1970 to the start of 2100, wide enough for the whole sample.
    const ProbeRun whole = probe({kSample, "--from", "0", "--to", "4102444800"});
    EXPECT_EQ(whole.exitCode, 0);
    ASSERT_TRUE(whole.out.is_object()) << whole.out.dump();
    EXPECT_EQ(whole.out["channels"], 2);
    EXPECT_EQ(whole.out["programmes"], 203);
    EXPECT_TRUE(whole.out["ms"].is_number_integer());

    // 2025-02-10 00:00 to 06:00 UTC: only the programmes overlapping those six hours.
    const ProbeRun part = probe({kSample, "--from", "1739145600", "--to", "1739167200"});
    EXPECT_EQ(part.exitCode, 0);
    // Both bounds matter: 0 would mean the window dropped everything, and 203 that it was ignored.
    EXPECT_GT(part.out["programmes"].get<int>(), 0);
    EXPECT_LT(part.out["programmes"].get<int>(), 40);

    // The sample is from 2025: nothing of it lies around now.
    const ProbeRun now = probe({kSample});
    EXPECT_EQ(now.out["programmes"], 0);

    QTemporaryFile broken;
    ASSERT_TRUE(broken.open());
    // The first programme is complete and the second is never closed. One good entry must not turn
    // the broken file into a success.
    broken.write("<tv><programme start=\"20250207230000\" stop=\"20250208000000\" channel=\"a\"><title>x</title>"
                 "</programme><programme>");
    // Closing writes the bytes out before the probe reads them. The file itself stays until the
    // object goes away.
    broken.close();
    const ProbeRun bad = probe({broken.fileName(), "--from", "0", "--to", "4102444800"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out["error"], brintle::kGuideUnreadable);
}

TEST(CatalogProbeXmltvTest, RefusesAWindowOutsideTheYearsAGuideCanWrite)
{
    // A huge value would overflow when turned into milliseconds.
    const char *const refused[][2] = {
        {"9223372036854775807", "0"}, {"0", "253402300800"}, {"-62167219201", "0"}, {"1e9", "0"}, {"", "0"}};
    // Two of the values lie one second outside the years 0000 to 9999: 253402300800 is the first
    // second of year 10000, and -62167219201 the last before year 0. "1e9" is refused because only
    // plain whole numbers are taken.
    for (const auto &window : refused) {
        SCOPED_TRACE(std::string(window[0]) + " " + window[1]);
        EXPECT_EQ(probe({kSample, "--from", window[0], "--to", window[1]}).exitCode, 2);
    }
    // The limits themselves are allowed, and this widest window still keeps all 203 programmes.
    const ProbeRun widest = probe({kSample, "--from", "-62167219200", "--to", "253402300799"});
    EXPECT_EQ(widest.exitCode, 0);
    EXPECT_EQ(widest.out["programmes"], 203);
}

TEST(CatalogProbeXmltvTest, DownloadsPlainAndGzipGuides)
{
    brintle::testprovider::ServerOptions options;
    options.guideChannels = 50;
    InProcessProvider provider(options);
    ASSERT_TRUE(provider.started());

    const ProbeRun plain = probe({provider.baseUrl() + "/epg.xml"});
    const ProbeRun zipped = probe({provider.baseUrl() + "/epg.xml.gz"});
    EXPECT_EQ(plain.exitCode, 0);
    ASSERT_TRUE(plain.out.is_object()) << plain.out.dump();
    EXPECT_GT(plain.out["channels"].get<int>(), 0);
    EXPECT_LE(plain.out["channels"].get<int>(), 50);
    EXPECT_GT(plain.out["programmes"].get<int>(), plain.out["channels"].get<int>());
    // Packing must not change the result, so the plain download is the measure for the gzip one.
    EXPECT_EQ(zipped.out["channels"], plain.out["channels"]);
    EXPECT_EQ(zipped.out["programmes"], plain.out["programmes"]);

    // Set only after the good downloads, since it affects every later guide request.
    provider.server().setFault("epg", *brintle::testprovider::parseFault("404"));
    const ProbeRun missing = probe({provider.baseUrl() + "/epg.xml"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out["error"], "Guide returned 404");
}
