/*
 * Turns the reports of rows and buttons, and the keys, wheel and presses seen by the event filter,
 * into changes of the view's selection, and those into focus, zone and layout. A key is
 * classified, answered by CascadeSelection::move with a Move, and carried out by perform; a
 * focused or activated row goes through setGroup or setChannel. The coroutines test a QPointer to
 * this object after each wait, because the view that owns it may be gone by then. Two members tie
 * the paths together: raising m_restGeneration voids every channel rest still waiting, and
 * m_askingPin keeps focus reports from choosing a group while the PIN dialog is open.
 */
#include "ui/screens/live/cascade/cascade_focus.h"

#include "platform/detach.h"
#include "platform/timers.h"
#include "state/app_state.h"
#include "state/live_lists.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/home/view_picker.h"
#include "ui/screens/live/cascade/cascade_columns.h"
#include "ui/screens/live/cascade/cascade_workspace_actions.h"
#include "ui/screens/live/cascade/cascade_workspace_stack.h"
#include "ui/screens/live/cascade/live_cascade_view.h"
#include "ui/screens/live/shared/ask_pin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace {

// The keys the cascade reads from a key event.
std::optional<CascadeSelection::Key> cascadeKeyOf(int key)
{
    if (TvKeys::isBack(key))
        return CascadeSelection::Key::back;
    const std::optional<TvDirection> direction = TvFocusPolicy::directionOf(key);
    // Any other key gives no value, so onKey returns false and the focused widget handles the
    // event itself.
    if (!direction)
        return std::nullopt;
    switch (*direction) {
    case TvDirection::up: return CascadeSelection::Key::up;
    case TvDirection::down: return CascadeSelection::Key::down;
    case TvDirection::left: return CascadeSelection::Key::left;
    case TvDirection::right: return CascadeSelection::Key::right;
    }
    return std::nullopt;
}

} // namespace

using Zone = CascadeSelection::Zone;

CascadeFocus::CascadeFocus(LiveCascadeView &view) : QObject(&view), m_view(view)
{
}

// ---- Selection ---------------------------------------------------------------------------------

