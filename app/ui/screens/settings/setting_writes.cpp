/*
 * Awaits a settings write, throws StateError when it reports false, and otherwise notifies the
 * given state if it still lives.
 */
#include "ui/screens/settings/setting_writes.h"

#include "state/app_state.h"

#include <QPointer>

QCoro::Task<void> keepSetting(QCoro::Task<bool> write, AppState *notify)
{
    const QPointer<AppState> alive = notify;
    const bool stored = co_await std::move(write);
    if (!stored)
        throw StateError(QStringLiteral("The setting could not be saved."));
    if (alive)
        alive->notifyListeners();
}
