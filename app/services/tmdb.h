#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace brintle {

// One cast or crew member.
struct Person {
    QString name;
    std::optional<QString> role;
    std::optional<QString> photo;
};

// Technical facts of a provider's file, as its film information states them.
struct TechInfo {
    std::optional<QString> videoCodec;
    std::optional<QString> audioCodec;
    std::optional<QString> container;
    std::optional<QString> language;
    std::optional<int> width;
    std::optional<int> height;
    std::optional<int> channelCount;
    std::optional<qint64> bitrate;

    // "Mono", "Stereo", "5.1", "7.1" or "<n> ch".
    [[nodiscard]] std::optional<QString> channels() const;
    // "4K", "1080p", "720p" or "<height>p"; none unless both sizes are known and positive.
    [[nodiscard]] std::optional<QString> resolution() const;
};

// The details of one title, from the metadata service or from the provider's own information.
struct TmdbInfo {
    std::optional<QString> overview;
    std::optional<double> voteAverage;
    std::optional<QString> year;
    std::optional<QString> backdrop;
    std::optional<QString> poster;
    std::optional<int> runtime;
    QStringList cast;
    std::optional<QString> trailer;
    std::vector<Person> people;
    QStringList genres;
    QStringList directors;
    QStringList countries;
    std::optional<QString> certification;
    std::optional<QString> status;
    std::optional<QString> network;
    std::optional<QString> tagline;
    std::optional<int> seasons;
    std::optional<int> episodes;
    std::optional<TechInfo> tech;
};

using TmdbInfoPtr = std::shared_ptr<const TmdbInfo>;

// Field by field, first winning: texts when not blank, lists when not empty, anything else
// when present. Either side missing answers the other one itself.
[[nodiscard]] TmdbInfoPtr mergeInfo(const TmdbInfoPtr &first, const TmdbInfoPtr &second);

// One entry of a trending or popular list of the metadata service.
struct DiscoverTitle {
    QString title; // never empty
    std::optional<int> year;
    std::optional<QString> poster;
    std::optional<double> voteAverage; // only when above 0
    QString overview;
    bool isTv = false;

    bool operator==(const DiscoverTitle &) const = default;
};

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
