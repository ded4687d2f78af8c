#pragma once

// Pure readers of the player API's per-title answers: film and series details, episode
// lists and the short guide of a channel.

#include "models/media.h"
#include "models/title_details.h"
#include "services/provider/xtream_parse.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace brintle {

// One entry of a channel's short guide, in local time.
struct EpgEntry {
    QString title;
    QDateTime start;
    QDateTime stop;

    [[nodiscard]] bool isNow(const QDateTime &now = QDateTime::currentDateTime()) const
    {
        return start <= now && now < stop;
    }
};

// The provider's details of a film or series; null when the answer has nothing usable.
// Wrong types never fail; only a body that is not JSON throws ProviderError.
[[nodiscard]] TmdbInfoPtr parseInfo(const QByteArray &body);

// The episodes of a series answer, sorted by season then episode number. Throws
// ProviderError when a season is not a list or an episode is not an object.
[[nodiscard]] std::vector<Episode> parseEpisodes(const XtreamLogin &login, const QByteArray &body);

// Running time in minutes of an episode's "info" object, given as JSON text.
[[nodiscard]] std::optional<int> episodeMinutes(const QByteArray &infoJson);

// The short guide in the provider's order. Throws ProviderError when "epg_listings"
// is neither null nor a list, or holds a non-object.
[[nodiscard]] std::vector<EpgEntry> parseShortEpg(const QByteArray &body);

// A guide title: Base64 of UTF-8 when it decodes cleanly, else the text as given.
[[nodiscard]] QString decodeGuideTitle(const QString &text);

} // namespace brintle
