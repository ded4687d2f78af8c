/*
 * Reads a provider login out of a link and turns raw error texts into sentences for the user.
 * parseProviderLink builds a bare base address and takes the two credentials from the query.
 * friendlyError tries its checks from the most specific to the broadest, and a text that matches
 * none of them is shown after redaction. friendlyPlayerError handles the playback engine's texts
 * with patterns of its own.
 */
#include "services/provider/provider_url.h"
#include "l10n/added_texts.h"
#include "l10n/l10n.h"
#include "services/net/redact.h"

#include <QRegularExpression>
#include <QUrl>

namespace brintle {

namespace {

using RE = QRegularExpression;

// The plus signs have to go first: "a+b%2Bc" becomes "a b+c", whereas decoding first would turn
// the encoded plus into a blank as well.
QString decodeQueryComponent(QString text)
{
    text.replace(QLatin1Char('+'), QLatin1Char(' '));
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// Query parameters of the link with "+" read as a blank; a repeated name keeps its last value.
QString queryValue(const QString &query, const QString &name)
{
    // The query is split while still encoded, so an encoded "&" or "=" inside a value does not cut
    // it. A later bare name without "=" resets the value to empty.
    QString value;
    for (const QString &part : query.split(QLatin1Char('&'))) {
        const qsizetype eq = part.indexOf(QLatin1Char('='));
        const QString key = decodeQueryComponent(eq < 0 ? part : part.left(eq));
        if (key == name)
            value = eq < 0 ? QString() : decodeQueryComponent(part.mid(eq + 1));
    }
    return value;
}

int defaultPort(const QString &scheme)
{
    if (scheme == QLatin1String("http"))
        return 80;
    if (scheme == QLatin1String("https"))
        return 443;
    // Equals no real port, so an explicit port is kept for every other scheme.
    return -1;
}

QString firstCapture(const QString &text, const RE &pattern)
{
    const auto match = pattern.match(text);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString lookupAdvice(const QString &host)
{
    const QString who = host.isEmpty() ? QStringLiteral("the server") : QLatin1Char('\'') + host + QLatin1Char('\'');
    return QStringLiteral("Couldn't look up ") + who
        + QStringLiteral(". Check the address and your internet connection.");
}

// Name lookups that failed, with the host name in the first capture.
QString lookedUpHost(const QString &text, bool &failed)
{
    // Patterns that name the host come first, so that the advice can quote it.
    static const RE withHost[] = {
        RE(QStringLiteral("host lookup: '([^']+)'")),
        // libcurl: "Could not resolve host: example.com", older "Couldn't resolve host 'example.com'".
        RE(QStringLiteral("Could(?: not|n't) resolve (?:host|proxy)(?!\\s+name\\b):?\\s+'?([^'\\s,;)]+)")),
        // Qt sockets: "Host example.com not found".
        RE(QStringLiteral("\\bHost ([^\\s']+) not found")),
    };
    // "Couldn't resolve host name" is caught here: the lookahead above rejects it, which keeps the
    // word "name" from being taken for a host.
    static const RE withoutHost(QStringLiteral("Couldn't resolve (?:host|proxy) name|Resolving timed out|"
                                               "Name or service not known|Temporary failure in name resolution|"
                                               "No address associated with hostname|nodename nor servname|"
                                               "Host not found"));
    for (const RE &pattern : withHost) {
        QString host = firstCapture(text, pattern);
        if (!host.isEmpty()) {
            failed = true;
            return host;
        }
    }
    // An empty result with the flag set is a failed lookup of an unnamed host; the caller must go
    // by the flag, not by the text.
    failed = text.contains(withoutHost);
    return {};
}

bool cannotReach(const QString &text)
{
    // The word boundary after the numbers keeps a longer one, such as 510, from matching as 51.
    static const RE pattern(
        QStringLiteral("errno = (51|50|65|101|113)\\b|Network is unreachable|No route to host|"
                       // Our own socket and TLS failures: the path to the server is blocked or tampered with.
                       "Network is down|Network unreachable|Host unreachable|Host is unreachable|"
                       "SSL certificate problem|SSL connect error|SSL peer certificate|SSL_connect|SSL_ERROR|"
                       "certificate verify failed|TLS handshake|TLS connect error|SSL handshake failed|"
                       "The secure connection could not be made"));
    return text.contains(pattern);
}

QString unreachableAddress(const QString &text)
{
    static const RE patterns[] = {
        RE(QStringLiteral("address = ([^,)]+)")),
        // libcurl: "Failed to connect to 10.0.0.1 port 80 after 3 ms: ..."
        RE(QStringLiteral("Failed to connect to (\\S+) port \\d+")),
        RE(QStringLiteral("in connection to ([^\\s:]+):\\d+")),
    };
    // The first pattern that captures something wins, and the address is quoted. The fallback has
    // no quotes because it is plain wording within the sentence.
    for (const RE &pattern : patterns) {
        const QString address = firstCapture(text, pattern);
        if (!address.isEmpty())
            return QLatin1Char('\'') + address + QLatin1Char('\'');
    }
    return QStringLiteral("the server");
}

// These patterns overlap with cannotReach(): "Failed to connect to" can stand in the same text as
// "No route to host". That check therefore has to run first, or the more exact advice would be
// lost.
bool noAnswer(const QString &text)
{
    static const RE pattern(QStringLiteral(
        "Connection refused|Connection timed out|TimeoutException|"
        // libcurl, Qt sockets and HTTP status texts of a server that did not answer in time or hung up.
        "Operation timed out|Timeout was reached|Socket operation timed out|Couldn't connect to server|"
        "Failed to connect to|Failure when receiving data|Failure when sending data|Connection reset|"
        "Empty reply from server|Server returned nothing|Remote host closed|remote host closed|"
        "Request Timeout|Gateway Time-?out|Could not connect to the server|The connection to the server broke off"));
    return text.contains(pattern);
}

} // namespace

std::optional<ProviderLogin> parseProviderLink(const QString &link)
{
    QString text = link.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Without a scheme QUrl would not find the host, so such a link is read as http.
    if (!text.contains(QLatin1String("://")))
        text.prepend(QLatin1String("http://"));
    const QUrl url(text);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    // Fully encoded, because queryValue() splits before it decodes: a password written "a%26b"
    // arrives whole as "a&b".
    const QString query = url.query(QUrl::FullyEncoded);
    ProviderLogin login;
    login.username = queryValue(query, QStringLiteral("username"));
    login.password = queryValue(query, QStringLiteral("password"));
    if (login.username.isEmpty() || login.password.isEmpty())
        return std::nullopt;
    // Built from nothing, so the path, query and any user part of the link stay out of the base.
    // The scheme is set first because the port test reads it: http with port 80 drops the port,
    // http with 8080 keeps it.
    QUrl base;
    base.setScheme(url.scheme().toLower());
    base.setHost(url.host());
    if (url.port() >= 0 && url.port() != defaultPort(base.scheme()))
        base.setPort(url.port());
    login.base = base.toString();
    return login;
}

QString friendlyError(const QString &error)
{
    QString text = error;
    // Removes the first such marker only; 11 is its length.
    if (const qsizetype at = text.indexOf(QLatin1String("Exception: ")); at >= 0)
        text.remove(at, 11);

    // Our own sentences for what broke, in the interface language.
    for (const char *sentence : {kAnswerNotHttp, kAnswerBrokeOff, kAnswerStalled, kPlaylistIsWebPage, kGuideIsWebPage,
                                 kGuideTooLarge, kGuideUnreadable}) {
        // A sentence is found anywhere in the text, and whatever surrounds it is dropped from the
        // result.
        if (text.contains(QLatin1String(sentence)))
            return tr(QString::fromUtf8(sentence));
    }

    bool lookupFailed = false;
    const QString host = lookedUpHost(text, lookupFailed);
    if (lookupFailed)
        return lookupAdvice(host);
    if (cannotReach(text)) {
        return QStringLiteral("This device can't reach ") + unreachableAddress(text)
            + QStringLiteral(". Check that you are online and that a VPN, firewall or content filter isn't "
                             "blocking Brintle, then try again.");
    }
    if (noAnswer(text))
        return QStringLiteral("The server didn't answer. Check the address, port and your connection.");
    // The only branch that passes the original wording on, hence the redaction.
    return redactSecrets(text);
}

QString friendlyError(const std::exception &error)
{
    return friendlyError(QString::fromUtf8(error.what()));
}

PlayerErrorAdvice friendlyPlayerError(const QString &engineError)
{
    // Some alternatives carry no host, so the second pattern fetches it separately and the wording
    // falls back to "the video server".
    static const RE lookup(QStringLiteral("Failed to resolve hostname ([^\\s:]+)|No address associated with hostname|"
                                          "Name or service not known|nodename nor servname|"
                                          "Temporary failure in name resolution"));
    static const RE hostPart(QStringLiteral("Failed to resolve hostname ([^\\s:]+)"));
    // Decides only the flag returned at the end, not the wording: "Server returned 404" gives
    // false, and a text that matches nothing here gives true.
    static const RE network(
        QStringLiteral("Connection (refused|timed out)|Network is unreachable|No route to host|Failed to open|"
                       "HTTP error 4\\d\\d|HTTP error 5\\d\\d|"
                       // The stream library's own texts for HTTP, socket and TLS failures.
                       "Server returned [45]\\d\\d|Operation timed out|Connection reset by peer|Network is down|"
                       "Error in the pull function|TLS|SSL|certificate"));

    if (engineError.contains(lookup)) {
        const QString host = firstCapture(engineError, hostPart);
        const QString who =
            host.isEmpty() ? QStringLiteral("the video server") : QLatin1Char('\'') + host + QLatin1Char('\'');
        return {QStringLiteral("This network can't look up ") + who
                    + QStringLiteral(". The catalog loaded, but the video itself is served from that other address, "
                                     "and the DNS your connection uses (mobile carrier, router, Private DNS or an "
                                     "ad-blocking DNS) is not resolving it. Try Wi-Fi instead of mobile data (or the "
                                     "other way round), turn off any ad-blocking or filtering DNS or VPN, or set "
                                     "Private DNS to dns.google or one.one.one.one."),
                false};
    }
    // The engine's texts can carry stream addresses; nothing of them reaches the screen unredacted.
    const QString shown = redactUrls(redactSecrets(engineError));
    return {shown, !engineError.contains(network)};
}

} // namespace brintle
