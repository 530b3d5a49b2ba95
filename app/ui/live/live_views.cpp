/*
 * Makes the Live TV views and supplies the labels, icons and names they share. cascade() builds
 * its own view class, while the other makers build a LiveStandInView that differs in name, group
 * order and header actions. Each new view is handed the given parent.
 */
#include "ui/live/live_views.h"

#include "i18n.h"
#include "state/live_groups.h"
#include "ui/live/live_stand_in_view.h"
#include "ui/live_cascade/live_cascade_view.h"

namespace {

// Held in memory for the whole process, so the value outlives any single view and starts as false
// at each launch.
bool g_groupOpen = false;

} // namespace

QString liveGroupLabel(const LiveGroup &group)
{
    return group.builtIn ? Luro::tr(group.label) : Luro::bidi(group.label);
}

// The fixed ids are tested before the lock, so a locked "fav" group still shows the star; the
// padlock appears for other locked groups.
QString liveGroupGlyph(const LiveGroup &group)
{
    if (group.id == QLatin1String("fav"))
        return QStringLiteral("star");
    if (group.id == QLatin1String("recent"))
        return QStringLiteral("schedule");
    if (group.id == QLatin1String("catchup"))
        return QStringLiteral("history");
    if (group.id == QLatin1String("*"))
        return QStringLiteral("grid_view");
    return group.locked ? QStringLiteral("lock") : QStringLiteral("live_tv");
}

namespace LiveSimpleLook {

// Maps an id that is not one of the simple looks to "list", so name() has an answer for any input:
// "columns" becomes "list" and gives "Now and Next".
QString of(const QString &id)
{
    if (id == QLatin1String("big") || id == QLatin1String("cards") || id == QLatin1String("showcase"))
        return id;
    return QStringLiteral("list");
}

QString name(const QString &id)
{
    const QString look = of(id);
    if (look == QLatin1String("big"))
        return QStringLiteral("Big buttons");
    if (look == QLatin1String("cards"))
        return QStringLiteral("Cards");
    if (look == QLatin1String("showcase"))
        return QStringLiteral("Showcase");
    return QStringLiteral("Now and Next");
}

} // namespace LiveSimpleLook

namespace LiveListView {

bool groupOpen()
{
    return g_groupOpen;
}

void setGroupOpen(bool open)
{
    g_groupOpen = open;
}

} // namespace LiveListView

namespace LiveViews {

QWidget *cascade(QWidget *parent, ShellServices &services, std::optional<QString> group, LiveViewActions actions)
{
    return new LiveCascadeView(services, std::move(group), std::move(actions), parent);
}

QWidget *guide(QWidget *parent, ShellServices &services, std::function<void()> onPickView, bool)
{
    LiveViewActions actions;
    // openGuide stays empty, so the guide's own header has no TV Guide button.
    actions.pickView = std::move(onPickView);
    return new LiveStandInView(services, QStringLiteral("TV Guide"), std::nullopt, LiveGroupOrder::cascade,
                               std::move(actions), parent);
}

QWidget *columns(QWidget *parent, ShellServices &services, std::optional<QString> group, bool)
{
    // The empty actions leave the header with its title alone.
    return new LiveStandInView(services, QStringLiteral("Columns"), std::move(group), LiveGroupOrder::list, {}, parent);
}

QWidget *simple(QWidget *parent, ShellServices &services, QString look, LiveViewActions actions, std::optional<QString> group, bool basic)
{
    // actions was taken by value, so clearing entries affects this view and not the caller's set.
    actions.back = nullptr;
    if (basic) {
        // The basic layout's header above the view offers the guide and the view choice.
        actions.openGuide = nullptr;
        actions.pickView = nullptr;
    }
    return new LiveStandInView(services, LiveSimpleLook::name(look), std::move(group), LiveGroupOrder::simple,
                               std::move(actions), parent);
}

} // namespace LiveViews
