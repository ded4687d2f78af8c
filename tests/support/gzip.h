#pragma once

#include <QByteArray>

namespace brintle::test {

// The bytes as one gzip member, as a web server or `gzip` would send them.
[[nodiscard]] QByteArray gzipBytes(const QByteArray &plain, int level = 6);

} // namespace brintle::test
