#include "services/guide/xmltv_block_reader.h"

#include "services/guide/open_text_table.h"
#include "services/guide/xmltv_text.h"

#include <QVarLengthArray>

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// Raw attribute or category texts remembered with what they became; guides repeat a few of them.
constexpr qsizetype kMaxChannelCache = 65'536;
constexpr qsizetype kMaxCategoryCache = 65'536;
constexpr qsizetype kMaxCategoryLists = 65'536;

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

// Lists of interned texts, told apart by the texts' storage alone.
using Cats = QVarLengthArray<QString, 8>;

size_t listHash(const QString *begin, qsizetype n)
{
    size_t hash = size_t(n);
    for (qsizetype i = 0; i < n; ++i)
        hash = (hash ^ reinterpret_cast<size_t>(begin[i].constData())) * 0x9E3779B97F4A7C15ull;
    return hash ^ (hash >> 29);
}

struct ListHash
{
    using is_transparent = void;
    size_t operator()(const QStringList &list) const noexcept { return listHash(list.constData(), list.size()); }
    size_t operator()(const Cats &cats) const noexcept { return listHash(cats.constData(), cats.size()); }
};

struct ListEqual
{
    using is_transparent = void;
    template<typename A, typename B>
    bool operator()(const A &a, const B &b) const noexcept
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i].constData() != b[i].constData())
                return false;
        }
        return true;
    }
};

// QStringView::startsWith, code unit by code unit.
bool startsWithText(QStringView text, QStringView prefix)
{
    return text.size() >= prefix.size() && XmltvText::same(text.first(prefix.size()), prefix);
}

// The places of every '<' in a block: each element search below looks only there.
class Tags
{
public:
    explicit Tags(QStringView block) : m_block(block)
    {
        for (qsizetype at = XmltvText::find(block, u'<'); at >= 0; at = XmltvText::find(block, u'<', at + 1))
            m_at.append(at);
    }

    // The first place at or after `from` where `tag` (which begins with '<') begins, or -1.
    qsizetype find(QStringView tag, qsizetype from) const
    {
        for (auto it = std::lower_bound(m_at.cbegin(), m_at.cend(), from); it != m_at.cend(); ++it) {
            if (startsWithText(m_block.sliced(*it), tag))
                return *it;
        }
        return -1;
    }

    // The text between the first `open...>` at or after `from` and the next `close` after it, as
    // the pattern  open[^>]*>([\s\S]*?)close  finds it; `from` moves past the match.
    std::optional<QStringView> element(QStringView open, QStringView close, qsizetype &from) const
    {
        const qsizetype at = find(open, from);
        if (at < 0)
            return std::nullopt;
        const qsizetype gt = XmltvText::find(m_block, u'>', at + open.size());
        if (gt < 0)
            return std::nullopt;
        const qsizetype end = find(close, gt + 1);
        if (end < 0)
            return std::nullopt;
        from = end + close.size();
        return m_block.sliced(gt + 1, end - gt - 1);
    }

private:
    QStringView m_block;
    QVarLengthArray<qsizetype, 32> m_at;
};

// unescapeXml followed by trimming: a view into `captured`, or into `owned` when references or a
// CDATA wrapping had to be undone.
QStringView cleanView(QStringView captured, QString &owned)
{
    if (XmltvText::unescapeIsIdentity(captured))
        return XmltvText::trimmed(captured);
    owned = unescapeXml(captured);
    return XmltvText::trimmed(owned);
}

// A text cut to `most` characters: a longer one becomes its first most - 3 and "…".
QString shortened(QStringView text, qsizetype most)
{
    qsizetype cut = most - 3;
    if (text.at(cut - 1).isHighSurrogate())
        --cut; // never half a surrogate pair
    QString out;
    out.reserve(cut + 1);
    out.append(text.first(cut));
    out.append(QChar(0x2026));
    return out;
}

