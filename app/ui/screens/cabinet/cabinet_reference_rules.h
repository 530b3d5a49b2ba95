#pragma once

#include "models/media.h"

#include <QList>
#include <QRectF>
#include <QStringList>

// The numbers and rules of the walnut reference wall as plain values: its canvas, the places of
// its parts on the photograph, the sample titles and the order they give, and where each key
// sends the focus. Any thread.
namespace CabinetReference {

// The canvas every part is laid out on, in design units; it is scaled uniformly to the space.
inline constexpr double kCanvasWidth = 3420;
inline constexpr double kCanvasHeight = 1900;
// The photograph: 3840 x 2160, its top left corner at (-420, -260) on the canvas.
inline constexpr double kPhotoWidth = 3840;
inline constexpr double kPhotoHeight = 2160;
inline constexpr double kPhotoLeft = -420;
inline constexpr double kPhotoTop = -260;
inline constexpr int kSlots = 8;

// A rectangle given in reference pixels (the grid of a 1376 x 768 reduction of the photograph)
// on the canvas.
QRectF at(QRectF reference);
// Reference rectangles from left, top, right and bottom.
QRectF slot(int k);
QRectF tv();
QRectF soundbar();
QRectF panel();
QRectF previous();
QRectF pageLabel();
QRectF next();
QRectF drawer(int i);

// The titles printed on the photograph's cases, in slot order.
const QStringList &sampleTitles();
// Whether every sample title is held, without regard to case, in the name of some item.
bool matches(const QList<MediaItem> &items);
// The wall's order: with a match, the first item holding each sample title in slot order, then
// every other item in the given order; without one, the list as given.
QList<MediaItem> ordered(const QList<MediaItem> &items, bool match);
// The slot a page turn lands on when the new page holds `filled` titles.
int landing(int wanted, int filled);

} // namespace CabinetReference

// What holds the focus on the wall.
struct CabinetWallPlace
{
    enum class Kind { other, slot, soundbar, previous, next, drawer };
    Kind kind = Kind::other;
    int index = 0; // the slot, or the drawer (0 Carry on, 1 My List, 2 Just added)
    bool operator==(const CabinetWallPlace &) const = default;
};

// The page the wall shows.
struct CabinetWallPaging
{
    int page = 0;
    int pageCount = 1;
    int activeCount = 0; // filled slots of the page
    bool fromLower = false;
    bool hasNext() const { return page + 1 < pageCount; }
};

// What a key does on the wall.
struct CabinetWallMove
{
    enum class Kind {
        pass,       // left to the screen
        handled,    // used, nothing moves
        focus,      // place takes the focus
        toCase,     // the slot, else the fallback, else slot 0, when the page has titles
        turnPage,   // by delta, landing on slot
        up,         // leaves upwards from column
        closePanel,
    };
    Kind kind = Kind::pass;
    CabinetWallPlace place;
    int slot = 0;
    int fallback = 0;
    int delta = 0;
    int column = 0;
    std::optional<bool> fromLower; // set before the move when given
};

// The focus target below the soundbar.
CabinetWallPlace cabinetWallLowerCentre(const CabinetWallPaging &paging);
// The wall's key rules for a key press (not a repeat) with the focus on `focus`.
CabinetWallMove cabinetWallKey(int key, const CabinetWallPlace &focus, const CabinetWallPaging &paging, bool soundOpen);
