#pragma once

#include "models/media.h"
#include "services/settings/text_set.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <vector>

// The bytes of a text written as a JSON string in UTF-8, quotes and escapes included.
qsizetype jsonStringBytes(QStringView text);

// What a content search needs of one list of items, made once per list: the lower-cased names,
// which items may be shown (key of at most 258 JSON bytes, neither key nor category locked) and
// the shown items per category id (the empty id for none). A list is known by its shared data,
// so a reloaded catalogue, a change of the locked groups or their unlock makes it anew. UI
// thread only.
class ContentIndex
{
public:
    static constexpr qsizetype kMaxKeyBytes = 258;

    struct Entry
    {
        QList<MediaItem> list; // kept, so its data stays the list's identity
        TextSet locked;
        bool unlocked = false;
        std::vector<QString> lowered;
        std::vector<bool> shown;
        QHash<QString, int> counts;
    };

    // The entry of the list under the given locked groups (none when unlocked for the run).
    const Entry &of(const QList<MediaItem> &list, const TextSet &locked, bool unlocked, int slot);

private:
    static bool same(const Entry &entry, const QList<MediaItem> &list, const TextSet &locked, bool unlocked);
    QHash<int, Entry> m_entries;
};
