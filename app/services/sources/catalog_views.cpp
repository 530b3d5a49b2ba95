/*
 * Numbers the categories of a catalogue list in one pass and records where their items are. of()
 * gives out slots in order of first appearance and counts as it goes; members() relies on those
 * counts to know when it has found everything. The counters are shifted by one, so that index 0
 * serves slot -1.
 */
#include "services/sources/catalog_views.h"

CatalogPositions CatalogPositions::of(const QList<MediaItem> &items)
{
    CatalogPositions g;
    g.m_slotAt.resize(size_t(items.size()));
    g.m_counts.push_back(0); // the uncategorised first
    g.m_catchup.push_back(0);
    // Items of one category usually follow each other and share the id's text: the last id's
    // storage then answers without hashing the text.
    const QChar *lastData = nullptr;
    qsizetype lastSize = -1;
    int lastSlot = -1;
    // Items with the categories "a", none, "b", "a" get the slots 0, -1, 1, 0, and the counts end
    // as 1, 2, 1.
    for (qsizetype n = 0; n < items.size(); ++n) {
        const MediaItem &item = items[n];
        const std::optional<QString> id = item.categoryId();
        int slot = -1;
        if (id) {
            if (id->constData() == lastData && id->size() == lastSize) {
                slot = lastSlot;
            } else {
                auto found = g.m_slotOfId.constFind(*id);
                if (found == g.m_slotOfId.cend()) {
                    // The counters already hold the uncategorised entry, so their size less one is
                    // the next free slot, 0 for the first category.
                    found = g.m_slotOfId.insert(*id, int(g.m_counts.size()) - 1);
                    g.m_counts.push_back(0);
                    g.m_catchup.push_back(0);
                }
                slot = *found;
                lastData = id->constData();
                lastSize = id->size();
                lastSlot = slot;
            }
        }
        g.m_slotAt[size_t(n)] = slot;
        ++g.m_counts[size_t(slot + 1)];
        if (item.hasCatchup()) {
            ++g.m_catchup[size_t(slot + 1)];
            g.m_withCatchup.push_back(qint32(n));
        }
    }
    return g;
}

std::vector<qsizetype> CatalogPositions::members(int slot) const
{
    const size_t wanted = size_t(count(slot));
    std::vector<qsizetype> positions;
    positions.reserve(wanted);
    for (size_t n = 0; n < m_slotAt.size() && positions.size() < wanted; ++n) {
        if (m_slotAt[n] == slot)
            positions.push_back(qsizetype(n));
    }
    return positions;
}
