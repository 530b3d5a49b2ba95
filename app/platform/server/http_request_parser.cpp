/*
 * Turns the raw bytes of a connection into request heads and decoded bodies, one request after
 * another. feed() appends to one buffer, and m_at marks how far it has been read; a complete head
 * is parsed at once, while body bytes stay raw until takeBody() asks for them. The state decides
 * which call has an effect: feed() parses only in head, takeBody() works only in body and next()
 * only in done. A failure empties the buffer and is final, as no method leaves that state.
 */
#include "platform/server/http_request_parser.h"

#include <algorithm>

namespace {

constexpr qsizetype kMaxChunkLine = 1024;

bool isToken(char c)
{
    static constexpr QByteArrayView kSeparators = "()<>@,;:\\\"/[]?={} \t";
    // Bytes above 127 fail in either case: as a signed char they are negative, as an unsigned one
    // they are not below 127.
    return c > 32 && c < 127 && !kSeparators.contains(c);
}

bool isTokenText(QByteArrayView text)
{
    if (text.isEmpty())
        return false;
    for (char c : text)
        if (!isToken(c))
            return false;
    return true;
}

// A header value may hold visible characters, blanks and bytes above 127, never controls.
bool isFieldValue(QByteArrayView text)
{
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 32 && u != '\t') || u == 127)
            return false;
    }
    return true;
}

// A decimal length of up to 15 digits, nothing else; -1 otherwise.
qint64 decimalLength(QByteArrayView text)
{
    // Fifteen digits stay far below the limit of qint64, so the sum needs no overflow check.
    // Leading zeros count towards the fifteen.
    if (text.isEmpty() || text.size() > 15)
        return -1;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A chunk size line: hexadecimal digits, then optional extensions after ";"; -1 when malformed.
qint64 chunkSize(QByteArrayView line)
{
    const qsizetype semicolon = line.indexOf(';');
    QByteArrayView digits = (semicolon >= 0 ? line.first(semicolon) : line).trimmed();
    // Twelve hexadecimal digits give at most 2^48 - 1, so the value cannot overflow.
    if (digits.isEmpty() || digits.size() > 12)
        return -1;
    qint64 value = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        // For "1A" the value goes from 1 to 1 * 16 + 10 = 26.
        value = value * 16 + d;
    }
    return value;
}

} // namespace

