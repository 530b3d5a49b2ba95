#include "state/title_search.h"

#include "services/sources/title_cleaner.h"

namespace {

bool isAsciiOnly(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

QString foldAscii(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 'A' && u <= 'Z')
            out.append(QChar(u + ('a' - 'A')));
        else if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ')
            out.append(c);
    }
    return out;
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

QString foldUnicode(const QString &text)
{
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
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
    return out;
}

} // namespace

QString TitleSearchIndex::fold(const QString &text)
{
    return isAsciiOnly(text) ? foldAscii(text) : foldUnicode(text);
}

QString TitleSearchIndex::searchText(const QString &name)
{
    return fold(cleanTitle(name).title) + u'|' + fold(name);
}

QStringList TitleSearchIndex::searchTexts(const QList<MediaItem> &items, qsizetype from, qsizetype to)
{
    QStringList texts;
    texts.reserve(std::max<qsizetype>(0, to - from));
    for (qsizetype i = from; i < to && i < items.size(); ++i)
        texts << searchText(items.at(i).name());
    return texts;
}

TitleSearchIndex::TitleSearchIndex(QList<MediaItem> items)
    : m_items(std::move(items)), m_texts(searchTexts(m_items, 0, m_items.size()))
{
}

TitleSearchIndex::TitleSearchIndex(QList<MediaItem> items, QStringList texts)
    : m_items(std::move(items)), m_texts(std::move(texts))
{
}

QList<MediaItem> TitleSearchIndex::find(const QString &foldedQuery, int perKind,
                                        const std::function<bool(const MediaItem &)> &skip) const
{
    QList<MediaItem> prefix;
    QList<MediaItem> contains;
    if (perKind <= 0 || foldedQuery.isEmpty())
        return prefix;
    const qsizetype n = std::min(m_items.size(), m_texts.size());
    for (qsizetype i = 0; i < n && prefix.size() < perKind; ++i) {
        const QString &text = m_texts.at(i);
        const bool atStart = text.startsWith(foldedQuery);
        const bool wanted = atStart || (contains.size() < perKind && text.contains(foldedQuery));
        if (!wanted || (skip && skip(m_items.at(i))))
            continue;
        if (atStart)
            prefix << m_items.at(i);
        else
            contains << m_items.at(i);
    }
    prefix << contains;
    if (prefix.size() > perKind)
        prefix.resize(perKind);
    return prefix;
}
