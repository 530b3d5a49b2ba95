/*
 * Streams a guide body into programme records: add() settles on gzip or plain text, feed() passes
 * the bytes on, inflated if need be, and text() decodes them straight into the parser's open text.
 * From there cut() submits completed programme blocks to the worker pool. The stages share m_stop:
 * once it is set, add() takes nothing more, while finish() still hands over what was submitted
 * before. Call add() as often as needed, then finish() or finishClassified() once.
 */
#include "services/guide/xmltv_ingest.h"

#include "services/guide/gzip_stream_inflater.h"
#include "services/guide/utf8_stream_decoder.h"
#include "services/guide/xmltv_block_pool.h"
#include "services/guide/xmltv_stream_parser.h"

XmltvIngest::XmltvIngest(qint64 windowStart, qint64 windowEnd, QSet<QString> channelFilter, Caps caps)
    : m_caps(caps),
      m_parser(std::make_unique<XmltvStreamParser>(windowStart, windowEnd, std::move(channelFilter))),
      m_decoder(std::make_unique<Utf8StreamDecoder>())
{
}

XmltvIngest::XmltvIngest(qint64 windowStart, qint64 windowEnd, QSet<QString> channelFilter)
    : XmltvIngest(windowStart, windowEnd, std::move(channelFilter), Caps{})
{
}

// Defined here because the header only forward-declares the types its unique_ptr members hold.
// m_pool is declared after m_parser and so goes first, while the parser's intern table still
// exists.
XmltvIngest::~XmltvIngest() = default;

qsizetype XmltvIngest::count() const
{
    // There is no pool before the first completed block, nor after finish(), which releases it.
    if (!m_pool)
        return 0;
    m_pool->wait();
    return m_pool->count();
}

bool XmltvIngest::add(QByteArrayView bytes)
{
    if (stopped())
        return false;
    // Counts the body as received, compressed or not; m_chars counts what it decodes to.
    m_bytesIn += bytes.size();
    if (!m_started) {
        // Two bytes tell gzip from text.
        if (m_head.isEmpty() && bytes.size() >= 2) {
            start(bytes);
        } else {
            // Empty and one-byte pieces collect here, so a body arriving as 1 and then 5,000 bytes
            // starts with a head of 5,001.
            m_head.append(bytes.data(), bytes.size());
            if (m_head.size() < 2)
                return true;
            const QByteArray head = std::exchange(m_head, {});
            start(head);
        }
    } else {
        feed(bytes);
    }
    // The results of start() and feed() can be ignored: a stop shows in m_stop, or in the pool's
    // cap, which this call turns into m_stop.
    settle();
    return !stopped();
}

void XmltvIngest::settle()
{
    if (!m_pool || !m_pool->mayPassCap())
        return;
    m_pool->wait();
    // The chunk that passed the programme cap came before any later stop.
    if (m_pool->capped()) {
        m_stop = Stop::ProgrammeCap;
        m_chars = m_pool->charsAtCap();
    }
}

void XmltvIngest::cut(qsizetype added)
{
    QList<XmltvStreamParser::Span> blocks;
    QString text = m_parser->cutAdded(added, blocks, m_pool ? m_pool->spareText() : QString());
    if (blocks.isEmpty())
        return;
    if (!m_pool) {
        m_pool = std::make_unique<XmltvBlockPool>(m_parser->windowStart(), m_parser->windowEnd(),
                                                  m_parser->channelFilter(), m_parser->internTable(),
                                                  m_caps.maxProgrammes,
                                                  m_threads > 0 ? m_threads : XmltvBlockPool::defaultWorkers());
    }
    m_pool->submit(std::move(text), std::move(blocks), m_chars);
}

bool XmltvIngest::start(QByteArrayView head)
{
    m_started = true;
    if (GzipStreamInflater::looksLikeGzip(head))
        m_inflater = std::make_unique<GzipStreamInflater>();
    return feed(head);
}

bool XmltvIngest::feed(QByteArrayView bytes)
{
    if (m_inflater) {
        while (!bytes.isEmpty()) {
            // zlib counts its input in 32 bits.
            const QByteArrayView piece = bytes.first(std::min<qsizetype>(bytes.size(), 1 << 20));
            bytes = bytes.sliced(piece.size());
            if (!m_inflater->feed(piece, [this](QByteArrayView out) { return text(out); })) {
                // A false result also comes from text() refusing more, so a stop reason already
                // set is kept.
                if (m_inflater->failed() && !stopped())
                    m_stop = Stop::BadCompression;
                return false;
            }
        }
        return true;
    }
    while (!bytes.isEmpty()) {
        // A piece of 150,000 bytes goes on as 65,536, 65,536 and 18,928.
        const QByteArrayView piece = bytes.first(std::min(bytes.size(), kSliceBytes));
        bytes = bytes.sliced(piece.size());
        if (!text(piece))
            return false;
    }
    return true;
}

bool XmltvIngest::text(QByteArrayView utf8)
{
    if (m_pool && m_pool->capped())
        return false; // settle() tells why
    // Decoded straight after the text the parser carries over.
    QString &open = m_parser->openText();
    const qsizetype before = open.size();
    m_decoder->decode(utf8, open);
    const qsizetype added = open.size() - before;
    m_chars += added;
    if (m_chars > m_caps.maxChars) {
        // Takes the slice back out, so the parser never cuts text beyond the cap; m_chars still
        // includes it.
        open.resize(before);
        m_stop = Stop::SizeCap;
        return false;
    }
    cut(added);
    return true;
}

GProgList XmltvIngest::finish()
{
    // A body of a single byte never reached start(), so it is decoded as text here.
    if (!m_started && !m_head.isEmpty() && !stopped()) {
        m_started = true;
        text(std::exchange(m_head, {}));
    }
    if (!stopped()) {
        QString &open = m_parser->openText();
        const qsizetype before = open.size();
        m_decoder->finish(open);
        m_chars += open.size() - before;
        cut(open.size() - before);
    }
    // The parser only cut blocks for the pool and collected no programmes itself, so its empty
    // result is dropped.
    m_parser->finish();
    if (!m_pool)
        return {};
    // The programmes of the last chunk stay whatever their number; the cap stops only reading.
    m_pool->wait();
    m_facts = m_pool->takeFacts();
    GProgList progs = m_pool->takeProgrammes();
    m_pool.reset();
    return progs;
}

XmltvGuide XmltvIngest::finishClassified(const GuideNames &names)
{
    XmltvGuide guide;
    guide.progs = finish();
    // finish() must have run by now, as it fills m_facts in the order of the programmes.
    GuideClassification classes = classifyGuide(guide.progs, names, m_facts);
    guide.sportKinds = std::move(classes.sportKinds);
    guide.pickScores = std::move(classes.pickScores);
    return guide;
}