QByteArray RequestHead::header(QByteArrayView name) const
{
    // The first header of that name wins; later ones of the same name are reached only through the
    // list.
    for (const auto &[key, value] : headers)
        if (QByteArrayView(key).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

void HttpRequestParser::feed(QByteArrayView bytes)
{
    feed(bytes.toByteArray());
}

void HttpRequestParser::feed(QByteArray bytes)
{
    if (m_state == State::failed)
        return;
    // With everything read, the new array replaces the old one, which saves a copy and drops the
    // used bytes.
    if (m_at == m_in.size()) {
        m_in = std::move(bytes);
        m_at = 0;
    } else {
        m_in.append(bytes);
    }
    if (m_state == State::head)
        parseHead();
}

// Clearing the buffer invalidates every view into it, so callers must return or leave their loop
// right after this without touching such a view.
void HttpRequestParser::fail(int status)
{
    m_state = State::failed;
    m_failure = status;
    m_in.clear();
    m_at = 0;
}

void HttpRequestParser::parseHead()
{
    // Blank lines before a request are skipped, as HTTP/1.1 allows.
    while (m_in.size() - m_at >= 2 && m_in.at(m_at) == '\r' && m_in.at(m_at + 1) == '\n')
        m_at += 2;
    const qsizetype end = m_in.indexOf("\r\n\r\n", m_at);
    if (end < 0) {
        // Without an end in sight the head is refused as soon as the waiting bytes pass the cap,
        // so an endless head cannot grow the buffer.
        if (m_in.size() - m_at > m_maxHead)
            fail(431);
        return;
    }
    if (end + 4 - m_at > m_maxHead) {
        fail(431);
        return;
    }
    const QByteArrayView block = QByteArrayView(m_in).sliced(m_at, end - m_at);
    // Moving m_at leaves the bytes in place, so block stays valid while the headers are read.
    m_at = end + 4;
    if (!readHeaders(block))
        return;
    m_state = State::body;
    // No declared length (-1) and a length of 0 both mean there is no body, so the request is done
    // without a takeBody() call.
    if (!m_chunked && m_declared <= 0) {
        m_state = State::done;
        m_left = 0;
    }
}

bool HttpRequestParser::readHeaders(QByteArrayView block)
{
    m_head = {};
    m_declared = -1;
    m_chunked = false;
    m_chunk = Chunk::size;
    qsizetype lineEnd = block.indexOf("\r\n");
    // The block ends before the last line's CRLF, so a request without headers has no line break
    // at all.
    const QByteArrayView requestLine = lineEnd < 0 ? block : block.first(lineEnd);
    const QList<QByteArray> parts = requestLine.toByteArray().split(' ');
    // Two blanks in a row yield an empty extra part and so fail the count of three. The target
    // must be a path: "*" or a full URL gives 400.
    if (parts.size() != 3 || !isTokenText(parts[0]) || parts[1].isEmpty() || !parts[1].startsWith('/')) {
        fail(400);
        return false;
    }
    for (char c : parts[1])
        if (static_cast<unsigned char>(c) <= 32 || c == 127) {
            fail(400);
            return false;
        }
    if (parts[2] != "HTTP/1.1" && parts[2] != "HTTP/1.0") {
        // "HTTP/2.0" gives 505, while a third part that does not start with "HTTP/" gives 400.
        fail(parts[2].startsWith("HTTP/") ? 505 : 400);
        return false;
    }
    m_head.method = parts[0];
    m_head.target = parts[1];
    const qsizetype query = parts[1].indexOf('?');
    m_head.path = query < 0 ? parts[1] : parts[1].left(query);
    // HTTP/1.0 closes by default; a Connection header read below can still change this either way.
    m_closeAfter = parts[2] == "HTTP/1.0";

    bool sawLength = false;
    QByteArrayView rest = lineEnd < 0 ? QByteArrayView() : block.sliced(lineEnd + 2);
    while (!rest.isEmpty()) {
        lineEnd = rest.indexOf("\r\n");
        const QByteArrayView line = lineEnd < 0 ? rest : rest.first(lineEnd);
        rest = lineEnd < 0 ? QByteArrayView() : rest.sliced(lineEnd + 2);
        const qsizetype colon = line.indexOf(':');
        // No folded lines, no blank before the colon.
        if (colon <= 0 || !isTokenText(line.first(colon))) {
            fail(400);
            return false;
        }
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        if (!isFieldValue(value)) {
            fail(400);
            return false;
        }
        m_head.headers.append({line.first(colon).toByteArray(), value.toByteArray()});
    }

    for (const auto &[name, value] : m_head.headers) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            const qint64 length = decimalLength(value);
            // A repeated Content-Length passes only when it gives the same number: 5 and 5 is
            // accepted, 5 and 6 is not.
            if (length < 0 || (sawLength && length != m_declared)) {
                fail(400);
                return false;
            }
            sawLength = true;
            m_declared = length;
        } else if (name.compare("Transfer-Encoding", Qt::CaseInsensitive) == 0) {
            // Only a single "chunked" is decoded here; a list of codings or a second such header
            // gives 501.
            if (QByteArrayView(value).compare("chunked", Qt::CaseInsensitive) != 0 || m_chunked) {
                fail(501);
                return false;
            }
            m_chunked = true;
        } else if (name.compare("Connection", Qt::CaseInsensitive) == 0) {
            const QByteArray lower = value.toLower();
            if (lower.contains("close"))
                m_closeAfter = true;
            else if (lower.contains("keep-alive"))
                m_closeAfter = false;
        }
    }
    // Both framings at once is how requests are smuggled past a proxy: refused.
    if (m_chunked && sawLength) {
        fail(400);
        return false;
    }
    if (m_chunked)
        m_declared = -1;
    // In chunked mode the count starts at 0 and is set by each chunk's size line.
    m_left = m_chunked ? 0 : qMax<qint64>(m_declared, 0);
    return true;
}

