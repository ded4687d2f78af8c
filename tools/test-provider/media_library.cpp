#include "media_library.h"

#include "text_util.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#ifndef TEST_PROVIDER_MEDIA_DIR
#define TEST_PROVIDER_MEDIA_DIR ""
#endif

namespace brintle::testprovider {

namespace {

std::shared_ptr<const std::string> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::ostringstream buf;
    buf << in.rdbuf();
    return std::make_shared<const std::string>(buf.str());
}

void appendBe32(std::string &out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void appendChunk(std::string &out, const char *type, const std::string &data)
{
    appendBe32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    appendBe32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef *>(body.data()),
                                                      static_cast<uInt>(body.size()))));
}

std::string seconds(double s)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", s);
    return buf;
}

} // namespace

MediaLibrary::MediaLibrary(const std::string &folder)
{
    m_mp4 = readFile(folder + "/clip.mp4");
    m_ts = readFile(folder + "/clip.ts");
    std::ifstream index(folder + "/hls/index.m3u8");
    std::string line;
    double duration = 1.0;
    while (std::getline(index, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("#EXTINF:", 0) == 0) {
            duration = std::atof(line.c_str() + 8);
        } else if (!line.empty() && line[0] != '#') {
            auto bytes = readFile(folder + "/hls/" + line);
            if (!bytes) {
                m_segments.clear();
                return;
            }
            m_segments.push_back({duration, std::move(bytes)});
        }
    }
}

std::string MediaLibrary::defaultFolder()
{
    return TEST_PROVIDER_MEDIA_DIR;
}

std::shared_ptr<const std::string> MediaLibrary::segment(std::int64_t sequence) const
{
    if (m_segments.empty() || sequence < 0)
        return nullptr;
    return m_segments[static_cast<std::size_t>(sequence % static_cast<std::int64_t>(m_segments.size()))].bytes;
}

std::string MediaLibrary::livePlaylist(std::chrono::milliseconds elapsed, const std::string &segmentPrefix,
                                       int window) const
{
    if (m_segments.empty())
        return {};
    const auto count = static_cast<std::int64_t>(m_segments.size());
    // Every segment is taken as one target duration long, so the sequence follows the clock.
    double target = 0;
    for (const auto &s : m_segments)
        target = std::max(target, s.seconds);
    const auto current = static_cast<std::int64_t>(static_cast<double>(elapsed.count()) / 1000.0 / target);
    const std::int64_t first = std::max<std::int64_t>(0, current - window + 1);
    std::string out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:";
    appendInt(out, static_cast<std::int64_t>(std::ceil(target)));
    out += "\n#EXT-X-MEDIA-SEQUENCE:";
    appendInt(out, first);
    out += "\n#EXT-X-DISCONTINUITY-SEQUENCE:";
    appendInt(out, first / count);
    out += "\n";
    for (std::int64_t seq = first; seq <= current; ++seq) {
        // Timestamps restart each time the clip wraps around.
        if (seq != first && seq % count == 0)
            out += "#EXT-X-DISCONTINUITY\n";
        out += "#EXTINF:" + seconds(m_segments[static_cast<std::size_t>(seq % count)].seconds) + ",\n";
        out += segmentPrefix;
        appendInt(out, seq);
        out += ".ts\n";
    }
    return out;
}

std::string MediaLibrary::vodPlaylist(const std::string &segmentPrefix) const
{
    double target = 0;
    for (const auto &s : m_segments)
        target = std::max(target, s.seconds);
    std::string out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-TARGETDURATION:";
    appendInt(out, static_cast<std::int64_t>(std::ceil(target)));
    out += "\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (std::size_t i = 0; i < m_segments.size(); ++i) {
        out += "#EXTINF:" + seconds(m_segments[i].seconds) + ",\n" + segmentPrefix;
        appendInt(out, static_cast<std::int64_t>(i));
        out += ".ts\n";
    }
    out += "#EXT-X-ENDLIST\n";
    return out;
}

std::string pngImage(int width, int height, std::uint64_t key)
{
    const auto r = static_cast<char>(60 + key * 47 % 160);
    const auto g = static_cast<char>(60 + key * 89 % 160);
    const auto b = static_cast<char>(60 + key * 131 % 160);
    std::string raw;
    raw.reserve(static_cast<std::size_t>(height) * (1 + static_cast<std::size_t>(width) * 3));
    for (int y = 0; y < height; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < width; ++x) {
            raw.push_back(r);
            raw.push_back(g);
            raw.push_back(b);
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    packed.resize(packedSize);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBe32(header, static_cast<std::uint32_t>(width));
    appendBe32(header, static_cast<std::uint32_t>(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", packed);
    appendChunk(out, "IEND", {});
    return out;
}

} // namespace brintle::testprovider
