#pragma once

// The attribute reader of the playlist parser: the "name=value" pairs of an entry or header line
// looked up by the names the parser reads. Internal to the parser. Any thread.

#include "services/sources/m3u_parser.h"
#include "services/sources/m3u_scanners.h"

#include <array>
#include <initializer_list>
#include <optional>

namespace M3uDetail {

// The attribute names the parser reads; kKeyNames in the source file spells them.
enum class Key : quint8 {
    tvgName, groupTitle, tvgLogo, tvgId, seriesTitle, seriesName, showTitle, tvShowTitle, seasonNumber, seasonNum, season, episodeNumber, episodeNum, episode, episodeTitle, episodeName, tvgType, mediaType, contentType, streamType, type, seriesId, showId, tvShowId, episodeId, catchupDays, timeshift, xTvgUrl, urlTvg, tvgUrl,
    count
};

// The attributes of one line with the position of each name the parser reads, so that every
// lookup is direct; the later value of a name that occurs twice wins.
class Attributes
{
public:
    explicit Attributes(AttributeList list); // from attributes()

    std::optional<QStringView> value(Key name) const
    {
        const qint32 slot = m_slot[size_t(name)];
        if (slot < 0)
            return std::nullopt;
        return m_list[slot].value;
    }

    // The first of the names whose value is present and not blank, trimmed.
    std::optional<QStringView> first(std::initializer_list<Key> names) const
    {
        for (const Key name : names) {
            if (const auto v = value(name)) {
                const QStringView t = trimmed(*v);
                if (!t.isEmpty())
                    return t;
            }
        }
        return std::nullopt;
    }

    // first(), read as a whole number; none when that value is not one.
    std::optional<qint64> wholeNumberOf(std::initializer_list<Key> names) const
    {
        const auto v = first(names);
        return v ? wholeNumber(*v) : std::nullopt;
    }

    QStringView trimmedOrEmpty(Key name) const
    {
        const auto v = value(name);
        return v ? trimmed(*v) : QStringView();
    }

private:
    AttributeList m_list;
    std::array<qint32, size_t(Key::count)> m_slot;
};

} // namespace M3uDetail
