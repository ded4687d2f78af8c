#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <memory>
#include <vector>

namespace brintle {

class HttpClient;

// One public playlist the free playlists screen offers.
struct FreeList {
    QString id;
    QString name;
    QString description;
    QString url;
    bool large = false;
};

using FreeLists = std::vector<FreeList>;
using FreeListsPtr = std::shared_ptr<const FreeLists>;

// The public free-playlist index: countries fetched from it, fixed languages and categories.
class FreePlaylists
{
public:
    static constexpr std::chrono::milliseconds kCountriesLimit{20000};

    // `index` is the scheme and host the addresses start with.
    explicit FreePlaylists(QString index = defaultIndex());

    [[nodiscard]] static QString defaultIndex();
    [[nodiscard]] const QString &index() const { return m_index; }

    // The index's countries, or the built-in ones when they cannot be had. Never fails.
    // `client` must outlive the task; null means the shared provider client.
    [[nodiscard]] QCoro::Task<FreeListsPtr> loadFreeCountries(HttpClient *client = nullptr,
                                                              std::chrono::milliseconds limit = kCountriesLimit) const;
    // One list per object with text "name" and "code", sorted by name; anything else: empty.
    [[nodiscard]] FreeLists freeCountriesFrom(const nlohmann::json &value) const;

    [[nodiscard]] const FreeListsPtr &fallbackCountries() const { return m_fallback; }
    [[nodiscard]] const FreeListsPtr &freeLanguages() const { return m_languages; }
    [[nodiscard]] const FreeListsPtr &freeCategories() const { return m_categories; }

private:
    QString m_index;
    FreeListsPtr m_fallback, m_languages, m_categories;
};

// "Free: <name>" for one list, else "Free channels (<n> lists)".
[[nodiscard]] QString freeSourceName(const FreeLists &chosen);

struct MergedPlaylistOptions {
    static constexpr int kBatchSize = 6;
    static constexpr std::chrono::milliseconds kRequestLimit{60000};

    HttpClient *client = nullptr;                    // null: the shared provider client; must outlive the task
    std::chrono::milliseconds limit = kRequestLimit; // each answer's wait and any stall (setProgressLimits)
};

// Downloads the playlists six at a time, one batch after another, parses each on a worker
// and merges those that loaded. Fails, naming the first failure, when none loads.
[[nodiscard]] QCoro::Task<CatalogPtr> loadMergedPlaylists(QStringList urls, MergedPlaylistOptions options = {});

// Joins catalogs: an address seen before is dropped, ids become "<catalog>-<id>".
[[nodiscard]] CatalogPtr mergeCatalogs(const std::vector<CatalogPtr> &catalogs);

} // namespace brintle
