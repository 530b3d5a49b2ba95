#pragma once

// The catalogue builder of the playlist parser: categories, channels, films and series made as the
// entries come, and each entry line with its address turned into one of them. Internal to the
// parser. Any thread, one at a time.

#include "services/sources/m3u_parser.h"
#include "services/sources/m3u_scanners.h"

#include "models/media.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace M3uDetail {

// "<prefix>-<8 hex digits>" in one allocation.
QString prefixedHash(QLatin1StringView prefix, QStringView text);

struct TextViewHash
{
    using is_transparent = void;
    size_t operator()(QStringView text) const { return qHash(text); }
};

struct TextViewEqual
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const { return a == b; }
};

struct SeriesBuilder
{
    QString id;
    QString name;
    QString categoryId;
    std::optional<QString> icon;
    QList<Episode> episodes;
};

class CatalogueBuilder
{
public:
    CatalogueBuilder() = default;

    // Room for the entries of a playlist of this many characters or bytes. Entries take 100 or
    // more as a rule; the room not filled is never touched, so costs no memory in use.
    void expect(qint64 size) { m_playlist.items.reserve(qsizetype(std::min<qint64>(size / 100, 1 << 24)) + 16); }

    QString categoryId(MediaKind kind, QStringView group)
    {
        // A playlist has few groups: most lookups end in this small cache.
        const quint32 hash = recentHash(kind, group);
        RecentGroup &recent = m_recent[hash % m_recent.size()];
        if (recent.hash == hash && !recent.id.isNull() && recent.kind == kind && recent.group.size() == group.size()
            && (group.isEmpty()
                || std::memcmp(recent.group.constData(), group.data(), size_t(group.size()) * sizeof(QChar)) == 0))
            return recent.id;
        QString id = lookUpCategoryId(kind, group);
        recent.kind = kind;
        recent.hash = hash;
        assign(recent.group, group);
        recent.id = id;
        return id;
    }

    QString lookUpCategoryId(MediaKind kind, QStringView group);

    SeriesBuilder &series(const QString &id)
    {
        auto it = m_seriesIndex.constFind(id);
        if (it == m_seriesIndex.constEnd()) {
            it = m_seriesIndex.insert(id, m_series.size());
            m_series.push_back(SeriesBuilder{.id = id, .name = {}, .categoryId = {}, .icon = {}, .episodes = {}});
        }
        return m_series[*it];
    }

    bool isNewSeries(const QString &id) const { return !m_seriesIndex.contains(id); }

    void add(MediaItem item)
    {
        QList<MediaItem> &items = m_playlist.items;
        if (m_chunks.empty() && items.size() < items.capacity()) {
            items.append(std::move(item));
            return;
        }
        // Past the room expected: chunks, moved into the list at the end.
        if (m_chunks.empty() || m_chunks.back().size() == kChunkSize) {
            m_chunks.emplace_back();
            m_chunks.back().reserve(kChunkSize);
        }
        m_chunks.back().push_back(std::move(item));
    }
    void skip() { ++m_playlist.skipped; }

    // The playlist with its series after the channels and films; raises M3uFormatException when it
    // has no entry.
    M3uPlaylist finish(std::optional<QString> guide);

private:
    static constexpr size_t kChunkSize = 4096;

    M3uPlaylist m_playlist;
    std::vector<std::vector<MediaItem>> m_chunks; // channels and films in file order
    QHash<QString, QString> m_categoryIds; // kind name "|" lower-cased name -> id
    QHash<QString, qsizetype> m_seriesIndex;
    std::vector<SeriesBuilder> m_series;
    // Per kind, the group as written -> category id, looked up without making a text.
    std::array<std::unordered_map<QString, QString, TextViewHash, TextViewEqual>, 3> m_byGroup;
    // A quick hash of kind and group, which picks the slot; a clash only costs a lookup.
    static quint32 recentHash(MediaKind kind, QStringView group)
    {
        quint32 h = quint32(kind) + 1;
        for (const QChar c : group)
            h = h * 31 + c.unicode();
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        return h;
    }

    struct RecentGroup
    {
        MediaKind kind = MediaKind::movie;
        quint32 hash = 0;
        QString group; // as written
        QString id;    // null while the slot is empty
    };
    // Many more slots than a playlist has groups, so that few of them share one.
    std::vector<RecentGroup> m_recent = std::vector<RecentGroup>(1024);
};

// Texts of one entry made in buffers reused from entry to entry.
struct EntryBuffers
{
    QString address;
    QString icon;
    QString epgChannelId;
};

// Adds the entry of an "#EXTINF:" line whose stream address, already resolved and accepted, is in
// buffers.address; relative logo addresses are resolved against base.
void buildEntry(CatalogueBuilder &out, QStringView entryLine, EntryBuffers &buffers, const QUrl &base);

} // namespace M3uDetail
