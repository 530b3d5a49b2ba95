#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

using ServerHeaders = QList<QPair<QByteArray, QByteArray>>;

// The head of one request as it arrived: the method, the target split at "?" and the headers
// with their names as sent. An immutable value.
struct RequestHead
{
    QByteArray method;
    QByteArray target; // as sent, with the query
    QByteArray path;   // without the query
    ServerHeaders headers;

    QByteArray header(QByteArrayView name) const; // case-insensitive; empty when absent
};

// Reads HTTP/1.1 requests from the bytes of one connection: the head (capped), then the body
// by its declared length or in chunks, then the next request of the same connection. Bytes are
// appended as they come; the body is decoded only as far as it is taken, so what nobody asks
// for stays undecoded. Pure; any thread.
class HttpRequestParser
{
public:
    enum class State {
        head,   // waiting for the rest of a head
        body,   // the head is there; the body is being taken
        done,   // the whole request has been taken
        failed, // malformed or over a cap: failure() gives the status to answer
    };

    explicit HttpRequestParser(qsizetype maxHeadBytes) : m_maxHead(maxHeadBytes) {}

    void feed(QByteArrayView bytes);
    // The same; bytes that arrive when nothing is buffered are kept as they are, not copied.
    void feed(QByteArray bytes);
    State state() const { return m_state; }
    // 400 malformed, 431 head over the cap, 501 a transfer coding other than chunked, 505 not HTTP/1.x.
    int failure() const { return m_failure; }
    const RequestHead &head() const { return m_head; }
    // The Content-Length the request declared; -1 for none or chunked.
    qint64 declaredLength() const { return m_declared; }
    bool chunked() const { return m_chunked; }
    // Whether the client asked to close the connection after this request (HTTP/1.0 or "close").
    bool closeAfter() const { return m_closeAfter; }

    // Decodes and hands back at most max body bytes that have arrived; empty when none has. The
    // state moves to done once the body's end has been read.
    QByteArray takeBody(qsizetype max);
    // How many raw bytes wait to be read (of the body or of the next request).
    qsizetype buffered() const { return m_in.size() - m_at; }
    // After done: starts on the next request from the bytes already buffered.
    void next();

private:
    void parseHead();
    void fail(int status);
    bool readHeaders(QByteArrayView block);

    enum class Chunk { size, data, dataEnd, trailer };

    const qsizetype m_maxHead;
    QByteArray m_in;
    qsizetype m_at = 0;
    State m_state = State::head;
    int m_failure = 0;
    RequestHead m_head;
    qint64 m_declared = -1;
    qint64 m_left = 0; // of the declared body, or of the current chunk
    bool m_chunked = false;
    bool m_closeAfter = false;
    Chunk m_chunk = Chunk::size;
};
