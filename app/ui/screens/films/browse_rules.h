#pragma once

#include "models/media.h"
#include "services/settings/browse_preferences.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The choices of the browse page and its views, apart from the widgets: plain functions over
// values. Any thread.
namespace BrowseRules {

// The group id of the My List chip.
inline const QString kMyList = QStringLiteral("__my_list__");
// Search: the pause after the last change, the fewest trimmed characters, the most results.
inline constexpr int kSearchPauseMs = 450;
inline constexpr int kSearchFrom = 2;
inline constexpr int kSearchResults = 300;
// The widths (the window's, not divided by the interface scale) the page's parts change at.
inline constexpr int kFieldInHeaderFrom = 1450;
inline constexpr int kButtonTextsFrom = 440;
inline constexpr int kListPreviewFrom = 700;
// The shelves: the most categories of the All chip and the most cards in a shelf.
inline constexpr int kShelfCategories = 8;
inline constexpr int kShelfCards = 30;

// The sorts in the menu's order, and each one's short English label.
QList<VodSort> sorts();
QString sortLabel(VodSort sort);

// "Movies" or "Series"; "Movie" or "TV Show"; "Search movies" or "Search series" (English).
QString kindTitle(MediaKind kind);
QString kindWord(MediaKind kind);
QString searchHint(MediaKind kind);

// The failed load's message: the state's text without its first "Exception: ", or
// "Failed to load" when there is none (English).
QString loadError(const std::optional<QString> &message);

// The memo key of the filtered and sorted list.
QString itemsKey(const std::optional<QString> &group, VodSort sort, quint64 catalogVersion, const void *listAddress,
                 qsizetype length, qint64 minute, const QStringList &myListKeys);

// The empty body's text (English); none where the add-source panel shows instead.
std::optional<QString> emptyText(bool nothingAddedYet, bool searching, const std::optional<QString> &group);

// The poster grid: the columns of a width W (2..12), the tile width and the text room under a
// poster for the platform's text factor.
int gridColumns(double width, double gutter, double posterWidth);
double gridTileWidth(double width, double gutter, int columns);
double textRoom(double textScale);
inline constexpr int kGridSpacing = 14;

// The shelf grid's columns (1..12) in a width inside the gutters at an interface scale.
int shelfColumns(double width, double scale);

// The preview panel's overview lines for its height: 3 from 460, 2 from 380, 1 from 300, else 0.
int overviewLines(double panelHeight);

// One shelf of the shelves view: its English title and its titles.
struct Shelf
{
    QString title;
    QList<MediaItem> items;
};

// What the shelves view is made from.
struct ShelfInputs
{
    MediaKind kind = MediaKind::movie;
    std::optional<QList<MediaItem>> results; // search results in force
    std::optional<QString> group;            // the chip
    QList<MediaItem> shown;                  // the shown list
    QList<Category> categories;
    std::function<QList<MediaItem>()> recentlyAdded;
    std::function<QList<MediaItem>(const QString &categoryId)> itemsIn;
};
QList<Shelf> shelves(const ShelfInputs &in);

} // namespace BrowseRules
