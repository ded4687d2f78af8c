#pragma once

#include "models/media.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <utility>

namespace brintle {

// One playlist as a catalog of live channels and films. Never fails: lines it does not know
// are skipped, and every address line becomes an item whatever its scheme.
[[nodiscard]] CatalogPtr parseM3u(const QString &text);
// Told of each part of the bytes that the reading is done with, so that a caller holding a
// large playlist in a mapped file can let its pages go before the whole catalog is built.
// Called from the reading's threads, possibly several at once.
using BytesRead = std::function<void(QByteArrayView part)>;

// The same over UTF-8 bytes, without decoding the whole text first; malformed bytes become
// the replacement character. Bytes that begin with a UTF-16 byte-order mark are read as UTF-16.
[[nodiscard]] CatalogPtr parseM3uUtf8(QByteArrayView bytes, const BytesRead &bytesRead = {});

// Throws a ProviderError with the sentence for it when the body is a web page (it begins with
// '<' after a byte-order mark and blanks) rather than a playlist. A UTF-16 body (marked by its
// byte-order mark) is looked at as text.
void checkPlaylistBody(QByteArrayView bytes);

// A job holding only the body, so that it can run on a background worker.
[[nodiscard]] inline auto m3uParseJob(QByteArray body)
{
    return [body = std::move(body)]() { return parseM3uUtf8(body); };
}

} // namespace brintle
