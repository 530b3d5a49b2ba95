/*
 * Finds items by scanning one string that joins the search texts of a whole list. Each hit is
 * mapped back to its item through the table of text starts. Building the index cuts the items to
 * the number of texts, so an entry number fits both.
 */
#include "state/title_search.h"

#include <algorithm>

TitleSearchIndex::TitleSearchIndex(QList<MediaItem> items)
    : TitleSearchIndex(items, std::make_shared<const TitleForms>(items))
{
}

TitleSearchIndex::TitleSearchIndex(QList<MediaItem> items, std::shared_ptr<const TitleForms> forms)
    : m_items(std::move(items)), m_forms(forms ? std::move(forms) : std::make_shared<const TitleForms>())
{
    m_items.resize(std::min(m_items.size(), m_forms->size()));
    m_end = m_forms->starts().at(m_items.size());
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
    const QList<qsizetype> &starts = m_forms->starts();
    const auto last = starts.cbegin() + m_items.size() + 1;
    const QStringView all = QStringView(m_forms->searchTexts()).first(m_end);
    qsizetype from = 0;
    while (prefix.size() < perKind) {
        const qsizetype at = all.indexOf(foldedQuery, from);
        if (at < 0)
            break;
        // The entry is the last one that starts at or before the hit: with starts 0, 5, 9 a hit at
        // 6 gives 2 - 1 = 1, and the scan goes on at 9.
        const qsizetype entry = std::upper_bound(starts.cbegin(), last, at) - starts.cbegin() - 1;
        from = starts.at(entry + 1);
        const bool atStart = at == starts.at(entry);
        // A full contains list does not end the scan, because a later start match still ranks
        // before it.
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
