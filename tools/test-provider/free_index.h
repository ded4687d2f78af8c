#pragma once

#include "catalog_generator.h"

#include <optional>
#include <string>
#include <string_view>

// The public free-playlist index: a countries list and one playlist per country, language and
// category, made from the live channels of the catalog. Its streams need no account.
namespace brintle::testprovider {

// api/countries.json: every country of countries(), with name, code, languages and flag, plus
// two entries a reader has to skip (a numeric code, a missing name).
[[nodiscard]] std::string freeCountriesJson();

enum class FreeListKind { Country, Language, Category };

// The playlist of one key ("uk" stands for GB, as the index names it); none for an unknown key.
// Stream addresses are {base}/free/{stream id}.m3u8.
[[nodiscard]] std::optional<std::string> freePlaylist(const GeneratedCatalog &catalog, FreeListKind kind,
                                                      std::string_view key, const std::string &base);

// Language codes and category ids the index knows.
[[nodiscard]] const std::vector<std::string_view> &freeLanguageCodes();
[[nodiscard]] const std::vector<std::string_view> &freeCategoryIds();

} // namespace brintle::testprovider
