#pragma once

#include <QCoro/QCoroTask>

class AppState;

// Awaits a write of the settings store, which reports a value it could not keep rather than
// throwing: such a write throws here, so that whatever waits for it stops. With a state given,
// every screen is told afterwards. UI thread only.
QCoro::Task<void> keepSetting(QCoro::Task<bool> write, AppState *notify = nullptr);
