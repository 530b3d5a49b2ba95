/*
 * Handles the way into Kids mode, the first PIN and the question before leaving, as coroutines
 * that wait for dialogs and settings. Entering reads the stored PIN, may offer to set one, and
 * then switches the mode on. The set-up takes two entries and stores the PIN only if none is
 * stored by then. The calling widget can vanish during a wait, so it is held in a QPointer and
 * checked before it is used again.
 */
#include "ui/screens/kids/kids_mode_entry.h"

#include "i18n.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/kids_mode.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/live/shared/ask_pin.h"

#include <QPointer>

#include <algorithm>

namespace {

// A missing PIN and an empty one both count as none.
bool hasPin(const std::optional<QString> &pin)
{
    return pin && !pin->isEmpty();
}

void tell(const QPointer<QWidget> &view, const QString &text)
{
    if (view)
        SnackBar::show(view, Luro::tr(text));
}

} // namespace

namespace KidsModeEntry {

bool validPin(const QString &pin)
{
    if (pin.size() < 4 || pin.size() > 8)
        return false;
    // Compares with the ASCII range because QChar::isDigit would also accept digits of other
    // scripts. "1234" passes; "12 34" has a fitting length of 5 but fails on the space.
    return std::all_of(pin.begin(), pin.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QCoro::Task<void> startKidsMode(QWidget *context)
{
    QPointer<QWidget> view = context;
    AppState *state = AppScope::tryOf(context) ? &AppScope::read(context) : nullptr;
    if (!state)
        co_return;
    SettingsStore &settings = state->settings();
    auto reading = settings.grownUpsPin().pin();
    const std::optional<QString> pin = co_await std::move(reading);
    // The offer needs a widget still on screen to show over. If any of these conditions fails,
    // Kids mode starts without a question.
    if (!hasPin(pin) && !settings.kids().kidsPinOffered() && view && view->isVisible()) {
        auto marking = settings.kids().setKidsPinOffered(true);
        co_await std::move(marking);
        if (!view)
            co_return;
        auto offering = OverlayDialog::ask(view, Luro::tr(QStringLiteral("Grown-ups PIN")),
                                           Luro::tr(QStringLiteral("Needed to leave Kids mode and open locked groups")),
                                           {DialogChoice{QStringLiteral("no"), Luro::tr(QStringLiteral("Not now")), QStringLiteral("kids-pin-later")},
                                            DialogChoice{QStringLiteral("yes"), Luro::tr(QStringLiteral("Set a PIN")),
                                                         QStringLiteral("kids-pin-set"), true, true}},
                                           QStringLiteral("kids-pin-offer"));
        const std::optional<QString> answer = co_await std::move(offering);
        // No answer means the dialog was dismissed, which differs from "Not now": that one gives
        // "no", keeps the offer marked as made and goes on into Kids mode.
        if (!answer) {
            auto unmarking = settings.kids().setKidsPinOffered(false);
            co_await std::move(unmarking);
            co_return;
        }
        // The result is not looked at: Kids mode starts below whether or not the set-up ended with
        // a stored PIN.
        if (*answer == u"yes" && view) {
            auto choosing = chooseFirstPin(view);
            co_await std::move(choosing);
        }
    }
    auto entering = state->kids().enterKidsMode();
    co_await std::move(entering);
}

QCoro::Task<std::optional<QString>> chooseFirstPin(QWidget *context, std::optional<KidsSkin> skin)
{
    QPointer<QWidget> view = context;
    AppState *state = AppScope::tryOf(context) ? &AppScope::read(context) : nullptr;
    if (!state || !view)
        co_return std::nullopt;
    auto typingFirst = RemoteParentPinDialog::ask(view, QStringLiteral("Set a PIN"), QStringLiteral("Save PIN"), skin);
    const std::optional<QString> first = co_await std::move(typingFirst);
    if (!first || !view)
        co_return std::nullopt;
    // Trimmed before the check, so " 1234 " counts as the four digits "1234". The second entry is
    // trimmed too before the two are compared.
    const QString chosen = first->trimmed();
    if (!validPin(chosen)) {
        tell(view, QStringLiteral("The PIN must be 4–8 digits."));
        co_return std::nullopt;
    }
    auto typingSecond = RemoteParentPinDialog::ask(view, QStringLiteral("Enter PIN"), QStringLiteral("Save PIN"), skin);
    const std::optional<QString> second = co_await std::move(typingSecond);
    if (!second || !view)
        co_return std::nullopt;
    if (second->trimmed() != chosen) {
        tell(view, QStringLiteral("Wrong PIN"));
        co_return std::nullopt;
    }
    GrownUpsPin &pins = state->settings().grownUpsPin();
    // Read only after both dialogs, since they can stay open for long and a PIN may have been
    // stored meanwhile. In that case the new entry is dropped without a message.
    auto reading = pins.pin();
    const std::optional<QString> stored = co_await std::move(reading);
    if (hasPin(stored))
        co_return std::nullopt;
    auto storing = pins.setPin(chosen);
    co_await std::move(storing);
    co_return chosen;
}

} // namespace KidsModeEntry

QCoro::Task<bool> confirmExitKids(QWidget *context)
{
    // Passes on the answer of askPin unchanged; the mode itself is not switched off here.
    auto asking = askPin(context, std::nullopt, QStringLiteral("Leave Kids mode"));
    co_return co_await std::move(asking);
}
