#pragma once

#include "models/media.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The search texts of one catalogue list, one per item in list order (kept as one text, each
// ending in a line break, so that a query is found by one scan), and the matching of a typed
// query against them. An item's search text is its cleaned title folded, "|", and its
// raw name folded; the query cannot hold "|", so a match never spans both halves and a match
// at the start is one at the start of the cleaned title.
//
// Immutable once built; any thread (the build runs on a background worker).
class TitleSearchIndex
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
    // The search texts of some items, each followed by "\n", and where each begins.
    struct Piece
    {
        QString text;
        QList<qsizetype> starts;
    };
    // The piece of the items from..to-1.
    static Piece searchTexts(const QList<MediaItem> &items, qsizetype from, qsizetype to);

    TitleSearchIndex() = default;
    explicit TitleSearchIndex(QList<MediaItem> items);
    // The items with the pieces made for them, in order.
    TitleSearchIndex(QList<MediaItem> items, const QList<Piece> &pieces);

    qsizetype size() const { return m_items.size(); }
    const QList<MediaItem> &items() const { return m_items; }

    // The items whose text holds the folded query: those where it stands at the start first,
    // then the others, at most perKind in all. The walk stops once perKind start matches are
    // found; items for which skip answers true are passed over.
    QList<MediaItem> find(const QString &foldedQuery, int perKind,
                          const std::function<bool(const MediaItem &)> &skip = {}) const;

private:
    void join(const QList<Piece> &pieces);

    QList<MediaItem> m_items;
    QString m_joined;           // every search text followed by "\n"
    QList<qsizetype> m_starts;  // where text i begins; one more entry past the end
};
