#pragma once

#include "models/media.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <list>
#include <optional>
#include <utility>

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
        follow(items);
        if (!m_byCategory)
            group();
        if (!categoryId)
            return m_byCategory->uncategorised;
        return m_byCategory->groups.value(*categoryId);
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
    struct Groups
    {
        QHash<QString, QList<MediaItem>> groups;
        QList<MediaItem> uncategorised;
    };

    void follow(const QList<MediaItem> &items)
    {
        if (m_source && m_source->constData() == items.constData() && m_source->size() == items.size())
            return;
        m_source = items;
        m_byCategory.reset();
        m_sortedCopies.clear();
    }

    void group()
    {
        Groups g;
        for (const MediaItem &item : *m_source) {
            if (const std::optional<QString> id = item.categoryId())
                g.groups[*id].append(item);
            else
                g.uncategorised.append(item);
        }
        m_byCategory = std::move(g);
    }

    std::optional<QList<MediaItem>> m_source;
    std::optional<Groups> m_byCategory;
    std::list<std::pair<SortKey, QList<MediaItem>>> m_sortedCopies; // least recently used first
};
