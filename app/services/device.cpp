#include "services/device.h"

const PlayerBudget &Device::budget()
{
    static const PlayerBudget kBudget;
    return kBudget;
}

bool Device::isTv()
{
    // The desktop platform has no way to tell a television apart and never sets the flag.
    return false;
}

QCoro::Task<void> Device::detect()
{
    co_return;
}
