// test-provider: a made-up stream provider on 127.0.0.1 for tests and for trying the app
// without an account. Prints "http://127.0.0.1:PORT USER PASS" as its first line, then serves
// until SIGTERM or SIGINT.
#include "provider_server.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

using namespace brintle::testprovider;

namespace {

// Goes to stdout when asked for with --help and to stderr after a bad argument, which keeps stdout
// free for the address line.
void usage(FILE *to)
{
    std::fputs("usage: test-provider [--port N] [--live N --movies N --series N --seed N] [--showcase 0|1]\n"
               "                     [--anime 0|1]\n"
               "                     [--fault ROUTE=KIND[:N] ...] [--media DIR] [--guide-days N]\n"
               "                     [--guide-channels N] [--clock-offset SECONDS] [--days-left N]\n"
               "Fault kinds: auth0 401 404 500 not-json array object slow[:MS] head-stall stall-midway\n"
               "             reset gzip-bomb[:BYTES] huge[:BYTES] huge-chunked[:BYTES] hold\n"
               "Routes: * auth get_live_categories get_live_streams get_vod_categories get_vod_streams\n"
               "        get_series_categories get_series get_vod_info get_series_info get_short_epg\n"
               "        get.php xmltv.php epg live movie series timeshift hls media images countries free check\n",
               to);
}

// Accepts a decimal number only if it fills the whole text and is at least `low`; otherwise `out`
// keeps its old value. Upper limits are left to the caller. A number too large for long long is
// clamped by strtoll to the largest value, so a caller's upper limit still refuses it.
bool readInt(const char *text, long long low, long long &out)
{
    char *end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // The empty text needs its own test, since strtoll then leaves `end` at the terminating zero,
    // just as after a good number. "12x" stops at the x and is refused.
    if (!*text || *end || v < low)
        return false;
    out = v;
    return true;
}

} // namespace

// Exit codes: 0 after --help or a stop signal, 1 when the server cannot start, 2 for a bad command
// line.
int main(int argc, char **argv)
{
    ServerOptions opt;
    // People trying the app get a film the metadata stand-in knows, in three copies.
    opt.catalog.showcase = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        // Every switch from here on takes a value, so one check serves them all. It runs before
        // the name is looked up, so an unknown switch in last place is reported as lacking a
        // value.
        if (i + 1 >= argc) {
            std::fprintf(stderr, "test-provider: %s needs a value\n", argv[i]);
            usage(stderr);
            return 2;
        }
        // Moves `i` on to the value, which is why the messages below name the switch with argv[i -
        // 1]. The value may start with a dash, as in "--clock-offset -3600".
        const char *value = argv[++i];
        long long n = 0;
        // Branches may store a value before this is tested; a refused one ends the program below,
        // before the server is made.
        bool ok = true;
        if (arg == "--port") {
            ok = readInt(value, 0, n) && n <= 65535;
            opt.port = static_cast<int>(n);
        } else if (arg == "--live" || arg == "--movies" || arg == "--series" || arg == "--guide-days"
                   || arg == "--guide-channels") {
            // The upper limit also keeps the number within int for the cast below.
            ok = readInt(value, 0, n) && n <= 10'000'000;
            // The last arm stands for --guide-channels, so a switch added to the condition above
            // needs an arm of its own here.
            int &target = arg == "--live" ? opt.catalog.live
                : arg == "--movies"       ? opt.catalog.movies
                : arg == "--series"       ? opt.catalog.series
                : arg == "--guide-days"   ? opt.guideDays
                                          : opt.guideChannels;
            target = static_cast<int>(n);
        } else if (arg == "--showcase") {
            ok = readInt(value, 0, n) && n <= 1;
            opt.catalog.showcase = n == 1;
        } else if (arg == "--anime") {
            // Two anime series groups, anime films and anime channels, for a full Anime tab.
            ok = readInt(value, 0, n) && n <= 1;
            opt.catalog.animeSeries = n == 1 ? 2 : 0;
            opt.catalog.animeFilms = n == 1 ? 4 : 0;
            opt.catalog.animeChannels = n == 1 ? 3 : 0;
        } else if (arg == "--seed") {
            // Negative seeds are refused, so the cast to unsigned keeps the number as typed.
            ok = readInt(value, 0, n);
            opt.catalog.seed = static_cast<std::uint64_t>(n);
        } else if (arg == "--clock-offset") {
            // Seconds, up to one day either way.
            ok = readInt(value, -86400, n) && n <= 86400;
            opt.clockOffset = n;
        } else if (arg == "--days-left") {
            // Below zero: an account that expired that many days ago.
            ok = readInt(value, -36500, n) && n <= 36500;
            opt.daysLeft = n;
        } else if (arg == "--media") {
            opt.mediaFolder = value;
        } else if (arg == "--fault") {
            const auto parsed = parseFaultSwitch(value);
            ok = parsed.has_value();
            // A later fault for the same route replaces the earlier one; different routes add up.
            if (ok)
                opt.faults[parsed->first] = parsed->second;
        } else {
            std::fprintf(stderr, "test-provider: unknown option %s\n", argv[i - 1]);
            usage(stderr);
            return 2;
        }
        if (!ok) {
            std::fprintf(stderr, "test-provider: bad value for %s: %s\n", argv[i - 1], value);
            usage(stderr);
            return 2;
        }
    }

    // Block the stop signals before any thread starts, so only sigwait below sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Threads inherit the mask of the thread that starts them, so this has to come before
    // server.start(). A signal that arrives before sigwait stays pending and is picked up there.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ProviderServer server(opt);
    if (!server.start()) {
        std::fprintf(stderr, "test-provider: cannot listen on %s:%d: %s\n", opt.host.c_str(), opt.port,
                     std::strerror(errno));
        return 1;
    }
    // Missing media is only a warning, and it goes to stderr so that the address stays the first
    // line on stdout.
    if (!server.hasMedia())
        std::fprintf(stderr, "test-provider: no media in '%s'; stream addresses answer 404\n", opt.mediaFolder.c_str());
    std::printf("%s %s %s\n", server.baseUrl().c_str(), server.user().c_str(), server.pass().c_str());
    // Into a pipe, stdout is buffered in full; without the flush a waiting test would not see the
    // address while the server runs.
    std::fflush(stdout);

    int received = 0;
    // The main thread sleeps here until either signal arrives, then stops the server in order.
    sigwait(&stopSignals, &received);
    server.stop();
    return 0;
}
