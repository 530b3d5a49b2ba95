/*
 * Pure functions that turn a look, a width and a scale into column counts and heights, and a key
 * press into a move of the focus. They hold no state, so the caller passes in everything:
 * channelKey takes the column count and the strip flag as arguments instead of working them out.
 * Ids and looks map both ways through lookOf and idOf.
 */
#include "ui/screens/live/simple/simple_layout.h"

#include <QtGlobal>

#include <algorithm>

namespace SimpleLayout {

std::optional<SimpleLook> lookOf(const QString &id)
{
    if (id == QLatin1String("big"))
        return SimpleLook::big;
    if (id == QLatin1String("list"))
        return SimpleLook::nowNext;
    if (id == QLatin1String("cards"))
        return SimpleLook::cards;
    if (id == QLatin1String("showcase"))
        return SimpleLook::showcase;
    return std::nullopt;
}

QString idOf(SimpleLook look)
{
    switch (look) {
    case SimpleLook::big: return QStringLiteral("big");
    case SimpleLook::nowNext: return QStringLiteral("list");
    case SimpleLook::cards: return QStringLiteral("cards");
    case SimpleLook::showcase: return QStringLiteral("showcase");
    }
    // Reached only by a value outside the enum, since each look returns above.
    return QStringLiteral("list");
}

int columns(SimpleLook look, double width, double scale, bool strip)
{
    switch (look) {
    // A width of 1200 gives 3 columns at scale 1, but 2 at scale 1.5, where the limit is 1500.
    case SimpleLook::big: return width < 600 ? 1 : width < 1000 * scale ? 2 : 3;
    case SimpleLook::nowNext: return 1;
    case SimpleLook::cards: return width < 600 ? 2 : width < 900 * scale ? 3 : 4;
    case SimpleLook::showcase: return strip ? kStripColumns : 1;
    }
    return 1;
}

bool strip(SimpleLook look, double width, double screenHeight)
{
    return look == SimpleLook::showcase && width >= 700 && screenHeight >= 450;
}

double extent(SimpleLook look, double scale, double textFactor)
{
    double base = 74;
    switch (look) {
    case SimpleLook::big: base = 132; break;
    case SimpleLook::nowNext: base = 74; break;
    case SimpleLook::cards: base = 168; break;
    case SimpleLook::showcase: base = 74; break;
    }
    // A cards tile at scale 1.5 with a text factor of 2 is 168 * 1.5 * 1.6 = 403.2 high; a factor
    // below 1 counts as 1, so small text never makes a tile lower.
    return base * scale * std::clamp(textFactor, 1.0, 1.6);
}

double groupRowHeight(double scale, double textFactor)
{
    return 50 * scale * std::clamp(textFactor, 1.0, 1.4);
}

QString startGroup(const std::optional<QString> &request, const std::optional<QString> &remembered,
                   const QList<LiveGroup> &groups, const std::function<bool(const QString &)> &isLocked)
{
    for (const std::optional<QString> &candidate : {request, remembered}) {
        if (!candidate)
            continue;
        const bool listed = std::any_of(groups.cbegin(), groups.cend(), [&](const LiveGroup &g) { return g.id == *candidate; });
        // Without an isLocked function no group counts as locked.
        if (listed && !(isLocked && isLocked(*candidate)))
            return *candidate;
    }
    return groups.isEmpty() ? QStringLiteral("*") : groups.first().id;
}

ChannelKey channelKey(int key, bool rightToLeft, int focusIndex, int columns, int count, bool strip, bool groupShown)
{
    ChannelKey out;
    // Tested before the strip rules, so Up works in the strip as well: with kStripColumns columns
    // its tiles all lie in the first row.
    if (key == Qt::Key_Up && focusIndex < columns && groupShown) {
        out.handled = true;
        out.action = ChannelKey::Action::focusGroup;
        return out;
    }
    if (!strip || count == 0 || (key != Qt::Key_Left && key != Qt::Key_Right))
        return out;
    out.forward = (key == Qt::Key_Right) != rightToLeft;
    // The index is held to the list before the step: with 5 channels a focusIndex of -1 counts as
    // 0 and forward gives 1, while from 4 the target is 5, past the end.
    const int target = std::clamp(focusIndex, 0, count - 1) + (out.forward ? 1 : -1);
    if (target < 0)
        return out;
    out.handled = true;
    if (target >= count) {
        out.action = ChannelKey::Action::stay;
        return out;
    }
    out.action = ChannelKey::Action::focusTile;
    out.target = target;
    return out;
}

int groupKey(int key, int focusIndex, int count)
{
    // An empty list must leave here, as the clamp below would get an upper bound of -1.
    if (key != Qt::Key_Down || count < 1)
        return -1;
    return std::clamp(focusIndex, 0, count - 1);
}

} // namespace SimpleLayout
