// The command line of brintle-sync-server and the addresses it derives from it.
#include "server_options.h"

#include <gtest/gtest.h>

using namespace brintle::syncserver;

TEST(ServerOptionsTest, ArgumentsSetTheOptions)
{
    struct Case {
        const char *label;
        std::vector<std::string> arguments;
        std::string host;
        int port;
        std::string basePath;
        std::string address; // what clients are given, on the port asked for
    };
    // IPv6 hosts lose their brackets in host and get them back in the address, where they separate
    // the host from the port. Slashes at the end of a base path are dropped, so "/" becomes an
    // empty path.
    const Case cases[] = {
        {"defaults", {}, "127.0.0.1", 8080, "", "http://127.0.0.1:8080"},
        {"host and port", {"--listen", "0.0.0.0:9000"}, "0.0.0.0", 9000, "", "http://0.0.0.0:9000"},
        {"host alone keeps the port", {"--listen", "192.0.2.1"}, "192.0.2.1", 8080, "", "http://192.0.2.1:8080"},
        {"any port", {"--listen", "127.0.0.1:0"}, "127.0.0.1", 0, "", "http://127.0.0.1:0"},
        {"IPv6 with port", {"--listen", "[::1]:7000"}, "::1", 7000, "", "http://[::1]:7000"},
        {"IPv6 alone", {"--listen", "[::]"}, "::", 8080, "", "http://[::]:8080"},
        {"base path", {"--base-path", "/sync"}, "127.0.0.1", 8080, "/sync", "http://127.0.0.1:8080/sync"},
        {"base path with slashes at the end",
         {"--base-path", "/a/b//"},
         "127.0.0.1",
         8080,
         "/a/b",
         "http://127.0.0.1:8080/a/b"},
        {"root base path", {"--base-path", "/"}, "127.0.0.1", 8080, "", "http://127.0.0.1:8080"},
        {"tls", {"--tls-cert", "c.pem", "--tls-key", "k.pem"}, "127.0.0.1", 8080, "", "https://127.0.0.1:8080"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ParsedArguments parsed = parseArguments(c.arguments);
        // An assertion rather than an expectation, because the lines below dereference the
        // options.
        ASSERT_TRUE(parsed.options.has_value()) << parsed.error;
        EXPECT_EQ(parsed.options->host, c.host);
        EXPECT_EQ(parsed.options->port, c.port);
        EXPECT_EQ(parsed.options->basePath, c.basePath);
        // The port is passed apart from the options. Here it is the one asked for, which is why
        // the "any port" row expects an address ending in :0.
        EXPECT_EQ(baseAddress(*parsed.options, parsed.options->port), c.address);
    }

    const ParsedArguments all =
        parseArguments({"--db", "/data/sync.db", "--registration", "closed", "--hash-limits", "3:32768"});
    ASSERT_TRUE(all.options.has_value()) << all.error;
    EXPECT_EQ(all.options->database, "/data/sync.db");
    EXPECT_EQ(all.options->registration, Registration::closed);
    EXPECT_EQ(all.options->hashLimits.ops, 3u);
    // The memory part of --hash-limits is in KiB: 32768 x 1024 bytes is 32 MiB, or 32 << 20. The
    // number before the colon is the operation count.
    EXPECT_EQ(all.options->hashLimits.memoryBytes, 32u << 20);
    // The options are moved out of the temporary result into a value of their own, so nothing
    // refers to it afterwards.
    const ServerOptions defaults = *parseArguments({}).options;
    EXPECT_EQ(defaults.registration, Registration::first);
    EXPECT_EQ(defaults.hashLimits.ops, HashLimits::interactive().ops);
    EXPECT_EQ(defaults.hashLimits.memoryBytes, 64u << 20);
    // Help has a flag of its own, so it can be told from both a usable set of options and an
    // error.
    EXPECT_TRUE(parseArguments({"--help"}).help);
}

TEST(ServerOptionsTest, BadArgumentsAreRefusedWithAReason)
{
    struct Case {
        const char *label;
        std::vector<std::string> arguments;
        std::string error;
    };
    // Several rows sit just past a limit or between two readings: 65536 is one above the highest
    // port, "::1:80" could be an address alone or an address with a port, and "1:4" asks for only
    // 4 KiB of hash memory. A value that fails is quoted whole in the message.
    const Case cases[] = {
        {"unknown option", {"--port", "80"}, "unknown option --port"},
        {"missing value", {"--db"}, "--db needs a value"},
        {"port too large", {"--listen", "127.0.0.1:65536"}, "bad value for --listen: 127.0.0.1:65536"},
        {"port not a number", {"--listen", "127.0.0.1:http"}, "bad value for --listen: 127.0.0.1:http"},
        {"empty port", {"--listen", "127.0.0.1:"}, "bad value for --listen: 127.0.0.1:"},
        {"IPv6 without brackets", {"--listen", "::1:80"}, "bad value for --listen: ::1:80"},
        {"no host", {"--listen", ":80"}, "bad value for --listen: :80"},
        {"relative base path", {"--base-path", "sync"}, "bad value for --base-path: sync"},
        {"base path with a query", {"--base-path", "/sync?x"}, "bad value for --base-path: /sync?x"},
        {"base path with a space", {"--base-path", "/my sync"}, "bad value for --base-path: /my sync"},
        {"unknown mode", {"--registration", "invite"}, "bad value for --registration: invite"},
        {"certificate without key", {"--tls-cert", "c.pem"}, "--tls-cert and --tls-key go together"},
        {"hash memory below the minimum", {"--hash-limits", "1:4"}, "bad value for --hash-limits: 1:4"},
        {"hash limits without memory", {"--hash-limits", "2"}, "bad value for --hash-limits: 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const ParsedArguments parsed = parseArguments(c.arguments);
        // A refused command line yields no options at all, so a caller cannot go on with a
        // half-read set.
        EXPECT_FALSE(parsed.options.has_value());
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(ServerOptionsTest, LoopbackHostsAreOnlyThisComputers)
{
    for (const char *host : {"127.0.0.1", "127.1.2.3", "::1", "localhost"})
        EXPECT_TRUE(isLoopbackHost(host)) << host;
    for (const char *host : {"0.0.0.0", "::", "192.168.1.10", "128.0.0.1", "example.org", "localhost.example.org"})
        EXPECT_FALSE(isLoopbackHost(host)) << host;
}
