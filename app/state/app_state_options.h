#pragma once

#include "services/metadata/tmdb.h"
#include "services/metadata/watch_next.h"
#include "state/guide_book.h"
#include "state/live_check.h"
#include "state/poster_cache.h"
#include "state/provider_details.h"
#include "state/reminder_book.h"
#include "state/source_loader.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace brintle {

// The metadata service's page where users make their own API key, opened in the browser.
inline constexpr const char *kMetadataKeyPage = "https://www.themoviedb.org/settings/api";

struct AppStateOptions {
    LoaderOptions loader;
    // Wall clock for the age of a saved library and the deck skips; empty: the system's.
    std::function<QDateTime()> clock;
    // The platform's "watch next" row; empty: none, as on the desktop.
    std::shared_ptr<WatchNextSink> watchNext;
    // A burst of changes to what the user is watching publishes once, this long after the last.
    std::chrono::milliseconds watchNextDelay{3000};
    GuideOptions guide;
    int shortGuideLimit = ProviderDetails::kShortGuideLimit;
    PosterOptions posters;
    // Scheme and host of the metadata service and of its images.
    QString metadataHost = QStringLiteral("https://api.themoviedb.org");
    QString metadataImageHost = QStringLiteral("https://image.tmdb.org");
    std::chrono::milliseconds metadataLimit = TmdbService::defaultTimeout;
    // The live check's probe limit and how often it announces its progress.
    LiveCheckOptions liveCheck;
    // How often the reminder watch looks for a due reminder.
    std::chrono::milliseconds reminderWatch = ReminderBook::kWatchInterval;
};

} // namespace brintle
