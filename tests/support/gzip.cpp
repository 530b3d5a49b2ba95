/*
 * Compresses a byte array into a single gzip member with zlib, and returns an empty array on
 * failure.
 */
#include "support/gzip.h"

#include <zlib.h>

QByteArray gzipCompress(const QByteArray &data, int level)
{
    z_stream z{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of zlib's
    // own.
    if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out;
    out.resize(qsizetype(deflateBound(&z, uLong(data.size()))) + 32);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(rc == Z_STREAM_END ? qsizetype(z.total_out) : 0);
    deflateEnd(&z);
    return out;
}
