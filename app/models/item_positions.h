#pragma once

#include "models/media.h"

#include <QList>
#include <QStringView>

#include <optional>

// Each item's position in one catalogue list by its id (of equal ids the last), looked up
// against that list: a table of positions and hashes, no copy of the ids, so that the table of
// 200,000 items is made in a few milliseconds and a few megabytes. A plain value; any thread,
// one at a time.
class ItemPositions
{
public:
    // Every item of the list.
    static ItemPositions of(const QList<MediaItem> &items);

    // Room for `count` items without growing.
    void reserve(qsizetype count);
    // Adds items[position], replacing the position of an earlier item with the same id.
    void add(const QList<MediaItem> &items, qsizetype position);
    // The position in `items` (the list the table was made from) of the item with the id.
    std::optional<qsizetype> find(QStringView id, const QList<MediaItem> &items) const;

    // The number of distinct ids.
    qsizetype size() const { return m_count; }

private:
    static quint32 hashOf(QStringView id);
    void grow(size_t slotCount);

    // The id's hash in the high half, position + 1 in the low half; 0 is an empty slot. Shared
    // between copies: a table handed from a worker is not copied.
    QList<quint64> m_slots;
    qsizetype m_count = 0;
};
