#pragma once

#include "models/media.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace brintle {

class MpvEngine;

// One search result of the subtitle service.
struct SubtitleHit {
    QString fileId;
    QString fileName; // the file's name, else the release name, else empty
    QString language; // as the service gives it
    int downloadCount = 0;
    bool hearingImpaired = false;
    bool operator==(const SubtitleHit &) const = default;
};

// A failure of the subtitle service, as one finished sentence for the user.
class SubtitleSearchError : public std::runtime_error
{
public:
    explicit SubtitleSearchError(const QString &message) : std::runtime_error(message.toStdString()) {}
    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
};

struct SeasonEpisode {
    int season = 0;
    int episode = 0;
    bool operator==(const SeasonEpisode &) const = default;
};

// The season and episode a title names, as in "S02E05", "s2 e5" or "2x05".
[[nodiscard]] std::optional<SeasonEpisode> parseSeasonEpisode(QStringView title);

// Query parameters in the order they are sent.
using SubtitleQuery = QList<QPair<QString, QString>>;

// The client of the subtitle search web service, made for one search from the user's settings.
// The key, the user name and the password go to the service only: never into a log, a notice or
// an error text. Every call runs on the plain HTTP client with its own time limit.
class SubtitleSearch
{
public:
    static constexpr std::chrono::milliseconds defaultTimeout{20000};
    static constexpr const char *defaultBase = "https://api.opensubtitles.com/api/v1/";
    // The largest subtitle text handed to the engine.
    static constexpr qint64 maxTextBytes = qint64(16) << 20;

    // `base` is the service's address ending in "/api/v1/"; every endpoint is resolved against it.
    explicit SubtitleSearch(QString apiKey, QString username = {}, QString password = {},
                            QString base = QString::fromLatin1(defaultBase),
                            std::chrono::milliseconds timeout = defaultTimeout);

    // The search parameters for an item; an episode when both numbers are given.
    [[nodiscard]] static SubtitleQuery queryFor(const MediaItem &item, std::optional<int> season,
                                                std::optional<int> episode, const QString &language);
    // Throws SubtitleSearchError for the service's refusals; transfer failures as they are.
    [[nodiscard]] QCoro::Task<QList<SubtitleHit>> search(SubtitleQuery query) const;
    // A search answer's hits in the service's order; those without a file are left out.
    [[nodiscard]] static QList<SubtitleHit> parseHits(const QByteArray &text);
    // Signs in when an account is set, asks for the link and fetches the file's text.
    [[nodiscard]] QCoro::Task<QString> download(SubtitleHit hit) const;

    struct Config {
        QString apiKey;
        QString username;
        QString password;
        QString base;
        std::chrono::milliseconds timeout;
    };

private:
    Config m_config;
};

// Adds a subtitle text to the engine from memory as a track with this title and language, and
// selects it. Throws SubtitleSearchError for a text above maxTextBytes.
[[nodiscard]] QCoro::Task<> addSubtitleText(MpvEngine *player, QString text, QString title, QString language);

} // namespace brintle
