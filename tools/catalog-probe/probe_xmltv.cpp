#include "probe_commands.h"

#include "services/xmltv.h"

#include <QElapsedTimer>
#include <QFile>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <optional>

using namespace brintle;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: catalog-probe xmltv FILE [--from EPOCH --to EPOCH]\n"
                         "  FILE is a plain or gzip XMLTV guide; EPOCH is in seconds since 1970 (UTC).\n"
                         "  Without a window: a day before now to eight hours after, as the app reads guides.\n"
                         "  Prints {\"channels\":N,\"programmes\":N,\"ms\":N}: the channels and programmes kept\n"
                         "  in the window and the time from the guide's bytes to the parsed guide.\n");
    return 2;
}

std::optional<qint64> epochMs(const QString &text)
{
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(seconds * 1000) : std::nullopt;
}

} // namespace

int probeXmltv(const QStringList &args)
{
    QString path;
    XmltvWindow window = guideWindowAround(QDateTime::currentDateTimeUtc());
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &arg = args[i];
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

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "catalog-probe: cannot open %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return 1;
    }
    const QByteArray bytes = file.readAll();
    QElapsedTimer timer;
    timer.start();
    try {
        const XmltvDataPtr guide = parseXmltvBytesJob({bytes, window.fromMs, window.toMs});
        const qint64 ms = timer.elapsed();
        std::size_t programmes = 0;
        for (const ProgrammeListPtr &list : guide->programmes)
            programmes += list->size();
        nlohmann::ordered_json out{{"channels", guide->programmes.size()}, {"programmes", programmes}, {"ms", ms}};
        std::printf("%s\n", out.dump().c_str());
        return 0;
    } catch (const XmltvError &error) {
        std::printf("%s\n", nlohmann::ordered_json{{"error", error.what()}}.dump().c_str());
        return 1;
    }
}
