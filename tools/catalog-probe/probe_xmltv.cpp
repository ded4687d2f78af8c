/*
 * Times the parsing of one programme guide and reports what was kept as a line of JSON. The
 * arguments settle the source and the time window first; a web address is then downloaded whole
 * before the clock starts, while a file is only opened and handed to the parser. A successful run
 * ends the process from inside probeXmltv, so the function returns to its caller only with a
 * failure code.
 */
#include "probe_commands.h"

#include "services/guide/xmltv.h"
#include "services/net/http_client.h"
#include "services/net/net_config.h"

#include <QElapsedTimer>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>

using namespace brintle;

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: catalog-probe xmltv FILE|URL [--from EPOCH --to EPOCH]\n"
                 "  A plain or gzip XMLTV guide, read from a file or downloaded as the app does;\n"
                 "  EPOCH is in seconds since 1970 (UTC), within the years 0 to 9999.\n"
                 "  Without a window: a day before now to eight hours after, as the app reads guides.\n"
                 "  Prints {\"channels\":N,\"programmes\":N,\"ms\":N}: the channels and programmes kept\n"
                 "  in the window and the time from the guide's bytes to the parsed guide.\n");
    return 2;
}

// Failures go to stdout as JSON, like the result, so whoever reads the output finds one JSON
// object in both cases. Wrong usage is the exception: its text goes to stderr.
void printError(const QString &message)
{
    std::printf("%s\n", nlohmann::ordered_json{{"error", message.toStdString()}}.dump().c_str());
}

bool isAddress(const QString &source)
{
    return source.startsWith(QLatin1String("http://")) || source.startsWith(QLatin1String("https://"));
}

// The guide's bytes from the provider with the app's client, user agent and time limit.
// Prints the failure and answers none.
std::optional<QByteArray> downloadGuide(const QString &source)
{
    try {
        HttpRequest request{.url = source, .headers = NetConfig::headers(), .maxBodyBytes = kBodyCapGuide};
        setProgressLimits(request, std::chrono::seconds(90));
        const HttpResponse response = appHttp().start(std::move(request)).result();
        if (response.status != 200) {
            printError(QStringLiteral("Guide returned %1").arg(response.status));
            return std::nullopt;
        }
        return response.body;
    } catch (const HttpError &error) {
        printError(error.message());
        return std::nullopt;
    }
}

// Turns seconds into milliseconds, so "1700000000" becomes 1700000000000. Text that is no whole
// number, or is out of range, gives none, which the caller answers with the usage text.
std::optional<qint64> epochMs(const QString &text)
{
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    // Years 0 to 9999, the times a guide can write; the milliseconds then always fit.
    constexpr qint64 kFirst = -62'167'219'200;
    constexpr qint64 kLast = 253'402'300'799;
    if (!ok || seconds < kFirst || seconds > kLast)
        return std::nullopt;
    return seconds * 1000;
}

} // namespace

int probeXmltv(const QStringList &args)
{
    QString path;
    // Each option replaces just its own bound: --from alone keeps the default end.
    XmltvWindow window = guideWindowAround(QDateTime::currentDateTimeUtc());
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
        // An option that comes last, without a value, fails this test and then the next one for
        // its leading dashes, so it ends in the usage text. A second path does too, as path is
        // already filled.
        if ((arg == QLatin1String("--from") || arg == QLatin1String("--to")) && i + 1 < args.size()) {
            const auto ms = epochMs(args[++i]);
            if (!ms)
                return usage();
            (arg == QLatin1String("--from") ? window.fromMs : window.toMs) = *ms;
        } else if (path.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            path = arg;
        } else {
            return usage();
        }
    }
    if (path.isEmpty())
        return usage();

    // A file is read as the parse goes, in pieces, so its time is part of the figure.
    std::optional<QByteArray> bytes;
    QFile file(path);
    // From here on, bytes being set means a download and bytes being empty means the opened file;
    // the choice of parser below depends on it.
    if (isAddress(path)) {
        bytes = downloadGuide(path);
        if (!bytes)
            return 1;
    } else if (!file.open(QIODevice::ReadOnly)) {
        printError(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    try {
        const XmltvDataPtr guide = bytes ? parseXmltvBytesJob({*bytes, window.fromMs, window.toMs})
                                         : parseXmltvFileJob(file, window.fromMs, window.toMs);
        // Read before the programmes are counted, so the counting is not part of the figure.
        const qint64 ms = timer.elapsed();
        std::size_t programmes = 0;
        for (const ProgrammeListPtr &list : guide->programmes)
            programmes += list->size();
        nlohmann::ordered_json out{{"channels", guide->programmes.size()}, {"programmes", programmes}, {"ms", ms}};
        std::printf("%s\n", out.dump().c_str());
        exitLeavingMemory(0);
    } catch (const XmltvError &error) {
        printError(error.message());
        return 1;
    }
}
