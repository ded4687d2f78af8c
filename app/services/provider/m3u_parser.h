#pragma once

#include "models/media.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <utility>

namespace brintle {

// One playlist as a catalog of live channels and films. Never fails: lines it does not know
// are skipped, and every address line becomes an item whatever its scheme.
[[nodiscard]] CatalogPtr parseM3u(const QString &text);
// The same over UTF-8 bytes, without decoding the whole text first; malformed bytes become
// the replacement character.
[[nodiscard]] CatalogPtr parseM3uUtf8(QByteArrayView bytes);

// A job holding only the body, so that it can run on a background worker.
[[nodiscard]] inline auto m3uParseJob(QByteArray body)
{
    return [body = std::move(body)]() { return parseM3uUtf8(body); };
}

} // namespace brintle
