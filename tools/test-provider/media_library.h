#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Short clips made by ffmpeg at build time (H.264/AAC, 320x180): an MP4 file, an MPEG-TS
// file, HLS segments, the same segments at 640x360, and a Matroska file with an English subtitle
// track; and a 90 s MP4 film (H.264, 160x90, no sound). Live channels replay the segments in a sliding
// window that moves with the clock, as a live stream does; each pass over the clip has its timestamps and continuity
// counters moved on, so a player sees one unbroken stream.
namespace brintle::testprovider {

struct HlsSegment {
    double seconds = 1.0;
    std::shared_ptr<const std::string> bytes;
};

// The picture size of a set of HLS segments.
enum class Picture { small, big }; // 320x180, 640x360

// One picture size's HLS segments and what continuing them over further passes needs.
struct SegmentSet {
    std::vector<HlsSegment> segments;
    std::int64_t passTicks = 0;              // length of one pass over the clip, 90 kHz
    std::vector<std::uint32_t> packetsOfPid; // packets with payload per PID in one pass
};

class MediaLibrary
{
public:
    // Reads clip.mp4, clip.ts and hls/index.m3u8 with its segments from the folder (and
    // hls360/, subs.mkv, long.mp4). Missing files leave the library empty; the server then answers
    // media addresses with 404.
    explicit MediaLibrary(const std::string &folder);

    [[nodiscard]] bool ok() const { return m_mp4 && m_ts && !m_small.segments.empty(); }
    [[nodiscard]] std::shared_ptr<const std::string> mp4() const { return m_mp4; }
    [[nodiscard]] std::shared_ptr<const std::string> ts() const { return m_ts; }
    // long.mp4: 90 s without sound, for positions that need a title of a minute or more.
    [[nodiscard]] std::shared_ptr<const std::string> longMp4() const { return m_longMp4; }
    // subs.mkv: the short clip with a subtitle track, "First subtitle" then "Second subtitle".
    [[nodiscard]] std::shared_ptr<const std::string> subsMkv() const { return m_subsMkv; }
    [[nodiscard]] const std::vector<HlsSegment> &segments() const { return m_small.segments; }

    // A live media playlist: `window` segments ending at the one playing `elapsed` after the
    // start, numbered by a sequence that keeps growing; segment addresses are
    // `segmentPrefix` + number + ".ts".
    [[nodiscard]] std::string livePlaylist(std::chrono::milliseconds elapsed, const std::string &segmentPrefix,
                                           int window = 4) const;
    // The whole clip as a finished playlist.
    [[nodiscard]] std::string vodPlaylist(const std::string &segmentPrefix) const;
    // Bytes of the segment with the given sequence number: the clip's segments over again,
    // with timestamps continuing from the previous pass. Both picture sizes share timestamps.
    [[nodiscard]] std::shared_ptr<const std::string> segment(std::int64_t sequence,
                                                             Picture picture = Picture::small) const;

    // Build-time folder of the generated clips.
    [[nodiscard]] static std::string defaultFolder();

private:
    std::shared_ptr<const std::string> m_mp4, m_ts, m_longMp4, m_subsMkv;
    SegmentSet m_small, m_big;
};

// The first presentation time stamp (90 kHz) in MPEG-TS bytes, or -1.
[[nodiscard]] std::int64_t firstPts(const std::string &ts);

// A solid-colour PNG image; the colour follows the key, so tiles look different.
[[nodiscard]] std::string pngImage(int width, int height, std::uint64_t key);
// A baseline JPEG of a diagonal colour ramp with a lighter disc in the middle, its colours
// chosen by `key`, so a picture looks like a picture and two keys differ.
[[nodiscard]] std::string jpegImage(int width, int height, std::uint64_t key, int quality = 85);
// A PNG whose header claims width x height while it carries only a few bytes of data.
[[nodiscard]] std::string pngClaiming(std::uint32_t width, std::uint32_t height);

} // namespace brintle::testprovider
