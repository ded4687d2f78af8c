// The pure rules of casting: the content type by the address's ending, and the devices made of
// announced services.
#include "services/cast/cast_messages.h"

#include <gtest/gtest.h>

using namespace brintle;

namespace {

// The type comes from the ending of the path alone. In the first row the query ends in .mkv, yet
// .m3u8 decides; a fragment such as #t=3 is cut off as well, and M3U matches whatever its case. A
// path with no ending falls back to video/mp4, and text that is no address is still judged by its
// ending.
TEST(CastMessagesTest, ContentTypeByThePathsEnding)
{
    const struct {
        const char *url;
        const char *type;
    } cases[] = {
        {"http://h.test/live/u/p/7.m3u8?token=a.mkv", "application/x-mpegURL"},
        {"http://h.test/list.M3U", "application/x-mpegURL"},
        {"http://h.test/manifest.mpd", "application/dash+xml"},
        {"http://h.test/movie/u/p/42.mkv", "video/x-matroska"},
        {"http://h.test/clip.webm#t=3", "video/webm"},
        {"http://h.test/live/u/p/7.ts", "video/mp2t"},
        {"http://h.test/play/abc", "video/mp4"},
        {"http://h.test/movie.mp4", "video/mp4"},
        {"not an address.mkv", "video/x-matroska"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(castContentType(QString::fromUtf8(c.url)), QString::fromUtf8(c.type)) << c.url;
}

TEST(CastMessagesTest, DevicesFromAnnouncements)
{
    // Builds one announcement on port 8009, so a row spells out only the name, the TXT records
    // and, where it matters, the host.
    const auto service = [](const char *name, QHash<QString, QString> txt, const char *host = "10.0.0.5") {
        return DnsSdService{QString::fromUtf8(name), QString::fromUtf8(host), 8009, std::move(txt)};
    };
    const struct {
        const char *label;
        QList<DnsSdService> services;
        std::vector<CastDevice> devices;
    } cases[] = {
        {"model and name",
         {service("Chromecast-1a2b", {{"md", "Chromecast"}, {"fn", "Living Room"}, {"id", "1a2b"}})},
         {{"Chromecast-1a2b", "Chromecast - Living Room", "10.0.0.5", 8009}}},
        {"model only",
         {service("Chromecast-1a2b", {{"md", "Chromecast Ultra"}})},
         {{"Chromecast-1a2b", "Chromecast Ultra", "10.0.0.5", 8009}}},
        {"name only",
         {service("TV-77", {{"fn", "Kitchen TV"}, {"md", "  "}})},
         {{"TV-77", "Kitchen TV", "10.0.0.5", 8009}}},
        {"neither", {service("TV-77", {})}, {{"TV-77", "TV-77", "10.0.0.5", 8009}}},
        {"the same service twice",
         {service("TV-77", {{"fn", "Kitchen TV"}}, "10.0.0.7"), service("TV-77", {{"fn", "Kitchen TV"}}, "10.0.0.8"),
          service("TV-78", {{"fn", "Hall"}}, "10.0.0.9")},
         {{"TV-77", "Kitchen TV", "10.0.0.7", 8009}, {"TV-78", "Hall", "10.0.0.9", 8009}}},
        {"not resolved", {service("TV-79", {{"fn", "Attic"}}, "")}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(castDevicesFrom(c.services), c.devices) << c.label;
}

TEST(CastMessagesTest, LoadWithoutPosterHasNoImages)
{
    // The empty third argument is the poster; the true after it makes the stream LIVE, and 5 is
    // the request id.
    const QJsonObject load = castLoadMessage(QStringLiteral("http://h.test/a.ts"), QStringLiteral("News"), {}, true, 5);
    const QJsonObject metadata = load["media"].toObject()["metadata"].toObject();
    // The whole object is compared, so even an empty images member would fail here.
    EXPECT_EQ(metadata, QJsonObject({{"metadataType", 0}, {"title", "News"}}));
    EXPECT_EQ(load["requestId"].toInt(), 5);
    EXPECT_EQ(load["media"].toObject()["streamType"].toString(), "LIVE");
}

} // namespace
