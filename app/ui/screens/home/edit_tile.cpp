/*
 * Asks what to do with one home shortcut tile and carries out the answer on the stored list of
 * slots. A picked row or a cancel goes through close, whose signal resumes ask; editSlot then
 * branches to the picker, to clearing or to the defaults. Every path that changes a slot ends in
 * storeSlots, which saves the entire list and then rebuilds the home. The coroutines check the
 * screen again after each wait, because it can be hidden or destroyed while they are suspended.
 */
#include "ui/screens/home/edit_tile.h"

#include "i18n.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/home/shortcut_picker.h"

#include <QCoro/QCoroSignal>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

EditTileDialog::EditTileDialog(bool slotEmpty, QWidget *parent) : OverlayBase(20, parent)
{
    setObjectName(QStringLiteral("edit-tile"));
    QWidget *box = panel();
    QVBoxLayout *column = homeDialogColumn(this, box, 400, QMarginsF(8, 20, 8, 12), 4);
    QLabel *title = homeDialogTitle(Luro::tr(QStringLiteral("Edit tile")), box);
    title->setContentsMargins(qRound(Ui::u(16)), 0, qRound(Ui::u(16)), qRound(Ui::u(8)));
    column->addWidget(title);

    struct Entry
    {
        Choice choice;
        const char *label;
        const char *icon;
        const char *key;
    };
    // The order here is the order on screen, and ask focuses the first row, so the harmless choice
    // has to stay ahead of the two that remove shortcuts.
    QList<Entry> entries{{Choice::change, "Change shortcut", "swap_horiz", "edit-tile-change"}};
    if (!slotEmpty)
        entries << Entry{Choice::clear, "Clear this tile", "remove_circle_outline", "edit-tile-clear"};
    entries << Entry{Choice::reset, "Reset all tiles", "restart_alt", "edit-tile-reset"};
    for (const Entry &entry : entries) {
        auto *row = new PickRow(box);
        row->setRow(Glyph{QLatin1String(entry.icon)}, Luro::tr(QLatin1String(entry.label)));
        row->setObjectName(QLatin1String(entry.key));
        row->setFixedHeight(PickRow::rowHeight());
        // The callback runs after this local list is gone, so it captures a copy of the choice and
        // not the loop's reference.
        const Choice choice = entry.choice;
        row->setOnPick([this, choice] { close(choice); });
        column->addWidget(row);
        m_rows << row;
    }
    FocusTile::markHost(this);
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
}

// Suspends the caller until the dialog answers. With no context there is nothing to open over, and
// the result is the same none as for a dismissed dialog.
QCoro::Task<std::optional<EditTileDialog::Choice>> EditTileDialog::ask(QWidget *context, bool slotEmpty)
{
    if (!context)
        co_return std::nullopt;
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<EditTileDialog> dialog = new EditTileDialog(slotEmpty, host);
    dialog->enter(context, dialog->m_rows.constFirst());
    const auto answer = co_await qCoro(dialog.data(), &EditTileDialog::answered);
    co_return answer;
}

void EditTileDialog::close(std::optional<Choice> choice)
{
    dismiss([&] { Q_EMIT answered(choice); });
}

namespace {

// Takes both arguments by value because the coroutine lives on past the call. The screen must
// exist on entry: it is read before the first wait, and both callers check shown() just before.
QCoro::Task<void> storeSlots(SlotEditing home, QStringList values)
{
    AppState &state = AppScope::read(home.screen);
    auto storing = state.settings().browse().setDashSlots(std::move(values));
    co_await std::move(storing);
    // A screen that went away during the save loses only the rebuild; the new list is already
    // stored. An empty callback is skipped, as calling it would throw.
    if (home.shown() && home.rebuild)
        home.rebuild();
}

} // namespace

QCoro::Task<void> editSlot(SlotEditing home, int slot)
{
    if (!home.shown())
        co_return;
    QStringList values = AppScope::read(home.screen).settings().browse().dashSlots();
    // With twelve stored slots, 0 to 11 go on and -1 or 12 end here, before at() would assert.
    if (slot < 0 || slot >= values.size())
        co_return;
    auto asking = EditTileDialog::ask(home.screen, values.at(slot).isEmpty());
    const std::optional<EditTileDialog::Choice> choice = co_await std::move(asking);
    if (!choice || !home.shown())
        co_return;
    switch (*choice) {
    case EditTileDialog::Choice::change: {
        auto changing = changeSlot(home, slot);
        co_await std::move(changing);
        break;
    }
    case EditTileDialog::Choice::clear: {
        // A cleared slot becomes an empty string and is not removed, so the slots after it keep
        // their indexes.
        values[slot].clear();
        auto storing = storeSlots(home, std::move(values));
        co_await std::move(storing);
        break;
    }
    case EditTileDialog::Choice::reset: {
        auto storing = storeSlots(home, BrowsePreferences::defaultDashSlots());
        co_await std::move(storing);
        break;
    }
    }
}

QCoro::Task<void> changeSlot(SlotEditing home, int slot)
{
    if (!home.shown())
        co_return;
    auto asking = ShortcutPicker::ask(home.screen, AppScope::read(home.screen));
    const std::optional<QString> value = co_await std::move(asking);
    if (!value || !home.shown())
        co_return;
    // The list is read only once the picker has closed, so the value goes into what is stored now;
    // the index is checked again because the length may differ by then.
    QStringList values = AppScope::read(home.screen).settings().browse().dashSlots();
    if (slot < 0 || slot >= values.size())
        co_return;
    values[slot] = *value;
    auto storing = storeSlots(home, std::move(values));
    co_await std::move(storing);
}
