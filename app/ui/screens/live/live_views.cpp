/*
 * Makes the channel views that the Live TV page shows and answers small questions around them: a
 * group's text and glyph, a look's id and name, and whether the screen is too narrow for Columns.
 * Each maker builds a new widget under the given parent; the guide also gets a recorder made here.
 * The group-open flag lives in one variable, so it can be read and set with no view at hand.
 */
#include "ui/screens/live/live_views.h"

#include "i18n.h"
#include "state/app_scope.h"
#include "state/live_groups.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/guide_grid/live_guide.h"
#include "ui/screens/live/cascade/live_cascade_view.h"
#include "ui/screens/live/list/live_list_view.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/live/simple/live_simple_view.h"
#include "ui/screens/recordings/record_to_file.h"

namespace {

// One flag for the whole process, not one for each view: a value left by an earlier view stays
// until setGroupOpen changes it.
bool g_groupOpen = false;

// The narrowest screen, in logical pixels whatever the interface scale, that shows Columns.
constexpr double kColumnsMinWidth = 700;

} // namespace

QString liveGroupLabel(const LiveGroup &group)
{
    return group.builtIn ? Luro::tr(group.label) : Luro::bidi(group.label);
}

QString liveGroupGlyph(const LiveGroup &group)
{
    // The fixed ids are tested before the lock, so a locked group with the id "fav" still shows
    // the star, not the padlock.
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

QString of(const QString &id)
{
    if (id == QLatin1String("big") || id == QLatin1String("cards") || id == QLatin1String("showcase"))
        return id;
    return QStringLiteral("list");
}

QString name(const QString &id)
{
    // Reducing the id first means an unknown one gets the name of "list", the last return below.
    const QString look = of(id);
    if (look == QLatin1String("big"))
        return QStringLiteral("Big buttons");
    if (look == QLatin1String("cards"))
        return QStringLiteral("On now");
    if (look == QLatin1String("showcase"))
        return QStringLiteral("Showcase");
    return QStringLiteral("Now and Next");
}

} // namespace LiveSimpleLook

bool liveColumnsTooNarrow()
{
    return Ui::screen().width() < kColumnsMinWidth;
}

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

QWidget *guide(QWidget *parent, ShellServices &services, std::function<void()> onPickView, bool basic)
{
    GuideGridServices guideServices;
    guideServices.openPlayer = [&services](QWidget *context, LivePlaylist playlist) {
        return services.openPlayer(context, std::move(playlist));
    };
    guideServices.askPin = [](QWidget *context) { return askPin(context); };
    AppState &state = AppScope::read(parent);
    // The recorder must exist before the page, which takes it inside guideServices; it is given
    // the page as its parent afterwards, so that it is deleted with the page.
    auto *recorder = new RecordToFile(state);
    guideServices.recorder = recorder;
    auto *page = new LiveGuide(state, std::move(guideServices), std::move(onPickView), basic, parent);
    recorder->setParent(page);
    return page;
}

QWidget *columns(QWidget *parent, ShellServices &services, std::optional<QString> group, bool)
{
    return new LiveListView::View(services, std::move(group), {}, parent);
}

QWidget *simple(QWidget *parent, ShellServices &services, QString look, LiveViewActions actions, std::optional<QString> group, bool basic)
{
    // The simple view gets no way back to Home from here, whatever the caller passed.
    actions.back = nullptr;
    // Any id has become one of the four looks before lookOf sees it; Now and Next also covers an
    // empty result.
    const SimpleLook chosen = SimpleLayout::lookOf(LiveSimpleLook::of(look)).value_or(SimpleLook::nowNext);
    return new LiveSimpleView(services, chosen, std::move(actions), std::move(group), basic, {}, parent);
}

} // namespace LiveViews
