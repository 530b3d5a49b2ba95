#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>

// Streaming gzip decompression: compressed bytes in, decompressed slices out, never the whole
// file in memory. Concatenated gzip members are read one after another. One thread at a time.
class GzipStreamInflater
{
public:
    // Receives each decompressed slice; returning false stops the inflater for good.
    using Sink = std::function<bool(QByteArrayView)>;

    GzipStreamInflater();
    ~GzipStreamInflater();
    GzipStreamInflater(const GzipStreamInflater &) = delete;
    GzipStreamInflater &operator=(const GzipStreamInflater &) = delete;

    // True when the bytes begin with the gzip magic number 1F 8B.
    static bool looksLikeGzip(QByteArrayView head);

    // Decompresses `bytes`, handing the output to `sink` in slices of at most kSliceBytes.
    // False once the sink stopped or the data turned out corrupt (see failed()).
    bool feed(QByteArrayView bytes, const Sink &sink);

    // The compressed data was corrupt; nothing more is decoded.
    bool failed() const { return m_failed; }
    // A member ended and nothing has followed it (so far).
    bool finished() const { return m_memberEnded; }

    static constexpr qsizetype kSliceBytes = 64 * 1024;

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_out;
    bool m_failed = false;
    bool m_stopped = false;
    bool m_memberEnded = false;
    bool m_trailing = false; // bytes after the last member that are no further member
};
