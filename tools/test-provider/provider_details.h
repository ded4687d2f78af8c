#pragma once

#include "catalog_generator.h"

#include <cstdint>
#include <string>

// Per-title answers of the player API: film and series details with episodes, and the short
// guide of one channel.
namespace brintle::testprovider {

// Answer of get_vod_info; unknown ids get the empty shape real servers send.
[[nodiscard]] std::string vodInfoJson(const GeneratedCatalog &catalog, int vodId, const Links &links = {});

// Answer of get_series_info with seasons and episodes. With `now` (seconds since the epoch), the
// episodes of the fresh series are dated back from that day, two days apart, the last one on it.
[[nodiscard]] std::string seriesInfoJson(const GeneratedCatalog &catalog, int seriesId, const Links &links = {},
                                         std::int64_t now = 0);
// The series whose newest episodes are dated from the current day: the first with exactly two
// seasons; 0 when there is none.
[[nodiscard]] int freshSeriesId(const GeneratedCatalog &catalog);
[[nodiscard]] int episodesInSeason(const GeneratedCatalog &catalog, const Show &show, int season);
// Episode ids are unique across the catalog and map back to their series.
[[nodiscard]] int episodeId(const Show &show, int season, int episode);

// Answer of get_short_epg: the programmes from the one running at `now` on, at most `limit`;
// times in the provider's own clock (`clockOffset` seconds ahead of UTC).
[[nodiscard]] std::string shortEpgJson(const GeneratedCatalog &catalog, int streamId, int limit, std::int64_t now,
                                       std::int64_t clockOffset = 0);

} // namespace brintle::testprovider
