#include "services/sources/m3u_attributes.h"

#include <cstring>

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

constexpr qsizetype kMinKeyLength = 4;
constexpr qsizetype kMaxKeyLength = 14;
constexpr size_t kKeySlots = 128;

// A slot from the length and three letters of a name, lower-cased; the keys each have one of
// their own, so that a name is compared with one key at most.
constexpr size_t keySlot(qsizetype length, char16_t first, char16_t thirdLast, char16_t last)
{
    return (size_t(length) * 7 + size_t(last) * 15 + size_t(thirdLast) + size_t(first)) % kKeySlots;
}

// The key of each slot, or -1.
constexpr auto kKeyBySlot = [] {
    std::array<qint8, kKeySlots> table{};
    table.fill(-1);
    for (size_t k = 0; k < kKeyNames.size(); ++k) {
        const QLatin1StringView name = kKeyNames[k];
        if (name.size() < kMinKeyLength || name.size() > kMaxKeyLength)
            throw "a key outside the lengths looked up";
        const size_t slot = keySlot(name.size(), name[0].unicode(), name[name.size() - 3].unicode(),
                                    name[name.size() - 1].unicode());
        if (table[slot] >= 0)
            throw "two keys in one slot: change keySlot";
        table[slot] = qint8(k);
    }
    return table;
}();

// The keys as their UTF-16 units, padded with zeros.
constexpr auto kKeyUnits = [] {
    std::array<std::array<char16_t, kMaxKeyLength>, kKeyNames.size()> table{};
    for (size_t k = 0; k < kKeyNames.size(); ++k) {
        for (qsizetype j = 0; j < kKeyNames[k].size(); ++j)
            table[k][size_t(j)] = kKeyNames[k][j].unicode();
    }
    return table;
}();

// A name of name characters equals key k of the same length, ignoring case, four units at a
// time. Setting 0x20 lower-cases the letters and keeps digits and "-"; it makes "_" DEL, which
// no key holds.
bool equalsKey(QStringView name, size_t k)
{
    const auto block = [](const char16_t *p) {
        quint64 v;
        std::memcpy(&v, p, sizeof v);
        return v;
    };
    constexpr quint64 kLower = 0x0020002000200020u;
    const char16_t *const a = name.utf16();
    const char16_t *const b = kKeyUnits[k].data();
    const qsizetype n = name.size();
    qsizetype at = 0;
    for (; at + 4 <= n; at += 4) {
        if ((block(a + at) | kLower) != block(b + at))
            return false;
    }
    return at == n || (block(a + n - 4) | kLower) == block(b + n - 4);
}

} // namespace

Attributes::Attributes(AttributeList list) : m_list(std::move(list))
{
    m_slot.fill(-1);
    for (qsizetype i = 0; i < m_list.size(); ++i) {
        const QStringView name = m_list[i].name;
        const qsizetype n = name.size();
        if (n < kMinKeyLength || n > kMaxKeyLength)
            continue;
        const qint8 k = kKeyBySlot[keySlot(n, asciiLower(name[0].unicode()), asciiLower(name[n - 3].unicode()),
                                           asciiLower(name[n - 1].unicode()))];
        if (k >= 0 && kKeyNames[size_t(k)].size() == n && equalsKey(name, size_t(k)))
            m_slot[size_t(k)] = qint32(i);
    }
}

} // namespace M3uDetail
