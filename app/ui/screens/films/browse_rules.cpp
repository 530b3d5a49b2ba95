/*
 * Works out what the browse page shows from plain values: its texts, its column counts and sizes,
 * and the shelves with their titles. Nothing is stored between calls, so a result depends on the
 * arguments alone, and for shelves also on the two list functions handed in with them. For the
 * grid, gridColumns comes first and its result goes into gridTileWidth, which shares out the width
 * the columns leave over.
 */
#include "ui/screens/films/browse_rules.h"

#include <algorithm>
#include <cmath>

namespace BrowseRules {

QList<VodSort> sorts()
{
    return {VodSort::newest, VodSort::added, VodSort::az, VodSort::rating};
}

// There is no default case, so a compiler that checks switches can point out a sort added without
// a label.
QString sortLabel(VodSort sort)
{
    switch (sort) {
    case VodSort::newest: return QStringLiteral("Newest");
    case VodSort::added: return QStringLiteral("Recently added");
    case VodSort::az: return QStringLiteral("A–Z");
    case VodSort::rating: return QStringLiteral("Top rated");
    }
    return {};
}

QString kindTitle(MediaKind kind)
{
    return kind == MediaKind::series ? QStringLiteral("Series") : QStringLiteral("Movies");
}

QString kindWord(MediaKind kind)
{
    return kind == MediaKind::series ? QStringLiteral("TV Show") : QStringLiteral("Movie");
}

QString searchHint(MediaKind kind)
{
    return kind == MediaKind::series ? QStringLiteral("Search series") : QStringLiteral("Search movies");
}

QString loadError(const std::optional<QString> &message)
{
    if (!message || message->isEmpty())
        return QStringLiteral("Failed to load");
    QString text = *message;
    const qsizetype at = text.indexOf(QLatin1String("Exception: "));
    // 11 is the length of "Exception: " with its space. Only the first one goes: "Exception:
    // Exception: timeout" becomes "Exception: timeout".
    if (at >= 0)
        text.remove(at, 11);
    return text;
}

// The "g:" keeps a group whose id is "all" apart from no group. The address is only written as a
// number, never read through.
QString itemsKey(const std::optional<QString> &group, VodSort sort, quint64 catalogVersion, const void *listAddress,
                 qsizetype length, qint64 minute, const QStringList &myListKeys)
{
    // The catalogue's version goes with the list's address: a list freed and another made at
    // the same address must not read as the same list.
    return QStringList{group ? QStringLiteral("g:") + *group : QStringLiteral("all"), vodSortName(sort),
                       QString::number(catalogVersion), QString::number(quintptr(listAddress)),
                       QString::number(length), QString::number(minute), myListKeys.join(u'|')}
        .join(u'|');
}

std::optional<QString> emptyText(bool nothingAddedYet, bool searching, const std::optional<QString> &group)
{
    if (nothingAddedYet && !searching)
        return std::nullopt;
    // Searching is tested before the group, so a search without results inside My List reads "No
    // matches".
    if (searching)
        return QStringLiteral("No matches");
    if (group == kMyList)
        return QStringLiteral("My List is empty. Hold or right-click a title to add it.");
    return QStringLiteral("Nothing here yet");
}

int gridColumns(double width, double gutter, double posterWidth)
{
    // n posters need n widths but n - 1 gaps, so one gap is added to the room before dividing.
    // Width 1000, gutter 20 and poster 150 give 974 / 164 = 5.9, so 5 columns, each then 180.8
    // wide.
    const double c = std::floor((width - 2 * gutter + kGridSpacing) / (posterWidth + kGridSpacing));
    // A division by zero gives no finite number, and converting that to int is undefined, so 2
    // stands in.
    return int(std::clamp(std::isfinite(c) ? c : 2.0, 2.0, 12.0));
}

double gridTileWidth(double width, double gutter, int columns)
{
    return std::max(1.0, (width - 2 * gutter - (columns - 1) * kGridSpacing) / columns);
}

double textRoom(double textScale)
{
    // A factor of 1 gives 26, raised to 30; 2 gives 52; 4 gives 104, cut to 90.
    return std::clamp(26 * textScale, 30.0, 90.0);
}

int shelfColumns(double width, double scale)
{
    // Cards are at least 250 wide with gaps of 12, both scaled: 1000 at scale 1 gives 1012 / 262 =
    // 3.9, so 3 columns.
    const double c = std::floor((width + 12 * scale) / (250 * scale + 12 * scale));
    return int(std::clamp(std::isfinite(c) ? c : 1.0, 1.0, 12.0));
}

int overviewLines(double panelHeight)
{
    if (panelHeight >= 460)
        return 3;
    if (panelHeight >= 380)
        return 2;
    if (panelHeight >= 300)
        return 1;
    return 0;
}

QList<Shelf> shelves(const ShelfInputs &in)
{
    // Results win over the chip, even when the list is empty.
    if (in.results)
        return {Shelf{QStringLiteral("Search results"), *in.results}};
    if (!in.group) {
        QList<Shelf> out;
        const QList<MediaItem> recent = in.recentlyAdded ? in.recentlyAdded().mid(0, kShelfCards) : QList<MediaItem>();
        if (!recent.isEmpty())
            out << Shelf{QStringLiteral("Recently added"), recent};
        // The limit counts categories before the empty ones are dropped, so fewer shelves may come
        // out.
        for (const Category &category : in.categories.mid(0, kShelfCategories)) {
            const QList<MediaItem> items = in.itemsIn ? in.itemsIn(category.id).mid(0, kShelfCards) : QList<MediaItem>();
            if (!items.isEmpty())
                out << Shelf{category.name, items};
        }
        // With no shelf made, the shown list becomes the single shelf, so the caller always gets
        // at least one.
        if (out.isEmpty())
            out << Shelf{kindTitle(in.kind), in.shown};
        return out;
    }
    QString title = kindTitle(in.kind);
    const auto named = std::find_if(in.categories.cbegin(), in.categories.cend(),
                                    [&](const Category &c) { return c.id == *in.group; });
    // A group id that no category has keeps the kind's title.
    if (named != in.categories.cend())
        title = named->name;
    return {Shelf{title, in.shown}};
}

} // namespace BrowseRules
