#include "state/title_search.h"

#include "services/sources/title_cleaner.h"

#include <algorithm>

namespace {

bool isAsciiOnly(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

void foldAscii(QString &out, const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            out.append(QChar(u + ('a' - 'A')));
        else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ')
            out.append(c);
    }
}

// Letters that lower-case and decompose to themselves although readers take them for a base
// letter with a stroke or a ligature.
const char *spelledAs(char16_t u)
{
    switch (u) {
    case 0x0142: return "l";  // ł
    case 0x00F8: return "o";  // ø
    case 0x0111: return "d";  // đ
    case 0x0127: return "h";  // ħ
    case 0x0167: return "t";  // ŧ
    case 0x0131: return "i";  // dotless ı
    case 0x00DF: return "ss"; // ß
    case 0x00E6: return "ae"; // æ
    case 0x0153: return "oe"; // œ
    case 0x00F0: return "d";  // ð
    case 0x00FE: return "th"; // þ
    default: return nullptr;
    }
}

bool isMark(QChar::Category category)
{
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

void foldUnicode(QString &out, const QString &text)
{
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_KD);
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        const char16_t u = c.unicode();
        if (u < 0x80) {
            if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ')
                out.append(c);
            else if (u >= 'A' && u <= 'Z')
                out.append(QChar(u + ('a' - 'A')));
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < decomposed.size() && decomposed.at(i + 1).isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(c, decomposed.at(i + 1));
            const QChar::Category category = QChar::category(code);
            if (!isMark(category) && (QChar::isLetterOrNumber(code)))
                out.append(decomposed.mid(i, 2));
            ++i;
            continue;
        }
        if (u == 0x03C2) { // final sigma reads as sigma
            out.append(QChar(0x03C3));
            continue;
        }
        if (const char *spelled = spelledAs(u)) {
            out.append(QLatin1String(spelled));
            continue;
        }
        if (isMark(c.category()) || !c.isLetterOrNumber())
            continue;
        out.append(c);
    }
}

void foldInto(QString &out, const QString &text)
{
    if (isAsciiOnly(text))
        foldAscii(out, text);
    else
        foldUnicode(out, text);
}

} // namespace

QString TitleSearchIndex::fold(const QString &text)
{
    QString out;
    out.reserve(text.size());
    foldInto(out, text);
    return out;
}

QString TitleSearchIndex::searchText(const QString &name)
{
    QString out;
    out.reserve(2 * name.size() + 1);
    foldInto(out, cleanTitle(name).title);
    out += u'|';
    foldInto(out, name);
    return out;
}

TitleSearchIndex::Piece TitleSearchIndex::searchTexts(const QList<MediaItem> &items, qsizetype from, qsizetype to)
{
    Piece piece;
    to = std::min(to, items.size());
    qsizetype length = 0;
    for (qsizetype i = from; i < to; ++i)
        length += 2 * items.at(i).name().size() + 2;
    piece.text.reserve(length);
    piece.starts.reserve(std::max<qsizetype>(0, to - from));
    for (qsizetype i = from; i < to; ++i) {
        const QString &name = items.at(i).name();
        piece.starts << piece.text.size();
        foldInto(piece.text, cleanTitle(name).title);
        piece.text += u'|';
        foldInto(piece.text, name);
        piece.text += u'\n';
    }
    return piece;
}

TitleSearchIndex::TitleSearchIndex(QList<MediaItem> items) : m_items(std::move(items))
{
    join({searchTexts(m_items, 0, m_items.size())});
}

TitleSearchIndex::TitleSearchIndex(QList<MediaItem> items, const QList<Piece> &pieces) : m_items(std::move(items))
{
    join(pieces);
}

void TitleSearchIndex::join(const QList<Piece> &pieces)
{
    qsizetype length = 0;
    qsizetype count = 0;
    for (const Piece &piece : pieces) {
        length += piece.text.size();
        count += piece.starts.size();
    }
    m_joined.reserve(length);
    m_starts.reserve(count + 1);
    for (const Piece &piece : pieces) {
        const qsizetype offset = m_joined.size();
        for (const qsizetype start : piece.starts)
            m_starts << offset + start;
        m_joined += piece.text;
    }
    m_items.resize(std::min(m_items.size(), m_starts.size()));
    const qsizetype end = m_starts.size() > m_items.size() ? m_starts.at(m_items.size()) : m_joined.size();
    m_starts.resize(m_items.size());
    m_starts << end;
}

QList<MediaItem> TitleSearchIndex::find(const QString &foldedQuery, int perKind,
                                        const std::function<bool(const MediaItem &)> &skip) const
{
    QList<MediaItem> prefix;
    QList<MediaItem> contains;
    // A folded query holds no line break, so every place it is found lies within one text; the
    // first place in a text decides: at its start, or inside it.
    if (perKind <= 0 || foldedQuery.isEmpty() || foldedQuery.contains(u'\n'))
        return prefix;
    const QStringView all(m_joined);
    qsizetype from = 0;
    while (prefix.size() < perKind) {
        const qsizetype at = all.indexOf(foldedQuery, from);
        if (at < 0)
            break;
        const qsizetype entry = std::upper_bound(m_starts.cbegin(), m_starts.cend(), at) - m_starts.cbegin() - 1;
        from = m_starts.at(entry + 1);
        const bool atStart = at == m_starts.at(entry);
        if (!atStart && contains.size() >= perKind)
            continue;
        const MediaItem &item = m_items.at(entry);
        if (skip && skip(item))
            continue;
        if (atStart)
            prefix << item;
        else
            contains << item;
    }
    prefix << contains;
    if (prefix.size() > perKind)
        prefix.resize(perKind);
    return prefix;
}
