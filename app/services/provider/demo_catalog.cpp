/*
 * Builds a small catalog in memory from two fixed tables, with no network access of its own.
 * Channels and films are filled in by two separate loops and moved into the catalog at the end.
 * Series are left empty.
 */
#include "services/provider/demo_catalog.h"

namespace brintle {

namespace {

// Public test streams and sample files that their owners keep online for players to try.
constexpr const char *kStreams[] = {
    "https://test-streams.mux.dev/x36xhzz/x36xhzz.m3u8",
    "https://devstreaming-cdn.apple.com/videos/streaming/examples/img_bipbop_adv_example_fmp4/master.m3u8",
    "https://cph-p2p-msl.akamaized.net/hls/live/2000341/test/master.m3u8",
};

struct Film {
    const char *name;
    const char *url;
};

constexpr Film kFilms[] = {
    {"Big Buck Bunny", "https://commondatastorage.googleapis.com/gtv-videos-bucket/sample/BigBuckBunny.mp4"},
    {"Elephants Dream", "https://commondatastorage.googleapis.com/gtv-videos-bucket/sample/ElephantsDream.mp4"},
    {"Sintel", "https://commondatastorage.googleapis.com/gtv-videos-bucket/sample/Sintel.mp4"},
};

} // namespace

CatalogPtr demoCatalog()
{
    // Used both as the id of the two categories and as each item's cat; the two must stay equal or
    // the items lose their category.
    const QString demo = QStringLiteral("demo");
    MediaList live, movies;
    // The bound must match the number of entries in kStreams. Ids count from 0 and names from 1,
    // so the first channel is "l0", "Demo Channel 1".
    for (int i = 0; i < 3; ++i) {
        MediaItem item;
        item.id = QStringLiteral("l%1").arg(i);
        item.name = QStringLiteral("Demo Channel %1").arg(i + 1);
        item.kind = MediaKind::live;
        item.url = QString::fromLatin1(kStreams[i]);
        item.cat = demo;
        live.push_back(makeItem(std::move(item)));
    }
    for (int i = 0; i < 3; ++i) {
        MediaItem item;
        // The "m" keeps film ids apart from the channels' "l" ids, as both loops count from 0.
        item.id = QStringLiteral("m%1").arg(i);
        item.name = QString::fromLatin1(kFilms[i].name);
        item.kind = MediaKind::movie;
        item.url = QString::fromLatin1(kFilms[i].url);
        item.cat = demo;
        item.rating = QStringLiteral("7.0");
        item.plot = QStringLiteral("Blender Foundation open movie (demo content).");
        movies.push_back(makeItem(std::move(item)));
    }
    return makeCatalog({{demo, QStringLiteral("Demo Channels")}}, {{demo, QStringLiteral("Open Movies")}}, {},
                       std::move(live), std::move(movies), {});
}

} // namespace brintle
