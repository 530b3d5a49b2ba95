#pragma once

#include <QCoro/QCoroTask>

// The device lock of Kids mode: keeps a child inside the player where the platform can. The
// desktop has no such lock, so both steps complete at once and do nothing. UI thread only.
class KidsLock
{
public:
    // Looks at whether the device can be locked.
    static QCoro::Task<void> check();
    // Locks the device to the player (on) or frees it.
    static QCoro::Task<void> apply(bool on);
};
