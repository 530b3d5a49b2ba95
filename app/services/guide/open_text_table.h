#pragma once

#include "services/guide/large_pages.h"

#include <QtGlobal>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

// The guide reader's tables of distinct texts: entries found by a hash and a test of the entry,
// in open addressing over a power-of-two array of slots (each the entry's number and the hash's
// lower half, so growing never reads an entry); the entries sit in blocks that never move. Holds
// at most `most` entries; past that, new ones are made but not kept. One thread at a time.
template<typename Entry>
class OpenTextTable
{
public:
    explicit OpenTextTable(qsizetype most = std::numeric_limits<quint32>::max() / 2) : m_most(std::max<qsizetype>(most, 1)) {}

    // The entry with this hash that `same(entry)` accepts; else `make()`, kept while there is room.
    // A kept entry stays where it is for the table's life; one not kept lasts until the next call.
    template<typename Same, typename Make>
    Entry &get(size_t hash, Same &&same, Make &&make)
    {
        if (m_size < m_most && (m_size + 1) * 2 > qsizetype(m_slots.size()))
            grow();
        const size_t mask = m_slots.size() - 1;
        const quint32 low = quint32(hash);
        for (size_t at = low & mask;; at = (at + 1) & mask) {
            Slot &slot = m_slots[at];
            if (slot.entry == 0) {
                if (m_size >= m_most) {
                    m_unkept = make();
                    return m_unkept;
                }
                if ((m_size >> kBlockBits) == qsizetype(m_blocks.size()))
                    m_blocks.push_back(std::make_unique<Entry[]>(kBlockSize));
                Entry &entry = entryAt(m_size);
                entry = make();
                slot = Slot{quint32(++m_size), low};
                return entry;
            }
            if (slot.low == low) {
                Entry &entry = entryAt(slot.entry - 1);
                if (same(std::as_const(entry)))
                    return entry;
            }
        }
    }

    // Whether `entry`, from get(), is kept in the table.
    bool kept(const Entry &entry) const { return &entry != &m_unkept; }

private:
    struct Slot
    {
        quint32 entry = 0; // index + 1; 0: empty
        quint32 low = 0;   // the hash's lower half
    };
    static constexpr int kBlockBits = 10;
    static constexpr qsizetype kBlockSize = qsizetype(1) << kBlockBits;

    Entry &entryAt(qsizetype i) { return m_blocks[size_t(i >> kBlockBits)][size_t(i & (kBlockSize - 1))]; }

    void grow()
    {
        LargePages::Array<Slot> table(std::max<size_t>(1024, m_slots.size() * 2));
        const size_t mask = table.size() - 1;
        for (const Slot &slot : m_slots) {
            if (slot.entry == 0)
                continue;
            size_t at = slot.low & mask;
            while (table[at].entry != 0)
                at = (at + 1) & mask;
            table[at] = slot;
        }
        m_slots = std::move(table);
    }

    qsizetype m_most;
    LargePages::Array<Slot> m_slots;
    std::vector<std::unique_ptr<Entry[]>> m_blocks;
    qsizetype m_size = 0;
    Entry m_unkept;
};
