/*
 * Compresses a byte array in memory into one gzip stream, throwing std::runtime_error when zlib
 * reports failure.
 */
#include "gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace brintle::test {

QByteArray gzipBytes(const QByteArray &plain, int level)
{
    z_stream zs{};
    // Adding 16 to the window bits selects a gzip header and trailer instead of zlib's own.
    if (deflateInit2(&zs, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound() gives the worst-case size, so a single Z_FINISH call has room to end the
    // stream.
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, static_cast<uLong>(plain.size()))), Qt::Uninitialized);
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    zs.avail_in = static_cast<uInt>(plain.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate did not finish");
    out.resize(static_cast<qsizetype>(zs.total_out));
    return out;
}

} // namespace brintle::test