void CascadeFocus::groupFocused(int index)
{
    if (!m_view.m_selection.highlightGroup(index))
        return;
    // The highlight has already moved at this point; only the choosing stops. Focus that wanders
    // over the rows while a channel is watched or the PIN is asked must not switch the group.
    if (m_view.m_workspaceActions->watching() || m_askingPin)
        return;
    // While the pointer scrolls the channels, focus landing on a group row is sent back to the
    // channel list and the group stays as it is. This waits for the next turn of the event loop,
    // so the focus change in progress can finish, and the flag is read again there because a key
    // or a press on the groups may have cleared it.
    if (m_pointerScrolling) {
        QPointer<CascadeFocus> self = this;
        QTimer::singleShot(0, this, [self] {
            if (self && self->m_pointerScrolling)
                self->m_view.m_columns->channelList()->setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    m_view.enter(Zone::context);
    // A locked group is only highlighted while the focus passes; OK or Right asks the PIN.
    if (m_view.m_state && m_view.m_state->liveLists().isLockedGroup(m_view.groups().at(index).id))
        return;
    detach(setGroup(index), QStringLiteral("Choosing a channel group"));
}

QCoro::Task<void> CascadeFocus::groupActivated(int index)
{
    // Has to come before focusGroupRow: with the flag still set, the focus report of that row
    // would send the focus back to the channel list.
    stopChannelScroll();
    QPointer<CascadeFocus> self = this;
    if (touch())
        focusGroupRow(index);
    auto choosing = setGroup(index);
    co_await std::move(choosing);
    // setGroup returns no result, so the selected index tells whether it worked. After a refused
    // PIN, or when the group was found at another position, it differs from the index asked for
    // and the step to the right is dropped. Activating the group already selected passes at once.
    if (!self || self->m_view.m_selection.groupIndex() != index)
        co_return;
    self->m_view.enter(Zone::context);
    if (!self->touch()) {
        QTimer::singleShot(0, self, [self] {
            if (self)
                self->goRight();
        });
    }
}

QCoro::Task<void> CascadeFocus::setGroup(int index)
{
    // Choosing the selected group again does nothing, which keeps its channel highlight and scroll
    // position. An index outside the list is ignored too.
    if (!m_view.m_state || index == m_view.m_selection.groupIndex() || index < 0 || index >= m_view.groups().size())
        co_return;
    QPointer<CascadeFocus> self = this;
    const QString id = m_view.groups().at(index).id;
    if (m_view.m_state->liveLists().isLockedGroup(id)) {
        // Only one PIN dialog at a time: a second request made while one is open ends here and
        // leaves the first to finish.
        if (m_askingPin)
            co_return;
        m_askingPin = true;
        // The closing dialog hands the focus to whatever comes first; it goes back to the row
        // it came from, which then only shows as highlighted again.
        QPointer<QWidget> before = QApplication::focusWidget();
        auto asking = askPin(&m_view, std::nullopt, QString());
        const bool allowed = co_await std::move(asking);
        if (!self)
            co_return;
        m_askingPin = false;
        if (!allowed || !m_view.m_state) {
            returnFocusAfterPin(before);
            co_return;
        }
        m_view.m_state->liveLists().unlockGroups();
    }
    // The list may have changed while the PIN was asked: find the group again.
    const int found = cascadeGroupIndex(m_view.groups(), id);
    if (found < 0)
        co_return;
    // A rest still waiting holds an index into the old group's channels. Without this step it
    // could make the channel at that index in the new list current.
    ++m_restGeneration;
    LiveCascadeView::remember(id, std::nullopt);
    // The selection changes before refresh, which then works from the new group. The list goes
    // back to the top afterwards, since the old scroll position belongs to other channels.
    m_view.m_selection.selectGroup(found);
    m_view.m_workspaceOpen = false;
    m_view.refresh();
    m_view.m_columns->channelList()->verticalScrollBar()->setValue(0);
    m_view.layoutColumns();
}

void CascadeFocus::returnFocusAfterPin(QPointer<QWidget> row)
{
    // The closing dialog handed the focus to whatever came first (ignored while the PIN was
    // asked); it goes back to the row, which then only shows as highlighted again.
    if (row && m_view.isAncestorOf(row))
        row->setFocus(Qt::OtherFocusReason);
}

// Highlights a channel at once but makes it current only after a rest, unless `immediate` is set.
// Each call voids the rest before it. Example: channel 3 is current and the generation is 7;
// focusing 4 starts a rest with 8, and going back to 3 in time raises it to 9. The rest for 4 then
// ends without effect, and none starts for 3 because it is still current.
void CascadeFocus::setChannel(int index, bool immediate)
{
    ++m_restGeneration;
    // Only the two rows whose look changes are bound again: the one that lost the highlight and
    // the one that got it.
    if (const std::optional<int> old = m_view.m_selection.highlightChannel(index)) {
        m_view.m_columns->rebindChannel(*old);
        m_view.m_columns->rebindChannel(index);
        m_view.scheduleMeasure();
    }
    if (m_view.m_selection.currentChannel() == index)
        return;
    if (immediate) {
        m_view.m_selection.makeCurrent(index);
        m_view.updateWorkspace();
        return;
    }
    detach(channelRest(m_restGeneration, index), QStringLiteral("Channel rest"));
}

QCoro::Task<void> CascadeFocus::channelRest(quint64 generation, int index)
{
    QPointer<CascadeFocus> self = this;
    Timers &timers = m_view.m_state ? m_view.m_state->timers() : Timers::system();
    co_await timers.sleep(LiveCascadeView::kChannelRest);
    // The generation shows whether this is still the latest rest. The index is compared with the
    // list as it is now, which may have become shorter during the sleep.
    if (!self || generation != self->m_restGeneration || index >= self->m_view.channels().size())
        co_return;
    self->m_view.m_selection.makeCurrent(index);
    self->m_view.updateWorkspace();
}

void CascadeFocus::channelFocused(int index)
{
    if (index < 0 || index >= m_view.channels().size())
        return;
    // The bounds test above must come first, as the preview below reads the channel at this index.
    setChannel(index);
    m_view.enter(Zone::media);
    if (LivePreview *p = m_view.preview())
        p->schedule(m_view.channels().at(index));
}

void CascadeFocus::channelActivated(int index)
{
    if (touch()) {
        stopChannelScroll();
        focusChannelRow(index);
    }
    detach(m_view.watch(index), QStringLiteral("Watching a channel"));
}

void CascadeFocus::openWorkspace()
{
    // The workspace shows the current channel, so the highlighted one becomes current without its
    // rest; otherwise the buttons could belong to the channel before it.
    setChannel(m_view.m_selection.focusedChannel(), true);
    if (m_view.channels().isEmpty())
        return;
    // In the narrow arrangement the workspace takes the place of the channel column. It is laid
    // out first, so that the button focused below is on show.
    if (m_view.m_narrow && !m_view.m_workspaceOpen) {
        m_view.m_workspaceOpen = true;
        m_view.layoutColumns();
        m_view.updateWorkspace();
    }
    focusButton(0, 0);
    m_view.enter(Zone::workspace);
}

void CascadeFocus::buttonFocused(int row, int column)
{
    m_view.m_selection.focusButton(row, column);
    m_view.enter(Zone::workspace);
    if (LiveWorkspace *workspace = m_view.m_workspaceStack->workspace()) {
        // The workspace counts its buttons in one sequence: row 0 is button 0 whatever the column,
        // and the next row starts at 1, so row 1, column 2 is button 3. The scrolling waits one
        // turn and needs the focus to be there still, so a quick pass over several buttons reveals
        // just the one it ends on.
        QPointer<CascadeButton> button = workspace->button(row == 0 ? 0 : 1 + column);
        QTimer::singleShot(0, this, [button] {
            if (button && button->tile()->hasFocus())
                revealGently(button, std::chrono::milliseconds(100));
        });
    }
}

void CascadeFocus::focusGroupRow(int index)
{
    m_view.m_columns->focusGroupRow(index);
}

void CascadeFocus::focusChannelRow(int index)
{
    m_view.m_columns->focusChannelRow(index);
}

void CascadeFocus::focusButton(int row, int column)
{
    m_view.m_workspaceStack->focusButton(row, column);
}

// ---- Keys --------------------------------------------------------------------------------------

bool CascadeFocus::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        QWidget *focus = QApplication::focusWidget();
        // Qt passes a key press that a widget ignores on to its parents. Accepting only the
        // delivery to the focused widget keeps one press from being read as several moves.
        if (focus && watched == focus && m_view.isVisible() && m_view.isAncestorOf(focus))
            return onKey(static_cast<QKeyEvent *>(event));
        break;
    }
    case QEvent::Wheel:
        // The event is not consumed, so the list still scrolls by itself; the cascade only notes
        // that the pointer now leads.
        if (watched == m_view.m_columns->channelList()->viewport())
            ownChannelScroll();
        break;
    case QEvent::MouseButtonPress:
        if (watched == m_view.m_columns->groupList()->viewport())
            stopChannelScroll();
        break;
    default: break;
    }
    return false;
}

