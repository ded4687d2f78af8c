/*
 * Holds media clips in memory, turns a short set of HLS segments into an endless stream, and draws
 * PNG and JPEG pictures from a key. On construction, readSegments measures how long one pass over
 * the segments lasts and how many payload packets each PID has. segment() uses both to move
 * timestamps and continuity counters on, so that one pass follows another without a break.
 * livePlaylist and segment share one sequence numbering: the playlist names numbers far beyond the
 * stored segments, and segment makes the bytes when asked. Files that cannot be read leave null
 * pointers or empty sets, which callers have to expect.
 */
#include "media_library.h"

#include "text_util.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

// libjpeg's header needs FILE declared first.
#include <jpeglib.h>

#ifndef TEST_PROVIDER_MEDIA_DIR
#define TEST_PROVIDER_MEDIA_DIR ""
#endif

namespace brintle::testprovider {

namespace {

using Bytes = std::shared_ptr<const std::string>;

// Null means the file could not be opened; an empty file gives an empty string. The shared pointer
// lets the same bytes be handed out many times without a copy.
std::shared_ptr<const std::string> readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    std::ostringstream buf;
    buf << in.rdbuf();
    return std::make_shared<const std::string>(buf.str());
}

// Highest byte first, as PNG wants its numbers: 0x01020304 is written as 01 02 03 04.
void appendBe32(std::string &out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// A PNG chunk is length, type, data and checksum. The length counts the data alone, while the
// checksum covers type and data, hence the joined `body`. `type` has to have four characters.
void appendChunk(std::string &out, const char *type, const std::string &data)
{
    appendBe32(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    appendBe32(out,
               static_cast<std::uint32_t>(
                   crc32(0, reinterpret_cast<const Bytef *>(body.data()), static_cast<uInt>(body.size()))));
}

constexpr std::size_t kPacket = 188;
// MPEG timestamps have 33 bits and start again from zero, so each sum is masked with this.
constexpr std::int64_t kTimestampMask = (std::int64_t{1} << 33) - 1;

// A PID has 13 bits: the low five of byte 1, then byte 2. Bytes 0x41 0x00 give 256. The result is
// at most 8191, which fits the tables of 8192 entries.
int pidOf(const unsigned char *p)
{
    return ((p[1] & 0x1f) << 8) | p[2];
}

// The 33 bits are spread over five bytes in groups of 3, 15 and 15, each followed by a marker bit
// that is skipped here.
std::int64_t readTimestamp(const unsigned char *p)
{
    return (static_cast<std::int64_t>((p[0] >> 1) & 7) << 30) | (static_cast<std::int64_t>(p[1]) << 22)
        | (static_cast<std::int64_t>(p[2] >> 1) << 15) | (static_cast<std::int64_t>(p[3]) << 7) | (p[4] >> 1);
}

// The reverse of readTimestamp. The top four bits of the first byte are kept, as they tell which
// kind of timestamp it is, and the three marker bits are set to 1.
void writeTimestamp(unsigned char *p, std::int64_t ts)
{
    p[0] = static_cast<unsigned char>((p[0] & 0xf0) | ((ts >> 29) & 0x0e) | 1);
    p[1] = static_cast<unsigned char>(ts >> 22);
    p[2] = static_cast<unsigned char>(((ts >> 14) & 0xfe) | 1);
    p[3] = static_cast<unsigned char>(ts >> 7);
    p[4] = static_cast<unsigned char>(((ts << 1) & 0xfe) | 1);
}

// Calls `visit` with each packet and the offset of a PES header in it (0 when none).
template<typename Packet, typename Visit>
void forEachPacket(Packet *data, std::size_t size, Visit visit)
{
    // Steps in whole packets, so a shorter rest at the end is left out. A packet without the 0x47
    // sync byte is passed over; there is no search for a new start.
    for (std::size_t off = 0; off + kPacket <= size; off += kPacket) {
        Packet *p = data + off;
        if (p[0] != 0x47)
            continue;
        const int control = (p[3] >> 4) & 3;
        std::size_t pos = 4;
        // An adaptation field puts its length byte and contents before the payload: a length of 7
        // moves the payload from byte 4 to byte 12.
        if (control & 2)
            pos = 5 + static_cast<std::size_t>(p[4]);
        // The bound comes before the reads at `pos`. Its 19 bytes cover the header through both
        // timestamps, so visitors can read offsets 9 to 18 without a check of their own. Accepted
        // stream ids are 0xbd (private) and 0xc0 to 0xef (audio and video). As `pos` is at least
        // 4, 0 is free to mean none.
        const bool pes = (p[1] & 0x40) && (control & 1) && pos + 19 <= kPacket && p[pos] == 0 && p[pos + 1] == 0
            && p[pos + 2] == 1 && (p[pos + 3] == 0xbd || (p[pos + 3] >= 0xc0 && p[pos + 3] <= 0xef));
        visit(p, pes ? pos : 0);
    }
}

// Moves every timestamp of MPEG-TS bytes on by `ticks` and every continuity counter of a PID
// on by `counterShift(pid)`.
template<typename Shift>
std::string shiftedTransportStream(const std::string &ts, std::int64_t ticks, Shift counterShift)
{
    // Works on a copy, because the stored segment is shared and is the base for every later pass.
    std::string out = ts;
    forEachPacket(reinterpret_cast<unsigned char *>(out.data()), out.size(), [&](unsigned char *p, std::size_t pes) {
        const int control = (p[3] >> 4) & 3;
        // Counters advance only on packets with a payload. Just the low four bits change, wrapping
        // at 16: counter 14 moved by 5 becomes 3.
        if (control & 1)
            p[3] = static_cast<unsigned char>((p[3] & 0xf0) | ((p[3] + counterShift(pidOf(p))) & 0x0f));
        // The clock reference needs a field of at least 7 bytes, one for flags and six for the
        // clock. Its 33-bit base moves by the same ticks as the timestamps, so the two stay in
        // step; the finer extension is left as it is.
        if ((control & 2) && p[4] >= 7 && (p[5] & 0x10)) {
            std::int64_t base =
                (static_cast<std::int64_t>(p[6]) << 25) | (p[7] << 17) | (p[8] << 9) | (p[9] << 1) | (p[10] >> 7);
            base = (base + ticks) & kTimestampMask;
            p[6] = static_cast<unsigned char>(base >> 25);
            p[7] = static_cast<unsigned char>(base >> 17);
            p[8] = static_cast<unsigned char>(base >> 9);
            p[9] = static_cast<unsigned char>(base >> 1);
            p[10] = static_cast<unsigned char>((p[10] & 0x7f) | ((base & 1) << 7));
        }
        if (!pes)
            return;
        // 2 means a presentation time only, 3 means a decoding time follows it at offset 14. Both
        // have to move by the same amount to keep frame order.
        const int flags = p[pes + 7] >> 6;
        if (flags & 2)
            writeTimestamp(p + pes + 9, (readTimestamp(p + pes + 9) + ticks) & kTimestampMask);
        if (flags == 3)
            writeTimestamp(p + pes + 14, (readTimestamp(p + pes + 14) + ticks) & kTimestampMask);
    });
    return out;
}

std::string seconds(double s)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f", s);
    return buf;
}

// The segments listed by an HLS index, and what continuing them over passes needs; empty when
// a segment is missing.
SegmentSet readSegments(const std::string &folder)
{
    SegmentSet set;
    std::ifstream index(folder + "/index.m3u8");
    std::string line;
    // Used for a segment that has no #EXTINF line before it.
    double duration = 1.0;
    while (std::getline(index, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("#EXTINF:", 0) == 0) {
            // Skips the 8 characters of "#EXTINF:"; atof stops at the comma, so "#EXTINF:2.5,"
            // gives 2.5.
            duration = std::atof(line.c_str() + 8);
        } else if (!line.empty() && line[0] != '#') {
            auto bytes = readFile(folder + "/" + line);
            if (!bytes)
                return {};
            set.segments.push_back({duration, std::move(bytes)});
        }
    }
    // One pass lasts as long as its longest stream, last frame included, so the next pass
    // never overlaps it (AAC frames do not end exactly where the video does).
    struct Span {
        // -1 marks a PID without timestamps, as real ones are never negative.
        std::int64_t first = -1, last = -1, step = 0;
    };
    std::vector<Span> spans(8192);
    set.packetsOfPid.assign(8192, 0);
    for (const auto &seg : set.segments) {
        const auto *data = reinterpret_cast<const unsigned char *>(seg.bytes->data());
        forEachPacket(data, seg.bytes->size(), [&](const unsigned char *p, std::size_t pes) {
            const auto pid = static_cast<std::size_t>(pidOf(p));
            // Counts payload packets only, to match how the counters advance.
            if ((p[3] >> 4) & 1)
                ++set.packetsOfPid[pid];
            if (!pes || !((p[pes + 7] >> 6) & 2))
                return;
            const std::int64_t pts = readTimestamp(p + pes + 9);
            Span &span = spans[pid];
            // `step` ends up as the gap between the last two timestamps and stands for the length
            // of the last frame. Times 0, 3000 and 6000 give 6000 - 0 + 3000 = 9000 ticks. Spans
            // live outside the segment loop, so they run across the whole pass.
            if (span.first < 0)
                span.first = pts;
            else
                span.step = pts - span.last;
            span.last = pts;
        });
    }
    for (const Span &span : spans)
        if (span.first >= 0)
            set.passTicks = std::max(set.passTicks, span.last - span.first + span.step);
    return set;
}

} // namespace

MediaLibrary::MediaLibrary(const std::string &folder)
{
    m_mp4 = readFile(folder + "/clip.mp4");
    m_ts = readFile(folder + "/clip.ts");
    m_longMp4 = readFile(folder + "/long.mp4");
    m_subsMkv = readFile(folder + "/subs.mkv");
    m_small = readSegments(folder + "/hls");
    m_big = readSegments(folder + "/hls360");
}

// Gives -1 when no packet carries a presentation time.
std::int64_t firstPts(const std::string &ts)
{
    std::int64_t found = -1;
    forEachPacket(reinterpret_cast<const unsigned char *>(ts.data()), ts.size(),
                  [&](const unsigned char *p, std::size_t pes) {
                      if (found < 0 && pes && (p[pes + 7] >> 6) & 2)
                          found = readTimestamp(p + pes + 9);
                  });
    return found;
}

std::string MediaLibrary::defaultFolder()
{
    return TEST_PROVIDER_MEDIA_DIR;
}

// With 3 segments, sequence 7 is pass 2, segment 1: its timestamps move on by two pass lengths.
// Null for a negative sequence or when no segments were loaded.
std::shared_ptr<const std::string> MediaLibrary::segment(std::int64_t sequence, Picture picture) const
{
    const SegmentSet &set = picture == Picture::big ? m_big : m_small;
    if (set.segments.empty() || sequence < 0)
        return nullptr;
    const auto count = static_cast<std::int64_t>(set.segments.size());
    const std::int64_t pass = sequence / count;
    const Bytes &bytes = set.segments[static_cast<std::size_t>(sequence % count)].bytes;
    // The first pass needs no change, so the stored bytes are shared instead of copied.
    if (pass == 0)
        return bytes;
    return std::make_shared<const std::string>(shiftedTransportStream(*bytes, pass * set.passTicks, [&](int pid) {
        // Earlier passes have already used this many counter steps: 10 packets a pass give 30 by
        // pass 3, and 30 % 16 = 14. The product is taken in 64 bits, since `pass` grows without a
        // limit.
        return static_cast<int>((static_cast<std::int64_t>(set.packetsOfPid[static_cast<std::size_t>(pid)]) * pass)
                                % 16);
    }));
}

// Lists up to `window` segments ending with the current one. There is no end marker, so players
// keep reloading it. Empty when no segments were loaded.
std::string MediaLibrary::livePlaylist(std::chrono::milliseconds elapsed, const std::string &segmentPrefix,
                                       int window) const
{
    if (m_small.segments.empty())
        return {};
    const auto count = static_cast<std::int64_t>(m_small.segments.size());
    // Every segment is taken as one target duration long, so the sequence follows the clock.
    double target = 0;
    for (const auto &s : m_small.segments)
        target = std::max(target, s.seconds);
    // With a target of 2 seconds, 10 seconds elapsed give sequence 5, and a window of 3 lists 3, 4
    // and 5. Near the start the list is shorter, because `first` stops at 0.
    const auto current = static_cast<std::int64_t>(static_cast<double>(elapsed.count()) / 1000.0 / target);
    const std::int64_t first = std::max<std::int64_t>(0, current - window + 1);
    std::string out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:";
    // The tag takes whole seconds and must not be below a segment's length, so it is rounded up.
    appendInt(out, static_cast<std::int64_t>(std::ceil(target)));
    out += "\n#EXT-X-MEDIA-SEQUENCE:";
    appendInt(out, first);
    out += "\n";
    for (std::int64_t seq = first; seq <= current; ++seq) {
        out += "#EXTINF:" + seconds(m_small.segments[static_cast<std::size_t>(seq % count)].seconds) + ",\n";
        out += segmentPrefix;
        appendInt(out, seq);
        out += ".ts\n";
    }
    return out;
}

// Lists a single pass and closes it with the end marker. Without segments it still returns a
// playlist, only with no entries, unlike livePlaylist.
std::string MediaLibrary::vodPlaylist(const std::string &segmentPrefix) const
{
    double target = 0;
    for (const auto &s : m_small.segments)
        target = std::max(target, s.seconds);
    std::string out = "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-PLAYLIST-TYPE:VOD\n#EXT-X-TARGETDURATION:";
    appendInt(out, static_cast<std::int64_t>(std::ceil(target)));
    out += "\n#EXT-X-MEDIA-SEQUENCE:0\n";
    for (std::size_t i = 0; i < m_small.segments.size(); ++i) {
        out += "#EXTINF:" + seconds(m_small.segments[i].seconds) + ",\n" + segmentPrefix;
        appendInt(out, static_cast<std::int64_t>(i));
        out += ".ts\n";
    }
    out += "#EXT-X-ENDLIST\n";
    return out;
}

// One flat colour worked out from `key`, so the same key gives the same picture. Key 1 gives 107,
// 149, 191; each channel stays between 60 and 219.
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
    // compressBound gives the worst case. compress2 then sets `packedSize` to the real length, and
    // the resize drops the unused tail.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize, reinterpret_cast<const Bytef *>(raw.data()),
              static_cast<uLong>(raw.size()), 6);
    packed.resize(packedSize);
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBe32(header, static_cast<std::uint32_t>(width));
    appendBe32(header, static_cast<std::uint32_t>(height));
    // The length is spelled out because the text holds zero bytes and would otherwise end at the
    // first.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", packed);
    appendChunk(out, "IEND", {});
    return out;
}

