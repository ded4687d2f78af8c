#pragma once

#include "catalog_generator.h"

#include <map>
#include <string>

// A stand-in for the film and television metadata web service (API version 3): searches,
// details with credits, videos and age ratings, and the trending and top-rated lists, over
// a small fixed set of titles chosen to show the service's awkward answers (long casts,
// blank and foreign-only ratings, lists with unusable entries, an id given as text).
namespace brintle::testprovider {

// The only key the stand-in accepts; any other, or none, gets the service's 401 answer.
inline constexpr const char *kMetadataKey = "test-metadata-key";

struct MetadataReply {
    int status = 200;
    std::string body; // JSON
};

// `path` is what follows "/3/" in the request path; `query` the decoded query parameters.
// "trending/tv/week", "movie/popular", "tv/popular" and "movie/top_rated" list a few titles of
// `catalog` as the service names them (no prefix, year or quality tag), between titles no
// generated catalog holds; without a catalog, only those.
[[nodiscard]] MetadataReply metadataAnswer(const std::string &path,
                                           const std::multimap<std::string, std::string> &query,
                                           const GeneratedCatalog *catalog = nullptr);

} // namespace brintle::testprovider