bool CascadeFocus::onKey(QKeyEvent *event)
{
    // Any fresh press ends pointer scrolling, even of a key the cascade does not use. The repeats
    // of a held key leave it on.
    if (!event->isAutoRepeat())
        m_pointerScrolling = false;
    const std::optional<CascadeSelection::Key> key = cascadeKeyOf(event->key());
    if (!key)
        return false;
    QWidget *focus = QApplication::focusWidget();
    const auto inside = [focus](const QWidget *w) { return w && focus && (w == focus || w->isAncestorOf(focus)); };
    using Place = CascadeSelection::Place;
    // Everything outside the view button and the add-source offer counts as a row, the workspace
    // buttons included. A widget that does not exist contains nothing.
    const Place place = inside(m_view.m_viewButton)                            ? Place::viewButton
                        : inside(m_view.m_workspaceStack->addSourceOffer()) ? Place::addSource
                                                                            : Place::row;
    const bool viewButtonShown = m_view.m_viewButton && m_view.m_viewButton->isVisible();
    const CascadeSelection::Move move = m_view.m_selection.move(place, *key, viewButtonShown);
    // An unused key goes on to the focused widget. `stay` is different: it is consumed although
    // nothing happens, so the widget does not act on it.
    if (move.kind == CascadeSelection::Move::Kind::unused)
        return false;
    perform(move);
    return true;
}

void CascadeFocus::perform(const CascadeSelection::Move &move)
{
    using Kind = CascadeSelection::Move::Kind;
    switch (move.kind) {
    case Kind::unused:
    case Kind::stay: break;
    case Kind::viewButton: m_view.m_viewButton->setFocus(Qt::OtherFocusReason); break;
    case Kind::groupRow: focusGroupRow(move.index); break;
    case Kind::channelRow: focusChannelRow(move.index); break;
    case Kind::button: focusButton(move.index, move.column); break;
    case Kind::addSource:
        if (QWidget *button = m_view.addSourceButton(); button && button->isVisible())
            button->setFocus(Qt::OtherFocusReason);
        break;
    case Kind::openLocked: detach(openLockedThenRight(move.index), QStringLiteral("Opening a channel group")); break;
    case Kind::openWorkspace: openWorkspace(); break;
    case Kind::leaveWorkspace:
        // The channel column must be back in the narrow layout before one of its rows can take the
        // focus.
        if (m_view.m_narrow && m_view.m_workspaceOpen) {
            m_view.m_workspaceOpen = false;
            m_view.layoutColumns();
        }
        focusChannelRow(move.index);
        break;
    case Kind::leave:
        if (m_view.m_actions.back)
            m_view.m_actions.back();
        break;
    }
    // Entered last, because a row or button focused above may have entered its own zone through
    // its focus report.
    if (move.enter)
        m_view.enter(*move.enter);
}

