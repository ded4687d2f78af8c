#pragma once

#include "catalog_generator.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brintle::testprovider {

struct Programme {
    std::int64_t start = 0; // seconds since the epoch, UTC
    std::int64_t stop = 0;
    std::string title;
    std::string subtitle; // may be empty
    std::string desc;
    std::string_view category;
    std::string_view lang;
};

struct GuideChannel {
    std::string id;
    std::string name;
    std::string_view genre;
    std::string_view lang;
};

// One entry per distinct guide id of the catalog, in catalog order.
[[nodiscard]] std::vector<GuideChannel> guideChannels(const GeneratedCatalog &catalog);

// The schedule of one channel for the UTC day starting at `dayStart` (a multiple of 86,400):
// back-to-back programmes covering the whole day. The same channel and day always give the
// same programmes, so the full guide and the short guide agree.
void programmesOfDay(const GuideChannel &channel, std::int64_t dayStart, std::uint64_t seed,
                     const std::function<void(const Programme &)> &sink);

struct GuideSpec {
    std::int64_t start = 0; // first day, rounded down to midnight UTC
    int days = 3;
    int maxChannels = 2000; // 0: all
    std::uint64_t seed = 1;
};

// An XMLTV document: <channel> elements, then every channel's programmes.
[[nodiscard]] std::string xmltvGuide(const std::vector<GuideChannel> &channels, const GuideSpec &spec);
[[nodiscard]] std::string xmltvGuide(const GeneratedCatalog &catalog, const GuideSpec &spec);
// A guide of `channels` channels for benchmarks (2,000 channels x 7 days is about 100 MB).
[[nodiscard]] std::string xmltvGuide(int channels, int days, std::int64_t start, std::uint64_t seed = 1);

[[nodiscard]] std::int64_t dayFloor(std::int64_t epochSeconds);

} // namespace brintle::testprovider
