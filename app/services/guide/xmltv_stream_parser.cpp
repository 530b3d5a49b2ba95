#include "services/guide/xmltv_stream_parser.h"

#include "services/guide/xmltv_block_reader.h"
#include "services/guide/xmltv_text.h"

namespace {

constexpr QStringView kOpenTag = u"<programme";
constexpr QStringView kCloseTag = u"</programme>";

} // namespace

XmltvStreamParser::XmltvStreamParser(qint64 windowStart, qint64 windowEnd, QSet<QString> channelFilter)
    : m_windowStart(windowStart), m_windowEnd(windowEnd), m_filter(std::move(channelFilter)),
      m_interned(std::make_unique<XmltvInternTable>()),
      m_reader(std::make_unique<XmltvBlockReader>(m_windowStart, m_windowEnd, m_filter, *m_interned))
{
    static_assert(kMaxDescription == XmltvBlockReader::kMaxDescription);
}

XmltvStreamParser::~XmltvStreamParser() = default;

void XmltvStreamParser::add(QStringView chunk)
{
    const QString text = cut(chunk, m_blocks);
    for (const Span &span : std::as_const(m_blocks))
        m_reader->read(QStringView(text).sliced(span.at, span.length), m_progs);
}

QString XmltvStreamParser::cut(QStringView chunk, QList<Span> &blocks, QString spare)
{
    m_text.append(chunk);
    return cutAdded(chunk.size(), blocks, std::move(spare));
}

QString XmltvStreamParser::cutAdded(qsizetype added, QList<Span> &blocks, QString spare)
{
    blocks.resize(0);
    if (added == 0)
        return {};
    const qsizetype searched = m_endSearched;
    const QStringView text(m_text);
    qsizetype pos = 0;
    qsizetype tail = 0; // where the text carried over begins
    for (;;) {
        const qsizetype open = XmltvText::find(text, kOpenTag, pos);
        if (open < 0) {
            tail = std::max(pos, text.size() - kCarriedTail);
            m_endSearched = 0;
            break;
        }
        // An open block carried over starts the text; the part already searched has no end tag.
        qsizetype from = open;
        if (open == 0 && searched > 0)
            from = std::max<qsizetype>(0, searched - (kCloseTag.size() - 1));
        const qsizetype close = XmltvText::find(text, kCloseTag, from);
        if (close < 0) {
            if (text.size() - open > kMaxOpenBlock) {
                tail = text.size(); // the unfinished programme is lost
                m_endSearched = 0;
            } else {
                tail = open;
                m_endSearched = text.size() - open;
            }
            break;
        }
        // The same length rule as for an open block carried over, measured as far as the
        // longest text without its end tag, so a programme's fate never depends on where the
        // pieces happen to break.
        if (close + kCloseTag.size() - 1 - open <= kMaxOpenBlock)
            blocks.append(Span{open, close - open});
        pos = close + kCloseTag.size();
    }
    if (blocks.isEmpty()) {
        m_text.remove(0, tail);
        return {};
    }
    // The blocks' text goes to the caller whole; the tail starts a text of its own.
    QString whole = std::move(m_text);
    m_text = std::move(spare);
    m_text.resize(0);
    m_text.append(QStringView(whole).sliced(tail));
    return whole;
}

GProgList XmltvStreamParser::finish()
{
    m_text.clear();
    m_text.squeeze();
    m_endSearched = 0;
    return std::exchange(m_progs, {});
}
