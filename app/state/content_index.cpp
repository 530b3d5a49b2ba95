/*
 * Measures texts as JSON strings and prepares, for each list of items, the data a search reads
 * instead of asking the items again. of() returns a slot's entry as long as same() finds the list
 * data and lock state unchanged, and otherwise builds a new one in a single pass. lowered and
 * shown run parallel to the list by position, while counts takes in shown items alone.
 */
#include "state/content_index.h"

qsizetype jsonStringBytes(QStringView text)
{
    qsizetype bytes = 2;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) {
            if (u == u'"' || u == u'\\' || u == u'\b' || u == u'\f' || u == u'\n' || u == u'\r' || u == u'\t')
                bytes += 2;
            else if (u < 0x20)
                bytes += 6;
            else
                bytes += 1;
        } else if (u < 0x800) {
            bytes += 2;
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else if (QChar::isSurrogate(u)) {
            bytes += 6;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

bool ContentIndex::same(const Entry &entry, const QList<MediaItem> &list, const TextSet &locked, bool unlocked)
{
    // Once unlocked, the locked set has no effect on the entry, so a change to it forces no
    // rebuild.
    return entry.list.constData() == list.constData() && entry.list.size() == list.size() &&
           entry.unlocked == unlocked && (unlocked || entry.locked == locked);
}

const ContentIndex::Entry &ContentIndex::of(const QList<MediaItem> &list, const TextSet &locked, bool unlocked, int slot)
{
    auto found = m_entries.find(slot);
    if (found != m_entries.end() && same(*found, list, locked, unlocked))
        return *found;
    Entry entry;
    entry.list = list;
    entry.locked = locked;
    entry.unlocked = unlocked;
    const qsizetype n = list.size();
    entry.lowered.reserve(size_t(n));
    entry.shown.reserve(size_t(n));
    for (const MediaItem &item : list) {
        entry.lowered.push_back(item.name().toLower());
        const QString key = item.key();
        const std::optional<QString> category = item.categoryId();
        const bool isLocked = !unlocked && (locked.contains(key) || (category && locked.contains(*category)));
        const bool shown = !isLocked && jsonStringBytes(key) <= kMaxKeyBytes;
        entry.shown.push_back(shown);
        if (shown)
            ++entry.counts[category.value_or(QString())];
    }
    // This replaces the slot's former entry, and references handed out earlier must not be used
    // after it.
    return *m_entries.insert(slot, std::move(entry));
}
