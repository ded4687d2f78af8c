#pragma once

#include <QString>
#include <QStringList>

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

} // namespace brintle
