#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class ShellServices;
struct LiveGroup;

// The text drawn for a group row: a built-in group's label translated, a provider's name as
// sent (isolated in a right-to-left interface).
QString liveGroupLabel(const LiveGroup &group);
// The icon-font glyph of a group row: star, clock, history, grid, TV or a padlock.
QString liveGroupGlyph(const LiveGroup &group);

// What the Live TV page hands its channel views of its three actions.
struct LiveViewActions
{
    std::function<void()> openGuide; // open the guide grid
    std::function<void()> pickView;  // ask for another view
    std::function<void()> back;      // leave to Home
};

// The four looks of the simple view.
namespace LiveSimpleLook {
// "big", "list", "cards" or "showcase"; any other id gives the Now and Next look, "list".
QString of(const QString &id);
// The English name of a look.
QString name(const QString &id);
} // namespace LiveSimpleLook

// Whether the screen is too narrow for the Columns layout: under 700 logical pixels wide,
// whatever the interface scale.
bool liveColumnsTooNarrow();

// The list view's flag that makes the shell's Back do nothing on the Live TV page while a group
// is open in it; the page clears it whenever it changes the view. UI thread only.
namespace LiveListView {
bool groupOpen();
void setGroupOpen(bool open);
} // namespace LiveListView

// One maker per channel view, each taking what the Live TV page gives that view. The services
// must outlive the views. UI thread only.
namespace LiveViews {

QWidget *cascade(QWidget *parent, ShellServices &services, std::optional<QString> group, LiveViewActions actions);
QWidget *guide(QWidget *parent, ShellServices &services, std::function<void()> onPickView, bool basic);
QWidget *columns(QWidget *parent, ShellServices &services, std::optional<QString> group, bool basic);
QWidget *simple(QWidget *parent, ShellServices &services, QString look, LiveViewActions actions, std::optional<QString> group,
                bool basic);

} // namespace LiveViews