// `text` as a text of its own (never sharing the document buffer): `owned` itself when `text` is
// all of it without spare room, else a copy.
QString ownedText(QStringView text, QString &owned)
{
    if (!owned.isNull() && text.utf16() == QStringView(owned).utf16() && text.size() == owned.size()
        && owned.capacity() == owned.size())
        return std::move(owned);
    return text.toString();
}

QString cleanText(QStringView captured)
{
    QString owned;
    return ownedText(cleanView(captured, owned), owned);
}

struct SharedText
{
    QString text;
    size_t hash = 0;
    GuideTextNote note;
};

// One stored instance of each distinct text handed out, so that programmes with the same
// title or description share its storage (guides repeat both many times over). At most
// kMaxTexts are kept; further new texts are handed out unshared.
class SharedTexts
{
public:
    // The stored text equal to `text`, else a new text made from `text` (taking `owned` when
    // `text` is all of it). `note` becomes the stored text's note, or null for a text not kept.
    QString share(QStringView text, QString &owned, GuideTextNote *&note)
    {
        const size_t hash = XmltvText::hash(text);
        SharedText &entry = m_table.get(
            hash, [&](const SharedText &kept) { return kept.hash == hash && XmltvText::same(kept.text, text); },
            [&] { return SharedText{ownedText(text, owned), hash, {}}; });
        note = m_table.kept(entry) ? &entry.note : nullptr;
        return entry.text;
    }

private:
    static constexpr qsizetype kMaxTexts = 131'072;
    OpenTextTable<SharedText> m_table{kMaxTexts};
};

struct ElementAttributes
{
    QStringView start, stop, channel;
    bool hasStart = false, hasStop = false, hasChannel = false;
};

