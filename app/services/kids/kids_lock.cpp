/*
 * Both coroutines finish without suspending, so an awaiting caller continues directly.
 */
#include "services/kids/kids_lock.h"

QCoro::Task<void> KidsLock::check()
{
    co_return;
}

QCoro::Task<void> KidsLock::apply(bool on)
{
    Q_UNUSED(on);
    co_return;
}
