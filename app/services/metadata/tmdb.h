#pragma once

#include "models/media.h"
#include "models/title_details.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

// A provider's item name as a search title: bracketed parts, a leading country or
// language tag, quality and release words and years removed, blanks collapsed.
[[nodiscard]] QString cleanTitle(QStringView name);

// The first whole-word year 19xx or 20xx in a name.
[[nodiscard]] std::optional<QString> firstYearIn(QStringView name);

// The film and television metadata web service, with the user's own key. Every operation
// answers nothing on any failure (no key, a live item, no answer in time, a status other
// than 200, an unreadable answer) and never throws. The key travels in the query, so
// request addresses are never logged or shown. A service object may be dropped while its
// operations run.
class TmdbService
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{15000};

    // `apiHost` and `imageHost` are scheme and host of the two services, without a slash.
    explicit TmdbService(QString apiKey, QString apiHost = QStringLiteral("https://api.themoviedb.org"),
                         QString imageHost = QStringLiteral("https://image.tmdb.org"),
                         std::chrono::milliseconds timeout = defaultTimeout);

    [[nodiscard]] const QString &apiKey() const { return m_config.apiKey; }

    // The details of a film or series.
    [[nodiscard]] QCoro::Task<TmdbInfoPtr> lookup(const MediaItem &item) const;
    // A poster address; an empty text when the search found no title with a poster.
    [[nodiscard]] QCoro::Task<std::optional<QString>> posterFor(const MediaItem &item) const;
    // A list relative to the API root, e.g. "trending/movie/week".
    [[nodiscard]] QCoro::Task<std::optional<std::vector<DiscoverTitle>>> discoverList(QString path, bool isTv) const;

    struct Config {
        QString apiKey;
        QString apiHost;
        QString imageHost;
        std::chrono::milliseconds timeout;
    };

private:
    Config m_config;
};

} // namespace brintle
