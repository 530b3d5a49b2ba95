#include "services/guide/xmltv_ingest.h"

#include "services/guide/gzip_stream_inflater.h"
#include "services/guide/utf8_stream_decoder.h"
#include "services/guide/xmltv_stream_parser.h"

XmltvIngest::XmltvIngest(qint64 windowStart, qint64 windowEnd, QSet<QString> channelFilter, Caps caps)
    : m_caps(caps),
      m_parser(std::make_unique<XmltvStreamParser>(windowStart, windowEnd, std::move(channelFilter))),
      m_decoder(std::make_unique<Utf8StreamDecoder>())
{
    m_chunk.reserve(kSliceBytes + 2);
}

XmltvIngest::XmltvIngest(qint64 windowStart, qint64 windowEnd, QSet<QString> channelFilter)
    : XmltvIngest(windowStart, windowEnd, std::move(channelFilter), Caps{})
{
}

XmltvIngest::~XmltvIngest() = default;

qsizetype XmltvIngest::count() const
{
    return m_parser->count();
}

bool XmltvIngest::add(QByteArrayView bytes)
{
    if (stopped())
        return false;
    m_bytesIn += bytes.size();
    if (!m_started) {
        // Two bytes tell gzip from text.
        if (m_head.isEmpty() && bytes.size() >= 2)
            return start(bytes);
        m_head.append(bytes.data(), bytes.size());
        if (m_head.size() < 2)
            return true;
        const QByteArray head = std::exchange(m_head, {});
        return start(head);
    }
    return feed(bytes);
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
                if (m_inflater->failed() && !stopped())
                    m_stop = Stop::BadCompression;
                return false;
            }
        }
        return true;
    }
    while (!bytes.isEmpty()) {
        const QByteArrayView piece = bytes.first(std::min(bytes.size(), kSliceBytes));
        bytes = bytes.sliced(piece.size());
        if (!text(piece))
            return false;
    }
    return true;
}

bool XmltvIngest::text(QByteArrayView utf8)
{
    m_chunk.resize(0);
    m_decoder->decode(utf8, m_chunk);
    m_chars += m_chunk.size();
    if (m_chars > m_caps.maxChars) {
        m_stop = Stop::SizeCap;
        return false;
    }
    m_parser->add(m_chunk);
    if (m_parser->count() > m_caps.maxProgrammes) {
        m_stop = Stop::ProgrammeCap;
        return false;
    }
    return true;
}

GProgList XmltvIngest::finish()
{
    if (!m_started && !m_head.isEmpty() && !stopped()) {
        m_started = true;
        text(std::exchange(m_head, {}));
    }
    if (!stopped()) {
        m_chunk.resize(0);
        m_decoder->finish(m_chunk);
        m_chars += m_chunk.size();
        if (!m_chunk.isEmpty())
            m_parser->add(m_chunk);
    }
    return m_parser->finish();
}

XmltvGuide XmltvIngest::finishClassified(const GuideNames &names)
{
    XmltvGuide guide;
    guide.progs = finish();
    GuideClassification classes = classifyGuide(guide.progs, names);
    guide.sportKinds = std::move(classes.sportKinds);
    guide.pickScores = std::move(classes.pickScores);
    return guide;
}
