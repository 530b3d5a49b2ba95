/*
 * An open-addressed hash table, probed slot by slot, that keeps no ids: where hashes agree, add
 * and find read the id back from the caller's list. A list whose items have moved since they were
 * added therefore needs a new table. The slot count stays a power of two with at most half the
 * slots taken, so a mask can wrap the probe and an empty slot ends it.
 */
#include "models/item_positions.h"

#include <QHashFunctions>

#include <algorithm>
#include <bit>
#include <utility>

namespace {

constexpr size_t kFewestSlots = 16;

quint64 slotFor(quint32 hash, qsizetype position)
{
    // The + 1 keeps hash 0 at position 0 from looking like an empty slot.
    return quint64(hash) << 32 | quint64(quint32(position + 1));
}

} // namespace

ItemPositions ItemPositions::of(const QList<MediaItem> &items)
{
    ItemPositions positions;
    positions.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        positions.add(items, i);
    return positions;
}

quint32 ItemPositions::hashOf(QStringView id)
{
    // Seeded per process as QHash is, so that a catalogue cannot be made to collide.
    const size_t hash = qHash(id, qGlobalQHashSeed());
    return quint32(hash ^ (quint64(hash) >> 32));
}

void ItemPositions::reserve(qsizetype count)
{
    // At most half full.
    const size_t wanted = std::bit_ceil(std::max(kFewestSlots, size_t(count) * 2));
    if (wanted > size_t(m_slots.size()))
        grow(wanted);
}

void ItemPositions::grow(size_t slotCount)
{
    const QList<quint64> old = std::exchange(m_slots, QList<quint64>(qsizetype(slotCount), 0));
    quint64 *const table = m_slots.data();
    const size_t mask = slotCount - 1;
    for (const quint64 slot : old) {
        if (slot == 0)
            continue;
        // The stored hash is enough to place the slot again, and the ids held already differ, so
        // no item is read.
        size_t at = size_t(slot >> 32) & mask;
        while (table[at] != 0)
            at = (at + 1) & mask;
        table[at] = slot;
    }
}

void ItemPositions::add(const QList<MediaItem> &items, qsizetype position)
{
    if (position < 0 || position >= items.size() || position >= qsizetype(0xFFFFFFFEu))
        return;
    // With 16 slots and 8 ids held, the next add grows the table to 32.
    if (size_t(m_count + 1) * 2 > size_t(m_slots.size()))
        grow(std::max(kFewestSlots, size_t(m_slots.size()) * 2));
    const QString &id = items.at(position).id();
    const quint32 hash = hashOf(id);
    quint64 *const table = m_slots.data();
    const size_t mask = size_t(m_slots.size()) - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        quint64 &slot = table[at];
        if (slot == 0) {
            slot = slotFor(hash, position);
            ++m_count;
            return;
        }
        if (quint32(slot >> 32) == hash && items.at(qsizetype(quint32(slot)) - 1).id() == id) {
            slot = slotFor(hash, position);
            return;
        }
    }
}

std::optional<qsizetype> ItemPositions::find(QStringView id, const QList<MediaItem> &items) const
{
    if (m_slots.isEmpty())
        return std::nullopt;
    const quint32 hash = hashOf(id);
    const quint64 *const table = m_slots.constData();
    const size_t mask = size_t(m_slots.size()) - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const quint64 slot = table[at];
        if (slot == 0)
            return std::nullopt;
        if (quint32(slot >> 32) != hash)
            continue;
        const qsizetype position = qsizetype(quint32(slot)) - 1;
        // Equal hashes do not prove equal ids; the bounds check covers a list shorter than the one
        // added from.
        if (position < items.size() && items.at(position).id() == id)
            return position;
    }
}
