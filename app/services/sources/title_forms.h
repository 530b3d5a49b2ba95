#pragma once

#include "models/media.h"
#include "services/sources/title_cleaner.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <QCoro/QCoroTask>

// The forms of a list's names that sorts and searches compare, made once per list and shared:
// each item's clean title with its year, and its search text, which is the clean title folded,
// "|", and the raw name folded. The search texts are kept as one text, each followed by "\n",
// so that a query is found by one scan; the query cannot hold "|", so a match never spans both
// halves and a match at the start of a text is one at the start of the clean title.
//
// Immutable once made; any thread.
class TitleForms
{
public:
    // The text as searches compare it: lower-cased, decomposed (compatibility decomposition)
    // with the combining marks dropped and a few letters that do not decompose spelt with
    // their base letters ("ł" as "l", "ø" as "o", "ß" as "ss"), keeping the letters and digits
    // of every script and the space and removing everything else. Text of ASCII characters
    // keeps just "a"-"z", "0"-"9" and the space.
    static QString fold(const QString &text);
    // The search text of one name.
    static QString searchText(const QString &name);

    TitleForms() = default;
    // The forms of the items from..to-1.
    TitleForms(const QList<MediaItem> &items, qsizetype from, qsizetype to);
    explicit TitleForms(const QList<MediaItem> &items) : TitleForms(items, 0, items.size()) {}
    // The pieces one after another.
    static TitleForms joined(const QList<TitleForms> &pieces);
    // The forms of all the items, large lists made in pieces side by side on the background workers.
    static QCoro::Task<TitleForms> make(QList<MediaItem> items);

    qsizetype size() const { return m_clean.size(); }
    const CleanTitle &clean(qsizetype i) const { return m_clean.at(i); }
    // Every search text followed by "\n".
    const QString &searchTexts() const { return m_texts; }
    // Where text i begins in searchTexts(); one more entry past the end.
    const QList<qsizetype> &starts() const { return m_starts; }

private:
    QList<CleanTitle> m_clean;
    QString m_texts;
    QList<qsizetype> m_starts{0};
};
