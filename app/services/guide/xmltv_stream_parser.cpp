#include "services/guide/xmltv_stream_parser.h"

#include "services/guide/xmltv_text.h"

#include <QHashFunctions>

#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr QStringView kOpenTag = u"<programme";
constexpr QStringView kCloseTag = u"</programme>";
// Raw attribute or category texts remembered with what they became; guides repeat a few of them.
constexpr qsizetype kMaxChannelCache = 65'536;
constexpr qsizetype kMaxCategoryCache = 65'536;

struct ViewHash
{
    using is_transparent = void;
    size_t operator()(QStringView text) const noexcept { return XmltvText::hash(text); }
};

struct ViewEqual
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return XmltvText::same(a, b); }
};

// The text between the first `open...>` at or after `from` and the next `close` after it, as
// the pattern  open[^>]*>([\s\S]*?)close  finds it; `from` moves past the match.
std::optional<QStringView> element(QStringView block, QStringView open, QStringView close, qsizetype &from)
{
    const qsizetype at = XmltvText::find(block, open, from);
    if (at < 0)
        return std::nullopt;
    const qsizetype gt = XmltvText::find(block, u'>', at + open.size());
    if (gt < 0)
        return std::nullopt;
    const qsizetype end = XmltvText::find(block, close, gt + 1);
    if (end < 0)
        return std::nullopt;
    from = end + close.size();
    return block.sliced(gt + 1, end - gt - 1);
}

// unescapeXml followed by trimming, as a text of its own (never sharing the document buffer).
QString cleanText(QStringView captured)
{
    if (XmltvText::unescapeIsIdentity(captured))
        return XmltvText::trimmed(captured).toString();
    const QString unescaped = unescapeXml(captured);
    const QStringView trimmed = XmltvText::trimmed(unescaped);
    return trimmed.size() == unescaped.size() ? QString(unescaped.constData(), unescaped.size()) : trimmed.toString();
}

struct Attributes
{
    QStringView start, stop, channel;
    bool hasStart = false, hasStop = false, hasChannel = false;
};

// Reads start="...", stop="..." and channel="..." from a programme's head. Only whole names
// count (preceded by white space), so vps-start and pdc-start never stand in for start; only
// double-quoted values are recognised; a repeated name keeps its last value.
Attributes readAttributes(QStringView head)
{
    Attributes attrs;
    const qsizetype n = head.size();
    for (qsizetype i = 1; i < n; ++i) {
        const char16_t c = head[i].unicode();
        if ((c != u's' && c != u'c') || !XmltvText::isSpace(head[i - 1].unicode()))
            continue;
        const QStringView rest = head.sliced(i);
        qsizetype nameLength = 0;
        int which = -1;
        if (rest.startsWith(u"start=\"")) {
            nameLength = 5;
            which = 0;
        } else if (rest.startsWith(u"stop=\"")) {
            nameLength = 4;
            which = 1;
        } else if (rest.startsWith(u"channel=\"")) {
            nameLength = 7;
            which = 2;
        } else {
            continue;
        }
        const qsizetype valueStart = i + nameLength + 2;
        const qsizetype quote = XmltvText::find(head, u'"', valueStart);
        if (quote < 0)
            continue;
        const QStringView value = head.sliced(valueStart, quote - valueStart);
        switch (which) {
        case 0: attrs.start = value; attrs.hasStart = true; break;
        case 1: attrs.stop = value; attrs.hasStop = true; break;
        default: attrs.channel = value; attrs.hasChannel = true; break;
        }
        i = quote;
    }
    return attrs;
}

bool isAsciiLower(QStringView text)
{
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0x80 || (c >= u'A' && c <= u'Z'))
            return false;
    }
    return true;
}

} // namespace

struct XmltvStreamParser::Tables
{
    std::unordered_set<QString, ViewHash, ViewEqual> interned;
    struct Channel
    {
        QString reference;
        bool wanted = false;
    };
    std::unordered_map<QString, Channel, ViewHash, ViewEqual> channels;
    std::unordered_map<QString, QString, ViewHash, ViewEqual> categories; // raw text to interned result
};

XmltvStreamParser::XmltvStreamParser(qint64 windowStart, qint64 windowEnd, QSet<QString> channelFilter)
    : m_tables(std::make_unique<Tables>()), m_windowStart(windowStart), m_windowEnd(windowEnd),
      m_filter(std::move(channelFilter))
{
}

XmltvStreamParser::~XmltvStreamParser() = default;

