#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "services/net/redact.h"
#include "services/provider/provider_url.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace brintle;

namespace {

const QString kLookupAdvice = QStringLiteral("Check the address and your internet connection.");
const QString kNoAnswer = QStringLiteral("The server didn't answer. Check the address, port and your connection.");

QString cannotReach(const QString &who)
{
    return QStringLiteral("This device can't reach ") + who
        + QStringLiteral(". Check that you are online and that a VPN, firewall or content filter isn't blocking "
                         "Brintle, then try again.");
}

} // namespace

TEST(ParseProviderLinkTest, ReadsAccountLinks)
{
    const struct {
        const char *label;
        QString link;
        QString base;
        QString user;
        QString pass;
    } cases[] = {
        {"no scheme, port 8080",
         QStringLiteral("provider.example:8080/get.php?username=alice&password=s3cret&type=m3u_plus"),
         QStringLiteral("http://provider.example:8080"), QStringLiteral("alice"), QStringLiteral("s3cret")},
        {"default http port dropped", QStringLiteral("provider.example:80/get.php?username=alice&password=s3cret"),
         QStringLiteral("http://provider.example"), QStringLiteral("alice"), QStringLiteral("s3cret")},
        {"default https port dropped, scheme and host lower-cased",
         QStringLiteral("  HTTPS://Provider.EXAMPLE:443/get.php?type=m3u&username=alice&password=s3cret  "),
         QStringLiteral("https://provider.example"), QStringLiteral("alice"), QStringLiteral("s3cret")},
        {"port 80 kept under https", QStringLiteral("https://provider.example:80/get.php?username=a&password=b"),
         QStringLiteral("https://provider.example:80"), QStringLiteral("a"), QStringLiteral("b")},
        {"escapes and plus decoded",
         QStringLiteral("http://p.example/get.php?username=J%C3%BCrgen+K&password=a%26b%3Dc%2B"),
         QStringLiteral("http://p.example"), QStringLiteral("Jürgen K"), QStringLiteral("a&b=c+")},
        {"IPv6 host keeps its brackets", QStringLiteral("http://[::1]:8080/get.php?username=u&password=p"),
         QStringLiteral("http://[::1]:8080"), QStringLiteral("u"), QStringLiteral("p")},
        {"a repeated parameter keeps its last value",
         QStringLiteral("http://p.example/get.php?username=u&password=old&password=new"),
         QStringLiteral("http://p.example"), QStringLiteral("u"), QStringLiteral("new")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto login = parseProviderLink(c.link);
        ASSERT_TRUE(login.has_value());
        EXPECT_EQ(login->base, c.base);
        EXPECT_EQ(login->username, c.user);
        EXPECT_EQ(login->password, c.pass);
    }
}

TEST(ParseProviderLinkTest, RejectsLinksWithoutAnAccount)
{
    const struct {
        const char *label;
        QString link;
    } cases[] = {
        {"empty", QString()},
        {"blank", QStringLiteral(" \t ")},
        {"empty password", QStringLiteral("provider.example:8080/get.php?username=alice&password=&type=m3u_plus")},
        {"no password", QStringLiteral("http://provider.example/get.php?username=alice")},
        {"empty user name", QStringLiteral("http://provider.example/get.php?username=&password=x")},
        {"parameter names are case-sensitive", QStringLiteral("http://provider.example/get.php?Username=a&Password=b")},
        {"no host", QStringLiteral("http:///get.php?username=a&password=b")},
        {"not an address", QStringLiteral("http://exa mple.com:99999/get.php?username=a&password=b")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_FALSE(parseProviderLink(c.link).has_value());
    }
}

TEST(FriendlyErrorTest, TurnsFailuresIntoAdvice)
{
    const struct {
        const char *label;
        QString error;
        QString expected;
    } cases[] = {
        // The texts a failed request of another runtime gives.
        {"host lookup",
         QStringLiteral("SocketException: Failed host lookup: 'tv.example.com' (OS Error: ..., errno = 7)"),
         QStringLiteral("Couldn't look up 'tv.example.com'. ") + kLookupAdvice},
        {"unreachable with address",
         QStringLiteral("SocketException: Connection failed (OS Error: No route to host, errno = 65), address = "
                        "10.1.2.3, port = 80"),
         cannotReach(QStringLiteral("'10.1.2.3'"))},
        {"errno 101 without address", QStringLiteral("SocketException: OS Error: errno = 101"),
         cannotReach(QStringLiteral("the server"))},
        {"errno must end after the number", QStringLiteral("OS Error: errno = 651, address = 10.1.2.3"),
         QStringLiteral("OS Error: errno = 651, address = 10.1.2.3")},
        {"timeout", QStringLiteral("TimeoutException after 0:00:30.000000: Future not completed"), kNoAnswer},
        {"connection refused", QStringLiteral("SocketException: Connection refused (OS Error: errno = 111)"),
         kNoAnswer},
        {"own message, prefix removed", QStringLiteral("Exception: Invalid credentials"),
         QStringLiteral("Invalid credentials")},
        {"only the first prefix removed", QStringLiteral("Exception: Exception: x"), QStringLiteral("Exception: x")},
        {"status of our own client", QStringLiteral("Exception: Playlist returned 404"),
         QStringLiteral("Playlist returned 404")},
        {"password parameter redacted", QStringLiteral("Exception: bad answer for get.php?password=hunter2&x=1"),
         QStringLiteral("bad answer for get.php?password=***&x=1")},
        // Our own HTTP client, sockets and TLS.
        {"curl resolve with host", QStringLiteral("Could not resolve host: tv.example.com"),
         QStringLiteral("Couldn't look up 'tv.example.com'. ") + kLookupAdvice},
        {"older curl resolve", QStringLiteral("Couldn't resolve host 'tv.example.com'"),
         QStringLiteral("Couldn't look up 'tv.example.com'. ") + kLookupAdvice},
        {"curl resolve code text only", QStringLiteral("Couldn't resolve host name"),
         QStringLiteral("Couldn't look up the server. ") + kLookupAdvice},
        {"resolver text", QStringLiteral("getaddrinfo: Temporary failure in name resolution"),
         QStringLiteral("Couldn't look up the server. ") + kLookupAdvice},
        {"Qt socket lookup", QStringLiteral("Host tv.example.com not found"),
         QStringLiteral("Couldn't look up 'tv.example.com'. ") + kLookupAdvice},
        {"curl unreachable",
         QStringLiteral("Failed to connect to 10.1.2.3 port 8080 after 2 ms: Network is unreachable"),
         cannotReach(QStringLiteral("'10.1.2.3'"))},
        {"curl refused", QStringLiteral("Failed to connect to 127.0.0.1 port 9 after 0 ms: Connection refused"),
         kNoAnswer},
        {"curl could not connect", QStringLiteral("Couldn't connect to server"), kNoAnswer},
        {"curl transfer timeout", QStringLiteral("Operation timed out after 30001 milliseconds with 0 bytes received"),
         kNoAnswer},
        {"curl timeout code text", QStringLiteral("Timeout was reached"), kNoAnswer},
        {"curl receive failure", QStringLiteral("Failure when receiving data from the peer"), kNoAnswer},
        {"curl empty reply", QStringLiteral("Empty reply from server"), kNoAnswer},
        {"connection reset", QStringLiteral("Recv failure: Connection reset by peer"), kNoAnswer},
        {"gateway timeout status", QStringLiteral("HTTP 504 Gateway Timeout"), kNoAnswer},
        {"certificate problem", QStringLiteral("SSL certificate problem: self-signed certificate"),
         cannotReach(QStringLiteral("the server"))},
        {"TLS handshake dropped",
         QStringLiteral("OpenSSL SSL_connect: SSL_ERROR_SYSCALL in connection to tv.example.com:443"),
         cannotReach(QStringLiteral("'tv.example.com'"))},
        // The shared HTTP client's own failure texts.
        {"client lookup", QStringLiteral("The address could not be found (failed host lookup: 'tv.example.com')."),
         QStringLiteral("Couldn't look up 'tv.example.com'. ") + kLookupAdvice},
        {"client unreachable",
         QStringLiteral(
             "Could not connect to the server: Network is unreachable (errno = 101, address = 10.1.2.3, port = 80)."),
         cannotReach(QStringLiteral("'10.1.2.3'"))},
        {"client refused",
         QStringLiteral(
             "Could not connect to the server: Connection refused (errno = 111, address = 127.0.0.1, port = 9)."),
         kNoAnswer},
        {"client connect without reason", QStringLiteral("Could not connect to the server: Unknown error."), kNoAnswer},
        {"client connect timeout", QStringLiteral("Connection timed out after 12 s (address = 10.1.2.3, port = 80)."),
         kNoAnswer},
        {"client broken transfer",
         QStringLiteral("The connection to the server broke off: transfer closed with 10 bytes remaining to read."),
         kNoAnswer},
        {"client TLS failure",
         QStringLiteral("The secure connection could not be made: error:0A000126:unexpected eof while reading."),
         cannotReach(QStringLiteral("the server"))},
        {"client size limit",
         QStringLiteral("The response is larger than the 64 MiB allowed here; the download was stopped."),
         QStringLiteral("The response is larger than the 64 MiB allowed here; the download was stopped.")},
        {"client answer that is not HTTP", QString::fromUtf8(kAnswerNotHttp), QString::fromUtf8(kAnswerNotHttp)},
        {"client answer cut short", QString::fromUtf8(kAnswerBrokeOff), QString::fromUtf8(kAnswerBrokeOff)},
        {"answer that stopped partway", QString::fromUtf8(kAnswerStalled), QString::fromUtf8(kAnswerStalled)},
        {"web page for a guide", QString::fromUtf8(kGuideIsWebPage), QString::fromUtf8(kGuideIsWebPage)},
        {"web page for a playlist", QString::fromUtf8(kPlaylistIsWebPage), QString::fromUtf8(kPlaylistIsWebPage)},
        {"other status passes redacted",
         QStringLiteral("Server returned 403 for http://u:hunter2@tv.example.com/live/u/hunter2/1.ts"),
         QStringLiteral("Server returned 403 for http://***@tv.example.com/live/***/***/1.ts")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(friendlyError(c.error), c.expected);
    }
}

TEST(FriendlyErrorTest, OurOwnSentencesComeInTheInterfaceLanguage)
{
    ASSERT_TRUE(L10n::use(QStringLiteral("es")));
    const QString notHttp = friendlyError(QString::fromUtf8(kAnswerNotHttp));
    const QString brokeOff = friendlyError(QString::fromUtf8(kAnswerBrokeOff));
    L10n::use(QStringLiteral("en"));
    EXPECT_EQ(notHttp, QStringLiteral("La respuesta del servidor no era HTTP. Comprueba la dirección y el puerto."));
    EXPECT_EQ(brokeOff, QStringLiteral("La respuesta del servidor se cortó antes de completarse. Inténtalo de nuevo."));
}

TEST(FriendlyErrorTest, TakesAnExceptionsText)
{
    EXPECT_EQ(friendlyError(std::runtime_error("Could not resolve host: tv.example.com")),
              QStringLiteral("Couldn't look up 'tv.example.com'. ") + kLookupAdvice);
}

TEST(FriendlyPlayerErrorTest, SuggestsTheDecoderOnlyForNonNetworkFailures)
{
    const QString dnsTail = QStringLiteral(
        ". The catalog loaded, but the video itself is served from that other address, and the DNS your connection "
        "uses (mobile carrier, router, Private DNS or an ad-blocking DNS) is not resolving it. Try Wi-Fi instead of "
        "mobile data (or the other way round), turn off any ad-blocking or filtering DNS or VPN, or set Private DNS "
        "to dns.google or one.one.one.one.");
    const struct {
        const char *label;
        QString error;
        QString shown;
        bool suggest;
    } cases[] = {
        {"resolve failure names the host",
         QStringLiteral(
             "loading failed\n[ffmpeg] tcp: Failed to resolve hostname cdn.example.net: Name or service not known"),
         QStringLiteral("This network can't look up 'cdn.example.net'") + dnsTail, false},
        {"resolver text without host", QStringLiteral("No address associated with hostname"),
         QStringLiteral("This network can't look up the video server") + dnsTail, false},
        {"HTTP 404", QStringLiteral("HTTP error 404 Not Found"), QStringLiteral("HTTP error 404 Not Found"), false},
        {"stream library status", QStringLiteral("loading failed\nServer returned 403 Forbidden (access denied)"),
         QStringLiteral("loading failed\nServer returned 403 Forbidden (access denied)"), false},
        {"refused", QStringLiteral("Connection to tcp://127.0.0.1:9 failed: Connection refused"),
         QStringLiteral("Connection to tcp://127.0.0.1:9 failed: Connection refused"), false},
        {"HTTP 3xx is not a network failure", QStringLiteral("HTTP error 301"), QStringLiteral("HTTP error 301"), true},
        {"patterns are case-sensitive", QStringLiteral("connection refused"), QStringLiteral("connection refused"),
         true},
        {"decoder failure", QStringLiteral("Could not open codec hevc_vaapi: unsupported profile"),
         QStringLiteral("Could not open codec hevc_vaapi: unsupported profile"), true},
        {"address in the text is redacted",
         QStringLiteral("Failed to open http://u:hunter2@tv.example.com:8080/live/u/hunter2/1.ts."),
         QStringLiteral("Failed to open http://tv.example.com:8080/\u2026"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const PlayerErrorAdvice advice = friendlyPlayerError(c.error);
        EXPECT_EQ(advice.text, c.shown);
        EXPECT_EQ(advice.suggestSoftwareDecoder, c.suggest);
    }
}

TEST(RedactTest, RedactSecretsRemovesEveryCredentialForm)
{
    const struct {
        const char *label;
        QString input;
        QString expected;
    } cases[] = {
        {"password parameter", QStringLiteral("get.php?username=alice&password=S3cr3t&type=m3u"),
         QStringLiteral("get.php?username=***&password=***&type=m3u")},
        {"key keeps its letter case", QStringLiteral("PASSWORD=S3cr3t"), QStringLiteral("PASSWORD=***")},
        {"value ends at blank, bracket and quotes",
         QStringLiteral("(pass=S3cr3t) 'pwd=S3cr3t' \"passwd=S3cr3t\" token=T0k3n end"),
         QStringLiteral("(pass=***) 'pwd=***' \"passwd=***\" token=*** end")},
        {"auth, key and api_key", QStringLiteral("a?auth=T0k3n&key=T0k3n&api_key=T0k3n&Api_Key=T0k3n"),
         QStringLiteral("a?auth=***&key=***&api_key=***&Api_Key=***")},
        {"only whole parameter names", QStringLiteral("monkey=banana&passport=yes&oauth_x=1&mytoken=2"),
         QStringLiteral("monkey=banana&passport=yes&oauth_x=1&mytoken=2")},
        {"empty value left as it is", QStringLiteral("password=&x=1"), QStringLiteral("password=&x=1")},
        {"user info", QStringLiteral("open http://alice:S3cr3t@tv.example.com:8080/x failed"),
         QStringLiteral("open http://***@tv.example.com:8080/x failed")},
        {"at sign inside the password", QStringLiteral("rtmp://alice:S3@cr3t@tv.example.com/app"),
         QStringLiteral("rtmp://***@tv.example.com/app")},
        {"stream paths", QStringLiteral("http://tv.example.com/live/alice/S3cr3t/12.ts and /movie/alice/S3cr3t/9.mkv"),
         QStringLiteral("http://tv.example.com/live/***/***/12.ts and /movie/***/***/9.mkv")},
        {"series and timeshift paths",
         QStringLiteral("/series/alice/S3cr3t/3.mp4 /timeshift/alice/S3cr3t/60/2024-01-01:10-00/5.ts"),
         QStringLiteral("/series/***/***/3.mp4 /timeshift/***/***/60/2024-01-01:10-00/5.ts")},
        {"text without secrets unchanged", QStringLiteral("Invalid credentials (code 401)"),
         QStringLiteral("Invalid credentials (code 401)")},
        {"non-ASCII password", QStringLiteral("password=Pässwörd€ next"), QStringLiteral("password=*** next")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString out = redactSecrets(c.input);
        EXPECT_EQ(out, c.expected);
        EXPECT_FALSE(out.contains(QLatin1String("S3cr3t")) || out.contains(QLatin1String("T0k3n")));
        EXPECT_EQ(redactSecrets(out), out) << "redacting twice changes nothing";
        EXPECT_EQ(carriesSecrets(c.input), c.expected != c.input);
        EXPECT_FALSE(carriesSecrets(out));
    }
}

TEST(RedactTest, RedactUrlsKeepsSchemeHostAndPortOnly)
{
    const struct {
        const char *label;
        QString input;
        QString expected;
    } cases[] = {
        {"user info, port, path and query",
         QStringLiteral("Failed: http://alice:S3cr3t@tv.example.com:8080/live/alice/S3cr3t/1.ts?token=T0k3n now"),
         QStringLiteral("Failed: http://tv.example.com:8080/\u2026 now")},
        {"address in angle brackets", QStringLiteral("<https://tv.example.com/get.php?password=S3cr3t>"),
         QStringLiteral("<https://tv.example.com/\u2026>")},
        {"no path still gets the ellipsis", QStringLiteral("rtsp://cam.example"),
         QStringLiteral("rtsp://cam.example/\u2026")},
        {"scheme kept as written", QStringLiteral("HTTPS://Tv.Example/x"), QStringLiteral("HTTPS://Tv.Example/\u2026")},
        {"multicast with empty user", QStringLiteral("udp://@239.0.0.1:1234"),
         QStringLiteral("udp://239.0.0.1:1234/\u2026")},
        {"several addresses and quotes",
         QStringLiteral("a 'mms://h1/p?key=T0k3n' b \"rtmps://u:S3cr3t@h2:1935/app\" (rtp://h3/x)"),
         QStringLiteral("a 'mms://h1/\u2026' b \"rtmps://h2:1935/\u2026\" (rtp://h3/\u2026)")},
        {"other schemes untouched", QStringLiteral("file:///home/me/list.m3u"),
         QStringLiteral("file:///home/me/list.m3u")},
        {"scheme inside a word untouched", QStringLiteral("xhttp://h/p"), QStringLiteral("xhttp://h/p")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString out = redactUrls(c.input);
        EXPECT_EQ(out, c.expected);
        EXPECT_FALSE(out.contains(QLatin1String("S3cr3t")) || out.contains(QLatin1String("T0k3n")));
    }
}
