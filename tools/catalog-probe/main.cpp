// catalog-probe SUBCOMMAND ARGS...
//   xtream BASE USER PASS   sign in to a player API account and load its catalog
//   xtream-dir DIR          parse saved player API list bodies from DIR
//   m3u FILE|URL...         parse playlists; several are merged as a multi-address source is
//   xmltv FILE|URL [--from EPOCH --to EPOCH]   parse a programme guide (own output, see probe_xmltv.cpp)
// Prints {"live":N,"movie":N,"series":N,"categories":{...},"ms":N} on stdout (ms is the
// parse time) and exits 0; on failure prints the user-facing sentence on stderr, exits 1.
#include "mapped_file.h"
#include "probe_commands.h"

#include "services/net/http_client.h"
#include "services/provider/free_playlists.h"
#include "services/provider/m3u_parser.h"
#include "services/provider/provider_error.h"
#include "services/provider/provider_url.h"
#include "services/provider/xtream_client.h"
#include "services/provider/xtream_parse.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>

using namespace brintle;

namespace {

struct Probe {
    CatalogPtr catalog;
    qint64 parseMs = 0;
};

using Command = std::function<QCoro::Task<Probe>(const QStringList &args)>;

struct Subcommand {
    const char *name;
    int argumentCount;
    const char *usage;
    Command run;
};

Probe timedParse(const std::function<CatalogPtr()> &parse)
{
    QElapsedTimer timer;
    timer.start();
    Probe probe{parse(), 0};
    probe.parseMs = timer.elapsed();
    return probe;
}

QCoro::Task<Probe> probeXtream(const QStringList &args)
{
    XtreamClient client(args[0], args[1], args[2]);
    co_await client.authenticate();
    const XtreamBodies bodies = co_await client.fetchRaw();
    co_return timedParse([&] { return parseCatalog(client.base(), client.username(), client.password(), bodies); });
}

// The saved bodies, named after their request's action; a missing file is an empty list.
QCoro::Task<Probe> probeXtreamDir(const QStringList &args)
{
    const QDir dir(args[0]);
    if (!dir.exists())
        throw std::runtime_error("The folder " + args[0].toStdString() + " does not exist.");
    XtreamBodies bodies;
    for (std::size_t i = 0; i < kXtreamListCount; ++i) {
        const QString name = QString::fromLatin1(xtreamListAction(static_cast<XtreamList>(i))) + ".json";
        const QString path = dir.filePath(name);
        // Mapped, not read: large lists are read in runs copied out of it anyway.
        bodies[i] = QFile::exists(path) ? MappedFile(path).bytes() : QByteArrayLiteral("[]");
    }
    co_return timedParse([&] { return parseCatalog(QStringLiteral("http://saved"), {}, {}, bodies); });
}

bool isWebAddress(const QString &arg)
{
    return arg.startsWith(QLatin1String("http://")) || arg.startsWith(QLatin1String("https://"));
}

// A playlist's bytes; a file is mapped rather than read, so that its pages can be let go as the
// reading goes on (`file` set).
struct PlaylistBody {
    QByteArray bytes;
    std::optional<MappedFile> file;
};

QCoro::Task<PlaylistBody> playlistBody(QString arg)
{
    if (isWebAddress(arg)) {
        HttpRequest request;
        request.url = arg;
        request.maxBodyBytes = kBodyCapList;
        setProgressLimits(request, MergedPlaylistOptions::kRequestLimit);
        const HttpResponse response = co_await appHttp().send(std::move(request));
        if (response.status != 200)
            throw ProviderError("Playlist returned " + std::to_string(response.status));
        checkPlaylistBody(response.body);
        co_return PlaylistBody{response.body, std::nullopt};
    }
    PlaylistBody body{{}, MappedFile(arg)};
    body.bytes = body.file->bytes();
    checkPlaylistBody(body.bytes);
    co_return body;
}

// Several web addresses take the merged road; files are read and merged the same way.
QCoro::Task<Probe> probeM3u(const QStringList &args)
{
    if (args.size() > 1 && std::all_of(args.begin(), args.end(), isWebAddress)) {
        QElapsedTimer timer;
        timer.start();
        CatalogPtr catalog = co_await loadMergedPlaylists(args);
        co_return Probe{std::move(catalog), timer.elapsed()};
    }
    std::vector<PlaylistBody> bodies;
    for (const QString &arg : args)
        bodies.push_back(co_await playlistBody(arg));
    co_return timedParse([&] {
        std::vector<CatalogPtr> catalogs;
        catalogs.reserve(bodies.size());
        for (const PlaylistBody &body : bodies) {
            BytesRead letGo;
            if (body.file)
                letGo = [&file = *body.file](QByteArrayView part) { file.letGo(part); };
            catalogs.push_back(parseM3uUtf8(body.bytes, letGo));
        }
        return catalogs.size() == 1 ? catalogs.front() : mergeCatalogs(catalogs);
    });
}

// argumentCount -1: one or more.
const Subcommand kSubcommands[] = {
    {"xtream", 3, "xtream BASE USER PASS", probeXtream},
    {"xtream-dir", 1, "xtream-dir DIR", probeXtreamDir},
    {"m3u", -1, "m3u FILE|URL...", probeM3u},
};

std::string report(const Probe &probe)
{
    const Catalog &c = *probe.catalog;
    const nlohmann::ordered_json json{
        {"live", c.live->size()},
        {"movie", c.movies->size()},
        {"series", c.series->size()},
        {"categories",
         {{"live", c.liveCategories->size()},
          {"movie", c.movieCategories->size()},
          {"series", c.seriesCategories->size()}}},
        {"ms", probe.parseMs},
    };
    return json.dump();
}

int usage()
{
    std::fputs("usage: catalog-probe SUBCOMMAND ARGS...\n", stderr);
    for (const auto &sub : kSubcommands)
        std::fprintf(stderr, "  catalog-probe %s\n", sub.usage);
    std::fputs("  catalog-probe xmltv FILE|URL [--from EPOCH --to EPOCH]\n", stderr);
    return 2;
}

} // namespace

void exitLeavingMemory(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty())
        return usage();
    if (arguments[0] == QLatin1String("xmltv"))
        return probeXmltv(arguments.mid(1));
    const Subcommand *chosen = nullptr;
    for (const auto &sub : kSubcommands) {
        if (arguments[0] == QLatin1String(sub.name))
            chosen = &sub;
    }
    if (!chosen || (chosen->argumentCount < 0 ? arguments.size() < 2 : arguments.size() - 1 != chosen->argumentCount))
        return usage();

    int exitCode = 0;
    auto job = [&]() -> QCoro::Task<> {
        try {
            const Probe probe = co_await chosen->run(arguments.mid(1));
            std::printf("%s\n", report(probe).c_str());
            exitLeavingMemory(0);
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", friendlyError(e).toUtf8().constData());
            exitCode = 1;
        }
        QCoreApplication::exit(exitCode);
    };
    std::optional<QCoro::Task<>> running;
    QTimer::singleShot(0, &app, [&] { running.emplace(job()); });
    app.exec();
    return exitCode;
}
