#include "services/sources/title_forms.h"

#include "platform/background.h"

#include <QHash>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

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

// An ASCII character as searches compare it: letters lower-cased, digits and the space kept,
// anything else dropped.
void appendFoldedAscii(QString &out, char16_t u)
{
    if ((u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == ' ')
        out.append(QChar(u));
    else if (u >= 'A' && u <= 'Z')
        out.append(QChar(char16_t(u + ('a' - 'A'))));
}

void foldUnicode(QString &out, const QString &text)
{
    const QString decomposed = text.toLower().normalized(QString::NormalizationForm_KD);
    for (qsizetype i = 0; i < decomposed.size(); ++i) {
        const QChar c = decomposed.at(i);
        const char16_t u = c.unicode();
        if (u < 0x80) {
            appendFoldedAscii(out, u);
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

// Lower-casing and decomposing go character by character, and the marks that reordering could
// move are dropped: without surrogates, a text folds as its characters do one by one, and each
// character outside ASCII is folded once per thread. Where out stands when the character at
// mark is reached goes to *marked.
void foldByCharacter(QString &out, QStringView text, qsizetype mark = -1, qsizetype *marked = nullptr)
{
    QHash<char16_t, QString> *folded = nullptr;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i == mark)
            *marked = out.size();
        const QChar c = text[i];
        const char16_t u = c.unicode();
        if (u < 0x80) {
            appendFoldedAscii(out, u);
            continue;
        }
        if (!folded) {
            thread_local QHash<char16_t, QString> cache;
            folded = &cache;
        }
        auto it = folded->constFind(u);
        if (it == folded->cend()) {
            QString one;
            foldUnicode(one, QString(c));
            it = folded->insert(u, one);
        }
        out.append(*it);
    }
    if (text.size() == mark)
        *marked = out.size();
}

bool hasSurrogate(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSurrogate(); });
}

void foldInto(QString &out, const QString &text)
{
    if (!hasSurrogate(text))
        foldByCharacter(out, text);
    else
        foldUnicode(out, text);
}

// The search text of a name whose clean title is title, without its "\n". A title that stands
// in a name without surrogates folds as that part of the name does, and is not folded again.
void appendSearchText(QString &out, const QString &title, const QString &name)
{
    const qsizetype at = hasSurrogate(name) ? -1 : name.indexOf(title);
    if (at < 0) {
        foldInto(out, title);
        out += u'|';
        foldInto(out, name);
        return;
    }
    thread_local QString folded;
    folded.resize(0);
    qsizetype start = 0;
    qsizetype end = 0;
    foldByCharacter(folded, QStringView(name).first(at + title.size()), at, &start);
    end = folded.size();
    foldByCharacter(folded, QStringView(name).sliced(at + title.size()));
    out += QStringView(folded).sliced(start, end - start);
    out += u'|';
    out += folded;
}

} // namespace

QString TitleForms::fold(const QString &text)
{
    QString out;
    out.reserve(text.size());
    foldInto(out, text);
    return out;
}

QString TitleForms::searchText(const QString &name)
{
    QString out;
    out.reserve(2 * name.size() + 1);
    appendSearchText(out, cleanTitle(name).title, name);
    return out;
}

TitleForms::TitleForms(const QList<MediaItem> &items, qsizetype from, qsizetype to)
{
    to = std::min(to, items.size());
    from = std::min(from, to);
    qsizetype length = 0;
    for (qsizetype i = from; i < to; ++i)
        length += 2 * items.at(i).name().size() + 2;
    m_texts.reserve(length);
    m_clean.reserve(to - from);
    m_starts.reserve(to - from + 1);
    for (qsizetype i = from; i < to; ++i) {
        const QString &name = items.at(i).name();
        CleanTitle clean = cleanTitle(name);
        appendSearchText(m_texts, clean.title, name);
        m_texts += u'\n';
        m_starts << m_texts.size();
        m_clean << std::move(clean);
    }
}

TitleForms TitleForms::joined(const QList<TitleForms> &pieces)
{
    if (pieces.size() == 1)
        return pieces.first();
    TitleForms all;
    qsizetype length = 0;
    qsizetype count = 0;
    for (const TitleForms &piece : pieces) {
        length += piece.m_texts.size();
        count += piece.size();
    }
    all.m_texts.reserve(length);
    all.m_clean.reserve(count);
    all.m_starts.reserve(count + 1);
    for (const TitleForms &piece : pieces) {
        const qsizetype offset = all.m_texts.size();
        for (qsizetype i = 1; i < piece.m_starts.size(); ++i)
            all.m_starts << offset + piece.m_starts.at(i);
        all.m_texts += piece.m_texts;
        all.m_clean << piece.m_clean;
    }
    return all;
}

QCoro::Task<TitleForms> TitleForms::make(QList<MediaItem> items)
{
    constexpr qsizetype kPiece = 8192;
    std::vector<QCoro::Task<TitleForms>> pieces;
    for (qsizetype from = 0; from < items.size(); from += kPiece) {
        const qsizetype to = std::min(items.size(), from + kPiece);
        pieces.push_back(runInBackground([items, from, to] { return TitleForms(items, from, to); }));
    }
    QList<TitleForms> made;
    made.reserve(qsizetype(pieces.size()));
    std::exception_ptr failure;
    for (QCoro::Task<TitleForms> &piece : pieces) {
        try {
            TitleForms part = co_await std::move(piece);
            made << std::move(part);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
    if (made.size() < 2)
        co_return made.isEmpty() ? TitleForms() : made.first();
    auto join = runInBackground([made = std::move(made)] { return joined(made); });
    co_return co_await std::move(join);
}