// Draws a diagonal colour ramp with a brighter disc in the middle, coloured by `key`. Rows are
// made and compressed one at a time, so only the compressed picture is held whole.
std::string jpegImage(int width, int height, std::uint64_t key, int quality)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // errors. The standard one ends the process on a fatal error.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; they also set a
    // quality, so ours comes after.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    const int r = static_cast<int>(40 + key * 47 % 150);
    const int g = static_cast<int>(40 + key * 89 % 150);
    const int b = static_cast<int>(40 + key * 131 % 150);
    const double cx = width / 2.0;
    const double cy = height / 2.0;
    const double disc = std::min(width, height) / 4.0;
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Runs from 0 at the top left to nearly 1 at the bottom right. Red and green are
            // scaled from 0.5 up to 1.5 and blue the other way; with the lift a value can pass
            // 255, hence the min.
            const double ramp = (double(x) / width + double(y) / height) / 2.0;
            const bool inside = (x - cx) * (x - cx) + (y - cy) * (y - cy) < disc * disc;
            const int lift = inside ? 70 : 0;
            auto *px = &row[static_cast<std::size_t>(x) * 3];
            px[0] = static_cast<unsigned char>(std::min(255, int(r * (0.5 + ramp)) + lift));
            px[1] = static_cast<unsigned char>(std::min(255, int(g * (0.5 + ramp)) + lift));
            px[2] = static_cast<unsigned char>(std::min(255, int(b * (1.5 - ramp)) + lift));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    // `buffer` and `size` are final only after jpeg_finish_compress, and the bytes have to be
    // copied before the free below.
    std::string out(reinterpret_cast<const char *>(buffer), size);
    jpeg_destroy_compress(&info);
    free(buffer); // NOLINT(cppcoreguidelines-no-malloc): jpeg_mem_dest allocates with malloc
    return out;
}

// A PNG whose header states any size while the data is just 64 zero bytes instead of a compressed
// picture. The chunks are well formed with correct checksums, so the size can be read, but there
// are no pixels to decode. The result is 121 bytes long whatever the size stated.
std::string pngClaiming(std::uint32_t width, std::uint32_t height)
{
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header;
    appendBe32(header, width);
    appendBe32(header, height);
    header += std::string("\x08\x02\x00\x00\x00", 5);
    appendChunk(out, "IHDR", header);
    appendChunk(out, "IDAT", std::string(64, '\0'));
    appendChunk(out, "IEND", {});
    return out;
}

} // namespace brintle::testprovider
