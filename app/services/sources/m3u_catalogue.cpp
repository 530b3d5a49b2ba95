/*
 * Turns playlist entries into categories, channels, films and series, and hands them over as one
 * playlist. For each entry, buildEntry settles the name, then the episode details, then the kind,
 * since each step feeds the next, and files the result under a category. Channels and films go
 * straight into the builder, while episodes gather under their series until finish sorts them and
 * appends the series items. Ids are hashes of text from the entry, so the same text under the same
 * prefix gives the same id on every load.
 */
#include "services/sources/m3u_catalogue.h"

#include "platform/fnv.h"
#include "services/sources/m3u_entry_kind.h"
#include "services/sources/m3u_episode_names.h"
#include "services/sources/m3u_scanners.h"

#include <climits>

namespace M3uDetail {

// The extra 9 characters are the "-" and the 8 digits: "m3u-g" gives a text of 14. The buffer
// starts uninitialised, so the loops must write exactly that many.
QString prefixedHash(QLatin1StringView prefix, QStringView text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    const std::uint32_t h = fnv1a32(text);
    QString out(prefix.size() + 9, Qt::Uninitialized);
    QChar *d = out.data();
    for (const char c : prefix)
        *d++ = QLatin1Char(c);
    *d++ = u'-';
    // Highest four bits first, so small hashes keep their leading zeros: 0x2A becomes "0000002a".
    for (int shift = 28; shift >= 0; shift -= 4)
        *d++ = QLatin1Char(kHex[(h >> shift) & 0xF]);
    return out;
}

// Two levels of lookup: the group exactly as written, then its lower-cased name. "News" and "NEWS"
// miss each other in the first but meet in the second, so they share one category, which shows the
// spelling that came first.
QString CatalogueBuilder::lookUpCategoryId(MediaKind kind, QStringView group)
{
    auto &byGroup = m_byGroup[mediaKindPosition(kind)];
    if (const auto hit = byGroup.find(group); hit != byGroup.end())
        return hit->second;
    QString name = group.toString();
    // An entry without a group joins the category of the default name, so an ungrouped channel and
    // one in the group "other" end up together.
    if (name.isEmpty()) {
        name = kind == MediaKind::live ? QStringLiteral("Other")
             : kind == MediaKind::series ? QStringLiteral("Series")
                                         : QStringLiteral("Movies");
    }
    const QString lower = lowerText(name);
    // The kind is part of the key, so a channel group and a film group of the same name stay
    // separate categories.
    const QString key = mediaKindName(kind) + u'|' + lower;
    auto it = m_categoryIds.constFind(key);
    if (it == m_categoryIds.constEnd()) {
        const QLatin1StringView prefix = kind == MediaKind::live ? QLatin1StringView("m3u-g")
                                       : kind == MediaKind::series ? QLatin1StringView("m3u-sg")
                                                                   : QLatin1StringView("m3u-mg");
        const QString id = prefixedHash(prefix, lower);
        m_playlist.categories.append(Category{.id = id, .name = name, .kind = kind});
        it = m_categoryIds.insert(key, id);
    }
    // Stored under the group as written, empty included, not under the default name, because that
    // is what the next lookup asks for.
    byGroup.emplace(group.toString(), *it);
    return *it;
}

// Call once, after the last entry: it empties the builder and moves the playlist out.
M3uPlaylist CatalogueBuilder::finish(std::optional<QString> guide)
{
    // The list is made at its final size and each chunk freed once moved, so the items are
    // never held twice over.
    qsizetype count = m_playlist.items.size() + qsizetype(m_series.size());
    for (const auto &chunk : m_chunks)
        count += qsizetype(chunk.size());
    if (m_playlist.items.capacity() < count)
        m_playlist.items.reserve(count);
    for (auto &chunk : m_chunks) {
        for (MediaItem &item : chunk)
            m_playlist.items.append(std::move(item));
        // Swapping with an empty vector gives the memory back at once; clear() would keep the
        // capacity.
        std::vector<MediaItem>().swap(chunk);
    }
    m_chunks.clear();
    m_playlist.episodes.reserve(m_series.size());
    for (SeriesBuilder &s : m_series) {
        // Stable, so episodes with the same season and number stay in file order.
        std::stable_sort(s.episodes.begin(), s.episodes.end(), [](const Episode &a, const Episode &b) {
            return a.season != b.season ? a.season < b.season : a.number < b.number;
        });
        s.episodes.squeeze();
        m_playlist.items.append(MediaItem({.id = s.id, .kind = MediaKind::series, .name = s.name,
                                           .categoryId = s.categoryId, .icon = s.icon}));
        // Carries the same id as the series item just added, which ties the two together.
        m_playlist.episodes.append({s.id, std::move(s.episodes)});
    }
    m_series.clear();
    // Checked only after the series are in, so a playlist holding nothing but episodes passes.
    if (m_playlist.items.isEmpty())
        throw M3uFormatException(QStringLiteral("The playlist did not contain any playable entries."));
    m_playlist.xmltvUrl = std::move(guide);
    return std::move(m_playlist);
}

void buildEntry(CatalogueBuilder &out, QStringView entryLine, EntryBuffers &buffers, const QUrl &base)
{
    const QString &address = buffers.address;
    const qsizetype comma = metadataComma(entryLine);
    // Without a comma the whole line is read for attributes and the title stays empty.
    const QStringView attributePart = comma < 0 ? entryLine : entryLine.first(comma);
    const QStringView title = comma < 0 ? QStringView() : trimmed(entryLine.sliced(comma + 1));
    const Attributes attrs(attributes(attributePart));

    QString name;
    if (!title.isEmpty()) {
        name = title.toString();
    } else {
        const QStringView tvgName = attrs.trimmedOrEmpty(Key::tvgName);
        name = tvgName.isEmpty() ? QStringLiteral("Channel") : tvgName.toString();
    }
    const QStringView group = attrs.trimmedOrEmpty(Key::groupTitle);

    // Needs the final name, as markers such as "S01E02" are read from it, and must precede
    // classify, which takes an episode marker as a sign of a series.
    std::optional<EpisodeInfo> info = episodeInfo(attrs, name);
    const std::optional<QStringView> extensionText = extensionView(address);
    const MediaKind kind = classify(attrs, group, address, extensionText, info.has_value());
    const auto extension = [&]() -> std::optional<QString> {
        return extensionText ? std::optional<QString>(lowerExtension(*extensionText)) : std::nullopt;
    };
    QString categoryId = out.categoryId(kind, group);

    std::optional<QString> icon;
    const QStringView logo = attrs.trimmedOrEmpty(Key::tvgLogo);
    if (!logo.isEmpty() && resolveInto(buffers.icon, logo, base))
        icon = buffers.icon;

    const QStringView tvgId = attrs.trimmedOrEmpty(Key::tvgId);
    // The tvg-id is preferred, so an entry that has one keeps its id when its address changes.
    const QStringView idText = tvgId.isEmpty() ? QStringView(address) : tvgId;

    switch (kind) {
    case MediaKind::series: {
        // Episodes and series keep their texts: copies of their own size, not the buffers.
        if (icon)
            icon = QStringView(*icon).toString();
        // A type attribute, path segment or group can make an entry a series without any episode
        // details; its whole name then serves as the series title.
        if (!info)
            info = EpisodeInfo{.seriesTitle = name, .season = {}, .episode = {}, .episodeTitle = {}};
        QString seriesKey;
        // Without an id attribute the group is part of the key, so the same title in two groups
        // makes two series.
        if (const auto key = attrs.first({Key::seriesId, Key::showId,
                                          Key::tvShowId}))
            seriesKey = key->toString();
        else
            seriesKey = lowerText(group) + u'|' + lowerText(cleanTitle(info->seriesTitle));
        const QString seriesId = prefixedHash(QLatin1StringView("m3u-series"), seriesKey);
        // Must be asked before series(), which creates the missing series and would make the
        // answer false.
        const bool isNew = out.isNewSeries(seriesId);
        SeriesBuilder &series = out.series(seriesId);
        if (isNew) {
            series.name = info->seriesTitle;
            series.categoryId = categoryId;
            series.icon = icon;
        } else if (!series.icon) {
            // Name and category stay those of the first episode; only a missing icon is filled
            // from a later one.
            series.icon = icon;
        }
        // An unnumbered episode takes the next position in the series over all seasons: after four
        // episodes it becomes number 5.
        const qint64 number = info->episode.value_or(series.episodes.size() + 1);
        const qint64 season = info->season.value_or(1);
        const auto episodeIdAttr = attrs.first({Key::episodeId});
        const QString episodeId = prefixedHash(QLatin1StringView("m3u-ep"),
                                               episodeIdAttr ? *episodeIdAttr : QStringView(address));
        QString episodeTitle;
        if (info->episodeTitle && !trimmed(*info->episodeTitle).isEmpty()) {
            episodeTitle = trimmed(*info->episodeTitle).toString();
        } else {
            const QString digits = QString::number(number);
            episodeTitle.reserve(8 + digits.size());
            episodeTitle.append(u"Episode ").append(digits);
        }
        series.episodes.append(Episode{.id = episodeId, .season = int(season), .number = int(number),
                                       .title = std::move(episodeTitle), .containerExtension = extension(),
                                       .image = std::move(icon), .overview = {}, .durationSecs = {},
                                       .url = QStringView(address).toString()});
        break;
    }
    case MediaKind::live: {
        std::optional<qint64> days;
        // The mere presence of catchup-days decides: if its value is not a number, the days are 0
        // and timeshift is not consulted.
        if (const auto v = attrs.value(Key::catchupDays))
            days = wholeNumber(trimmed(*v));
        else if (const auto t = attrs.value(Key::timeshift))
            days = wholeNumber(trimmed(*t));
        // Clamped before narrowing, so 3000000000 becomes 2147483647 rather than wrapping to a
        // negative number.
        const int catchupDays = int(std::clamp<qint64>(days.value_or(0), INT_MIN, INT_MAX));
        out.add(MediaItem({.id = prefixedHash(QLatin1StringView("m3u"), idText),
                           .kind = MediaKind::live,
                           .name = std::move(name),
                           .categoryId = std::move(categoryId),
                           .icon = std::move(icon),
                           .url = address,
                           .epgChannelId = tvgId.isEmpty() ? std::nullopt
                                                           : std::optional<QString>((assign(buffers.epgChannelId, tvgId),
                                                                                     buffers.epgChannelId)),
                           .hasCatchup = catchupDays > 0,
                           .catchupDays = catchupDays}));
        break;
    }
    case MediaKind::movie: {
        // The first match counts: "2001 A Space Odyssey 1968" gives 2001.
        std::optional<QString> filmYear = year(name); // before the name moves into the item
        out.add(MediaItem({.id = prefixedHash(QLatin1StringView("m3u-movie"), idText),
                           .kind = MediaKind::movie,
                           .name = std::move(name),
                           .categoryId = std::move(categoryId),
                           .icon = std::move(icon),
                           .containerExtension = extension(),
                           .year = std::move(filmYear),
                           .url = address}));
        break;
    }
    }
}

} // namespace M3uDetail