void XmltvStreamParser::add(QStringView chunk)
{
    if (chunk.isEmpty())
        return;
    const qsizetype searched = m_endSearched;
    m_text.append(chunk);
    const QStringView text(m_text);
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = XmltvText::find(text, kOpenTag, pos);
        if (open < 0) {
            m_text.remove(0, std::max(pos, text.size() - kCarriedTail));
            m_endSearched = 0;
            return;
        }
        // An open block carried over starts the text; the part already searched has no end tag.
        qsizetype from = open;
        if (open == 0 && searched > 0)
            from = std::max<qsizetype>(0, searched - (kCloseTag.size() - 1));
        const qsizetype close = XmltvText::find(text, kCloseTag, from);
        if (close < 0) {
            if (text.size() - open > kMaxOpenBlock) {
                m_text.clear();
                m_endSearched = 0;
            } else {
                m_text.remove(0, open);
                m_endSearched = m_text.size();
            }
            return;
        }
        block(text.sliced(open, close - open));
        pos = close + kCloseTag.size();
    }
}

GProgList XmltvStreamParser::finish()
{
    m_text.clear();
    m_text.squeeze();
    m_endSearched = 0;
    return std::exchange(m_progs, {});
}

QString XmltvStreamParser::intern(QStringView text)
{
    auto &table = m_tables->interned;
    if (const auto it = table.find(text); it != table.end())
        return *it;
    return *table.insert(text.toString()).first;
}

QString XmltvStreamParser::channelReference(QStringView raw)
{
    auto &cache = m_tables->channels;
    if (const auto it = cache.find(raw); it != cache.end())
        return it->second.wanted ? it->second.reference : QString();
    const QString decoded = raw.contains(u'&') ? XmltvText::decodeReferences(raw) : raw.toString();
    const QString lower = decoded.toLower();
    Tables::Channel entry;
    entry.wanted = m_filter.isEmpty() || m_filter.contains(lower);
    if (entry.wanted)
        entry.reference = intern(lower);
    if (qsizetype(cache.size()) < kMaxChannelCache)
        cache.emplace(raw.toString(), entry);
    return entry.wanted ? entry.reference : QString();
}

QString XmltvStreamParser::category(QStringView captured)
{
    auto &cache = m_tables->categories;
    if (const auto it = cache.find(captured); it != cache.end())
        return it->second;
    QString result;
    if (XmltvText::unescapeIsIdentity(captured)) {
        const QStringView trimmed = XmltvText::trimmed(captured);
        result = isAsciiLower(trimmed) ? intern(trimmed) : intern(trimmed.toString().toLower());
    } else {
        result = intern(cleanText(captured).toLower());
    }
    if (qsizetype(cache.size()) < kMaxCategoryCache)
        cache.emplace(captured.toString(), result);
    return result;
}

void XmltvStreamParser::block(QStringView block)
{
    const qsizetype gt = XmltvText::find(block, u'>');
    const QStringView head = gt < 0 ? QStringView() : block.first(gt + 1);
    const Attributes attrs = readAttributes(head);
    if (!attrs.hasStart || !attrs.hasStop || !attrs.hasChannel)
        return;
    QString channel = channelReference(attrs.channel);
    if (channel.isNull())
        return;
    const std::optional<qint64> start = parseXmltvTime(attrs.start);
    const std::optional<qint64> stop = parseXmltvTime(attrs.stop);
    if (!start || !stop || *stop <= *start || *stop < m_windowStart || *start > m_windowEnd)
        return;

    qsizetype from = 0;
    const std::optional<QStringView> rawTitle = element(block, u"<title", u"</title>", from);
    if (!rawTitle)
        return;
    QString title = cleanText(*rawTitle);
    if (title.isEmpty())
        return;

    std::optional<QString> desc;
    from = 0;
    if (const std::optional<QStringView> rawDesc = element(block, u"<desc", u"</desc>", from)) {
        QString text = cleanText(*rawDesc);
        if (text.size() > kMaxDescription) {
            qsizetype cut = kMaxDescription - 3;
            if (text.at(cut - 1).isHighSurrogate())
                --cut; // never half a surrogate pair
            QString shortened;
            shortened.reserve(cut + 1);
            shortened.append(QStringView(text).first(cut));
            shortened.append(QChar(0x2026));
            text = std::move(shortened);
        }
        if (!text.isEmpty())
            desc = std::move(text);
    }

    QStringList cats;
    from = 0;
    while (const std::optional<QStringView> rawCat = element(block, u"<category", u"</category>", from))
        cats.append(category(*rawCat));

    m_progs.append(GProg{std::move(channel), std::move(title), std::move(desc), *start, *stop, std::move(cats)});
}