void CascadeFocus::goRight()
{
    // Takes the same path as the Right key on a row, so activating a group and pressing Right
    // follow the same rules.
    perform(m_view.m_selection.move(CascadeSelection::Place::row, CascadeSelection::Key::right, false));
}

QCoro::Task<void> CascadeFocus::openLockedThenRight(int index)
{
    QPointer<CascadeFocus> self = this;
    auto choosing = setGroup(index);
    co_await std::move(choosing);
    if (!self || self->m_view.m_selection.groupIndex() != index)
        co_return;
    // The PIN dialog had the focus, so it returns to the group row before the step to the right
    // starts from there.
    self->focusGroupRow(index);
    self->goRight();
}

void CascadeFocus::ownChannelScroll()
{
    // Set before the focus moves, so that a group row reporting focus meanwhile is already turned
    // away.
    m_pointerScrolling = true;
    m_view.m_columns->channelList()->setFocus(Qt::MouseFocusReason);
    m_view.enter(Zone::media);
}

void CascadeFocus::stopChannelScroll()
{
    m_pointerScrolling = false;
}

bool CascadeFocus::touch()
{
    return Ui::isTouch();
}

// ---- Start -------------------------------------------------------------------------------------

QCoro::Task<void> CascadeFocus::start()
{
    if (!m_view.m_state)
        co_return;
    QPointer<CascadeFocus> self = this;
    m_view.refresh();
    // A requested group goes before the remembered one. The refresh above has to come first, as
    // the id is looked up in the view's groups.
    const std::optional<QString> g = m_view.m_requested ? m_view.m_requested : LiveCascadeView::rememberedGroup();
    const auto indexOf = [this](const QString &id) { return cascadeGroupIndex(m_view.groups(), id); };
    const int b = g ? indexOf(*g) : -1;
    if (b >= 0 && m_view.m_requested) {
        if (m_view.m_state->liveLists().isLockedGroup(*g)) {
            m_askingPin = true;
            auto asking = askPin(&m_view, std::nullopt, QString());
            const bool allowed = co_await std::move(asking);
            if (!self || !m_view.m_state)
                co_return;
            m_askingPin = false;
            if (allowed) {
                m_view.m_state->liveLists().unlockGroups();
                m_view.refresh();
                // The refresh after unlocking may have changed the list, so the position is looked
                // up again; a group no longer found (-1) becomes the first one. A refused PIN also
                // lands on the first group.
                m_view.m_selection.returnToGroup(std::max(0, indexOf(*g)));
            } else {
                m_view.m_selection.returnToGroup(0);
            }
        } else {
            m_view.m_selection.returnToGroup(b);
        }
    } else if (b >= 0 && !m_view.m_state->liveLists().isLockedGroup(*g)) {
        m_view.m_selection.returnToGroup(b);
        // Needed before the remembered channel is looked up, since channels() must hold those of
        // this group.
        m_view.refresh();
        const std::optional<QString> remembered = LiveCascadeView::rememberedChannel();
        const int d = remembered ? cascadeChannelIndex(m_view.channels(), *remembered) : -1;
        if (d >= 0) {
            m_view.m_selection.returnToChannel(d);
            m_view.refresh();
            m_view.m_selection.returnToGroup(m_view.m_selection.groupIndex());
            focusChannelRow(d);
            m_view.enter(Zone::media);
            co_return;
        }
    }
    m_view.m_selection.returnToGroup(m_view.m_selection.groupIndex());
    m_view.refresh();
    focusGroupRow(m_view.m_selection.groupIndex());
}

// ---- After the player ------------------------------------------------------------------------

void CascadeFocus::restoreAfterWatch(const QString &groupId, const QString &key, int index)
{
    m_view.refresh();
    const int b = cascadeGroupIndex(m_view.groups(), groupId);
    if (b >= 0) {
        m_view.m_selection.returnToGroup(b);
        m_view.refresh();
        // The old position serves as the hint for channels that share a key: with copies at 2 and
        // 7 and a hint of 7 the result is 7, not the first copy.
        const int c = cascadeChannelIndex(m_view.channels(), key, index);
        if (c >= 0) {
            ++m_restGeneration;
            const int old = m_view.m_selection.focusedChannel();
            m_view.m_selection.returnToChannel(c);
            m_view.m_columns->rebindChannel(old);
            m_view.refresh();
        }
    }
    // A row that is not built has no tile and counts as not focused. If the group row does hold
    // the focus, it stays there.
    FocusTile *groupRow = b >= 0 ? m_view.m_columns->groupList()->tileAt(b) : nullptr;
    if (b >= 0 && !m_view.channels().isEmpty() && !(groupRow && groupRow->hasFocus())) {
        focusChannelRow(m_view.m_selection.focusedChannel());
        m_view.enter(Zone::media);
    }
}

