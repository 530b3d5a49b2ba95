#include "services/sources/m3u_attributes.h"

namespace M3uDetail {

namespace {

// The attribute names the parser reads, in the order of Key.
constexpr std::array<QLatin1StringView, size_t(Key::count)> kKeyNames = {
    QLatin1StringView("tvg-name"),
    QLatin1StringView("group-title"),
    QLatin1StringView("tvg-logo"),
    QLatin1StringView("tvg-id"),
    QLatin1StringView("series-title"),
    QLatin1StringView("series-name"),
    QLatin1StringView("show-title"),
    QLatin1StringView("tv-show-title"),
    QLatin1StringView("season-number"),
    QLatin1StringView("season-num"),
    QLatin1StringView("season"),
    QLatin1StringView("episode-number"),
    QLatin1StringView("episode-num"),
    QLatin1StringView("episode"),
    QLatin1StringView("episode-title"),
    QLatin1StringView("episode-name"),
    QLatin1StringView("tvg-type"),
    QLatin1StringView("media-type"),
    QLatin1StringView("content-type"),
    QLatin1StringView("stream-type"),
    QLatin1StringView("type"),
    QLatin1StringView("series-id"),
    QLatin1StringView("show-id"),
    QLatin1StringView("tv-show-id"),
    QLatin1StringView("episode-id"),
    QLatin1StringView("catchup-days"),
    QLatin1StringView("timeshift"),
    QLatin1StringView("x-tvg-url"),
    QLatin1StringView("url-tvg"),
    QLatin1StringView("tvg-url"),
};

// For each name length, the keys of that length (-1 ends a list).
constexpr auto kKeysByLength = [] {
    std::array<std::array<qint8, 8>, 16> table{};
    for (auto &row : table)
        row.fill(-1);
    for (size_t k = 0; k < kKeyNames.size(); ++k) {
        auto &row = table[kKeyNames[k].size()];
        size_t slot = 0;
        while (row[slot] >= 0)
            ++slot;
        row[slot] = qint8(k);
    }
    return table;
}();

} // namespace

Attributes::Attributes(AttributeList list) : m_list(std::move(list))
{
    m_slot.fill(-1);
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        const QStringView name = m_list[i].name;
        if (name.size() >= qsizetype(kKeysByLength.size()))
            continue;
        for (const qint8 k : kKeysByLength[name.size()]) {
            if (k < 0)
                break;
            if (equalsAsciiNoCase(name, kKeyNames[k])) {
                m_slot[k] = qint32(i);
                break;
            }
        }
    }
}

} // namespace M3uDetail