// Reads start="...", stop="..." and channel="..." from a programme's head. Only whole names
// count (preceded by white space), so vps-start and pdc-start are never taken for start; only
// double-quoted values are recognised; a repeated name keeps its last value.
ElementAttributes readAttributes(QStringView head)
{
    ElementAttributes attrs;
    const qsizetype n = head.size();
    for (qsizetype i = 1; i < n; ++i) {
        const char16_t c = head[i].unicode();
        if ((c != u's' && c != u'c') || !XmltvText::isSpace(head[i - 1].unicode()))
            continue;
        const QStringView rest = head.sliced(i);
        qsizetype nameLength = 0;
        int which = -1;
        if (startsWithText(rest, u"start=\"")) {
            nameLength = 5;
            which = 0;
        } else if (startsWithText(rest, u"stop=\"")) {
            nameLength = 4;
            which = 1;
        } else if (startsWithText(rest, u"channel=\"")) {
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

struct XmltvInternTable::Set
{
    std::unordered_set<QString, ViewHash, ViewEqual> texts;
};

XmltvInternTable::XmltvInternTable() : m_set(std::make_unique<Set>()) {}
XmltvInternTable::~XmltvInternTable() = default;

QString XmltvInternTable::intern(QStringView text)
{
    std::lock_guard lock(m_mutex);
    auto &table = m_set->texts;
    if (const auto it = table.find(text); it != table.end())
        return *it;
    return *table.insert(text.toString()).first;
}

struct XmltvBlockReader::Tables
{
    struct Channel
    {
        QString reference;
        bool wanted = false;
    };
    std::unordered_map<QString, Channel, ViewHash, ViewEqual> channels;
    std::unordered_map<QString, QString, ViewHash, ViewEqual> categories; // raw text to interned result
    std::unordered_set<QStringList, ListHash, ListEqual> lists;
    SharedTexts titles;
    SharedTexts descs;
    Cats cats; // the categories of the block being read
};

XmltvBlockReader::XmltvBlockReader(qint64 windowStart, qint64 windowEnd, const QSet<QString> &channelFilter,
                                   XmltvInternTable &interned)
    : m_tables(std::make_unique<Tables>()), m_windowStart(windowStart), m_windowEnd(windowEnd),
      m_filter(channelFilter), m_interned(interned)
{
}

XmltvBlockReader::~XmltvBlockReader() = default;

QString XmltvBlockReader::channelReference(QStringView raw)
{
    auto &cache = m_tables->channels;
    if (const auto it = cache.find(raw); it != cache.end())
        return it->second.wanted ? it->second.reference : QString();
    const QString decoded = raw.contains(u'&') ? XmltvText::decodeReferences(raw) : raw.toString();
    const QString lower = decoded.toLower();
    Tables::Channel entry;
    entry.wanted = m_filter.isEmpty() || m_filter.contains(lower);
    if (entry.wanted)
        entry.reference = m_interned.intern(lower);
    if (qsizetype(cache.size()) < kMaxChannelCache)
        cache.emplace(raw.toString(), entry);
    return entry.wanted ? entry.reference : QString();
}

QString XmltvBlockReader::category(QStringView captured)
{
    auto &cache = m_tables->categories;
    if (const auto it = cache.find(captured); it != cache.end())
        return it->second;
    QString result;
    if (XmltvText::unescapeIsIdentity(captured)) {
        const QStringView trimmed = XmltvText::trimmed(captured);
        result = isAsciiLower(trimmed) ? m_interned.intern(trimmed) : m_interned.intern(trimmed.toString().toLower());
    } else {
        result = m_interned.intern(cleanText(captured).toLower());
    }
    if (qsizetype(cache.size()) < kMaxCategoryCache)
        cache.emplace(captured.toString(), result);
    return result;
}

QStringList XmltvBlockReader::categoryList()
{
    const Cats &cats = m_tables->cats;
    if (cats.isEmpty())
        return {};
    auto &lists = m_tables->lists;
    if (const auto it = lists.find(cats); it != lists.end())
        return *it;
    QStringList list;
    list.reserve(cats.size());
    for (const QString &cat : cats)
        list.append(cat);
    if (qsizetype(lists.size()) < kMaxCategoryLists)
        lists.insert(list);
    return list;
}

bool XmltvBlockReader::read(QStringView block, GProgList &out)
{
    Notes notes;
    return read(block, out, notes);
}

bool XmltvBlockReader::read(QStringView block, GProgList &out, Notes &notes)
{
    notes = Notes{};
    const qsizetype gt = XmltvText::find(block, u'>');
    const QStringView head = gt < 0 ? QStringView() : block.first(gt + 1);
    const ElementAttributes attrs = readAttributes(head);
    if (!attrs.hasStart || !attrs.hasStop || !attrs.hasChannel)
        return false;
    QString channel = channelReference(attrs.channel);
    if (channel.isNull())
        return false;
    const std::optional<qint64> start = parseXmltvTime(attrs.start);
    const std::optional<qint64> stop = parseXmltvTime(attrs.stop);
    if (!start || !stop || *stop <= *start || *stop < m_windowStart || *start > m_windowEnd)
        return false;

    const Tags tags(block);
    qsizetype from = 0;
    const std::optional<QStringView> rawTitle = tags.element(u"<title", u"</title>", from);
    if (!rawTitle)
        return false;
    QString owned;
    const QStringView titleText = cleanView(*rawTitle, owned);
    if (titleText.isEmpty())
        return false;
    QString title = m_tables->titles.share(titleText, owned, notes.title);

    std::optional<QString> desc;
    from = 0;
    if (const std::optional<QStringView> rawDesc = tags.element(u"<desc", u"</desc>", from)) {
        QStringView text = cleanView(*rawDesc, owned);
        if (text.size() > kMaxDescription) {
            owned = shortened(text, kMaxDescription);
            text = owned;
        }
        if (!text.isEmpty())
            desc = m_tables->descs.share(text, owned, notes.desc);
    }

    Cats &cats = m_tables->cats;
    cats.clear();
    from = 0;
    while (const std::optional<QStringView> rawCat = tags.element(u"<category", u"</category>", from))
        cats.append(category(*rawCat));

    // Braces: clang (the fuzz build) has no parenthesised aggregate initialisation.
    out.emplaceBack(GProg{std::move(channel), std::move(title), std::move(desc), *start, *stop, categoryList()});
    return true;
}