QByteArray HttpRequestParser::takeBody(qsizetype max)
{
    QByteArray out;
    if (m_state != State::body || max <= 0)
        return out;
    if (!m_chunked) {
        // The smallest of three limits: with 10 bytes left, max 4 and 7 buffered, 4 are taken and
        // 6 remain to be read.
        const qsizetype take = qsizetype(std::min({m_left, qint64(max), qint64(m_in.size() - m_at)}));
        out = m_in.mid(m_at, take);
        m_at += take;
        m_left -= take;
        if (m_left == 0)
            m_state = State::done;
    } else {
        // One call can join the data of several chunks; it stops at max, at the body's end, on a
        // failure or when more input is needed.
        while (m_state == State::body && out.size() < max) {
            if (m_chunk == Chunk::size || m_chunk == Chunk::trailer) {
                const qsizetype lineEnd = m_in.indexOf("\r\n", m_at);
                if (lineEnd < 0) {
                    // The cap holds for an unfinished line too, so a size or trailer line without
                    // an end is not buffered for ever.
                    if (m_in.size() - m_at > kMaxChunkLine)
                        fail(400);
                    break;
                }
                if (lineEnd - m_at > kMaxChunkLine) {
                    fail(400);
                    break;
                }
                const QByteArrayView line = QByteArrayView(m_in).sliced(m_at, lineEnd - m_at);
                m_at = lineEnd + 2;
                if (m_chunk == Chunk::trailer) {
                    // Trailer lines are read and dropped; the empty line after them ends the body.
                    if (line.isEmpty())
                        m_state = State::done;
                    continue;
                }
                const qint64 size = chunkSize(line);
                if (size < 0) {
                    fail(400);
                    break;
                }
                m_left = size;
                m_chunk = size == 0 ? Chunk::trailer : Chunk::data;
            } else if (m_chunk == Chunk::data) {
                const qsizetype take =
                    qsizetype(std::min({m_left, qint64(max - out.size()), qint64(m_in.size() - m_at)}));
                // Both m_left and the room in out are above 0 here, so 0 means that the buffer has
                // run dry.
                if (take == 0)
                    break;
                out.append(QByteArrayView(m_in).sliced(m_at, take));
                m_at += take;
                m_left -= take;
                if (m_left == 0)
                    m_chunk = Chunk::dataEnd;
            } else {
                // The CRLF after a chunk's data may arrive in two pieces; nothing is consumed
                // until both bytes are there.
                if (m_in.size() - m_at < 2)
                    break;
                if (m_in.at(m_at) != '\r' || m_in.at(m_at + 1) != '\n') {
                    fail(400);
                    break;
                }
                m_at += 2;
                m_chunk = Chunk::size;
            }
        }
    }
    // Drop what has been read once it is a good part of the buffer.
    if (m_at > 65536 && m_at * 2 > m_in.size()) {
        // Less is moved than dropped: with 70,000 of 100,000 bytes read, the 30,000 unread ones
        // move to the front.
        m_in.remove(0, m_at);
        m_at = 0;
    }
    return out;
}

void HttpRequestParser::next()
{
    if (m_state != State::done)
        return;
    // What remains may already hold the next request, so the parse below can leave the state at
    // body, done or failed at once; callers must look at state() again.
    m_in.remove(0, m_at);
    m_at = 0;
    m_head = {};
    m_declared = -1;
    m_chunked = false;
    m_closeAfter = false;
    m_state = State::head;
    parseHead();
}
