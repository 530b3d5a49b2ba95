#pragma once

#include "models/media.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

// The items of one catalogue list by category, as positions in the list: the category of each
// position and the number of items in each, and the positions with catch-up. It copies no item
// and allocates one array the size of the list (fresh memory is dear); a category's items are
// found by one look along it.
// A value; any thread.
class CatalogPositions
{
public:
    static CatalogPositions of(const QList<MediaItem> &items);

    // The category's number, -1 when no item has that id.
    int slotOf(const QString &categoryId) const { return m_slotOfId.value(categoryId, -1); }
    // Every category id with its number.
    const QHash<QString, int> &slotIds() const { return m_slotOfId; }
    int slotCount() const { return int(m_slotOfId.size()); }
    // The number of the category at a position, -1 for an item with no category.
    int slotAt(qsizetype position) const { return m_slotAt[size_t(position)]; }
    // The items of a category (-1: with no category), and how many of them have catch-up.
    qsizetype count(int slot) const { return m_counts[size_t(slot + 1)]; }
    qsizetype catchupCount(int slot) const { return m_catchup[size_t(slot + 1)]; }
    // The positions of a category's items (or of those with none for -1), in list order.
    std::vector<qsizetype> members(int slot) const;
    // The positions of the items with catch-up, in list order.
    const std::vector<qint32> &withCatchup() const { return m_withCatchup; }

private:
    QHash<QString, int> m_slotOfId;
    std::vector<qint32> m_slotAt;     // per position
    std::vector<qint32> m_withCatchup;
    std::vector<qsizetype> m_counts;  // per slot + 1, the uncategorised first
    std::vector<qsizetype> m_catchup; // the same, of the items with catch-up
};

// Per-kind views of one catalogue: the items of a category and up to four sorted copies,
// built once and then served from memory until the catalogue list changes.
//
// The list the views belong to is recognised by identity: a copy of the same list is the same
// catalogue, a new or changed list (even with equal contents) starts the views afresh. The views
// hold a shared copy of that list, so its storage cannot be reused by another list meanwhile.
//
// SortKey is any value with ==. UI thread only (one instance per kind in the state object).
template<typename SortKey>
class CatalogViews
{
public:
    static constexpr int kMaxSortedCopies = 4;

    // The items whose categoryId equals the given one (which may be none), in list order. The
    // result is the caller's own.
    QList<MediaItem> inCategory(const QList<MediaItem> &items, const std::optional<QString> &categoryId)
    {
        const CatalogPositions &grouped = *positions(items);
        const int slot = categoryId ? grouped.slotOf(*categoryId) : -1;
        if (categoryId && slot < 0)
            return {};
        const auto made = m_lists.constFind(slot);
        if (made != m_lists.cend())
            return *made;
        QList<MediaItem> list;
        list.reserve(grouped.count(slot));
        for (const qsizetype n : grouped.members(slot))
            list.append(m_source->at(n));
        m_lists.insert(slot, list);
        return list;
    }

    // The catalogue's items by category, made on the first call for this list. The positions
    // refer to the list passed in (the views' own copy of it).
    std::shared_ptr<const CatalogPositions> positions(const QList<MediaItem> &items)
    {
        follow(items);
        if (!m_positions)
            m_positions = std::make_shared<const CatalogPositions>(CatalogPositions::of(*m_source));
        return m_positions;
    }

    // Takes positions made elsewhere (on a worker) of exactly this list.
    void adopt(const QList<MediaItem> &items, std::shared_ptr<const CatalogPositions> made)
    {
        follow(items);
        m_positions = std::move(made);
    }

    // The sorted copy for key: make() is called only when it is not cached and returns the items
    // in the wanted order. The least recently used of four copies makes room for a fifth.
    // Changing the result never changes the cached copy.
    QList<MediaItem> sorted(const QList<MediaItem> &items, const SortKey &key,
                            const std::function<QList<MediaItem>()> &make)
    {
        follow(items);
        for (auto it = m_sortedCopies.begin(); it != m_sortedCopies.end(); ++it) {
            if (it->first == key) {
                m_sortedCopies.splice(m_sortedCopies.end(), m_sortedCopies, it);
                return m_sortedCopies.back().second;
            }
        }
        QList<MediaItem> copy = make();
        if (int(m_sortedCopies.size()) >= kMaxSortedCopies)
            m_sortedCopies.pop_front();
        m_sortedCopies.emplace_back(key, std::move(copy));
        return m_sortedCopies.back().second;
    }

private:
    void follow(const QList<MediaItem> &items)
    {
        if (m_source && m_source->constData() == items.constData() && m_source->size() == items.size())
            return;
        m_source = items;
        m_positions.reset();
        m_lists.clear();
        m_sortedCopies.clear();
    }

    std::optional<QList<MediaItem>> m_source;
    std::shared_ptr<const CatalogPositions> m_positions;
    QHash<int, QList<MediaItem>> m_lists; // by slot: the categories asked for so far
    std::list<std::pair<SortKey, QList<MediaItem>>> m_sortedCopies; // least recently used first
};
