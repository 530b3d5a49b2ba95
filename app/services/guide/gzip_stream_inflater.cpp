/*
 * Turns a gzip stream, fed piece by piece, into output slices passed to a callback. The
 * constructor sets up the zlib state and one output buffer, which every slice reuses, so a sink
 * must copy what it wants to keep. feed() runs inflate until the input is used up, and its flags
 * carry the state to the next call. Corrupt data and a sink's stop are final.
 */
#include "services/guide/gzip_stream_inflater.h"

#include <zlib.h>

struct GzipStreamInflater::Stream
{
    z_stream z{};
    bool open = false;
};

GzipStreamInflater::GzipStreamInflater() : m_stream(std::make_unique<Stream>())
{
    m_out.resize(kSliceBytes);
    // 16 + window bits: a gzip wrapper only.
    m_stream->open = inflateInit2(&m_stream->z, 16 + MAX_WBITS) == Z_OK;
    m_failed = !m_stream->open;
}

GzipStreamInflater::~GzipStreamInflater()
{
    if (m_stream->open)
        inflateEnd(&m_stream->z);
}

bool GzipStreamInflater::looksLikeGzip(QByteArrayView head)
{
    return head.size() >= 2 && uchar(head[0]) == 0x1F && uchar(head[1]) == 0x8B;
}

bool GzipStreamInflater::feed(QByteArrayView bytes, const Sink &sink)
{
    if (m_failed || m_stopped)
        return false;
    if (m_trailing)
        return true;
    z_stream &z = m_stream->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    for (;;) {
        if (m_memberEnded) {
            if (z.avail_in == 0)
                return true;
            // Another member may follow; anything else after the last member is ignored.
            if (*z.next_in != 0x1F) {
                m_trailing = true;
                return true;
            }
            // Done only once another byte has come, so finished() stays true while no further
            // member has begun.
            inflateReset(&z);
            m_memberEnded = false;
        }
        z.next_out = reinterpret_cast<Bytef *>(m_out.data());
        z.avail_out = uInt(m_out.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        // Z_BUF_ERROR only means no progress: it comes when the last round filled the slice
        // exactly and nothing more was waiting.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) {
            m_failed = true;
            return false;
        }
        const qsizetype produced = m_out.size() - qsizetype(z.avail_out);
        if (produced > 0 && !sink(QByteArrayView(m_out.constData(), produced))) {
            m_stopped = true;
            return false;
        }
        if (rc == Z_STREAM_END) {
            m_memberEnded = true;
            continue;
        }
        if (z.avail_out != 0)
            return true; // all input taken; zlib holds no further output
    }
}
