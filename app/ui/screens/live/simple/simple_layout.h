#pragma once

#include "state/live_groups.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The four looks of the simple view, in their fixed order.
enum class SimpleLook { big, nowNext, cards, showcase };

// The measuring and key rules of the simple view, apart from its widgets so that each rule can
// be checked on its own. Lengths are logical pixels; "unscaled" thresholds compare them as they
// are. Any thread.
namespace SimpleLayout {

// The look of a "liveView" id: "big", "list", "cards" or "showcase"; any other id gives none.
std::optional<SimpleLook> lookOf(const QString &id);
QString idOf(SimpleLook look);

// The showcase strip's column count: large enough that every strip tile is in the first row.
constexpr int kStripColumns = 1 << 20;

// The columns for the view width: big 1 below 600 (unscaled), 2 below 1000 times the scale,
// else 3; the Now and Next look 1; cards 2 below 600, 3 below 900 times the scale, else 4; the
// showcase kStripColumns with its strip, else 1.
int columns(SimpleLook look, double width, double scale, bool strip);
// Whether the showcase look uses its strip: at least 700 wide and a screen at least 450 high.
bool strip(SimpleLook look, double width, double screenHeight);
// A tile's height: the look's base height times the scale times the text factor held to 1..1.6.
double extent(SimpleLook look, double scale, double textFactor);
// The group row's height: 50 times the scale times the text factor held to 1..1.4.
double groupRowHeight(double scale, double textFactor);
// Below this screen width (unscaled) the Now and Next line has no Next part and the showcase
// panel is compact.
constexpr double kCompactWidth = 700;
// How far the strip moves when a key goes to a tile that is not built yet (times the scale).
constexpr double kStripStep = 246;

// The group a new view starts on: the first of the request and the remembered group that is
// set, listed and not locked; else the first listed group ("*" when the list is empty).
QString startGroup(const std::optional<QString> &request, const std::optional<QString> &remembered,
                   const QList<LiveGroup> &groups, const std::function<bool(const QString &)> &isLocked);

// What a key in the channel area asks for.
struct ChannelKey
{
    enum class Action { none, focusGroup, focusTile, stay };
    bool handled = false;
    Action action = Action::none;
    int target = -1;      // the tile to focus (focusTile)
    bool forward = false; // the strip's direction towards target
};
// Up in the first row (focusIndex below columns) with a group shown goes to the group's chip;
// in the strip Left and Right move by one tile (swapped right to left), the end keeps the focus
// on the last tile and the start leaves the key to the focus policy; everything else is left.
ChannelKey channelKey(int key, bool rightToLeft, int focusIndex, int columns, int count, bool strip,
                      bool groupShown);

// Down in the group row with at least one channel: the tile to focus (focusIndex held to the
// list); -1 when the key is left to the focus policy.
int groupKey(int key, int focusIndex, int count);

} // namespace SimpleLayout
