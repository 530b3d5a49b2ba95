/*
 * Gives callers an awaitable that ends without asking, whatever the offer.
 */
#include "ui/screens/settings/update_offer.h"

QCoro::Task<void> showUpdateOffer(QWidget *, UpdateInfo)
{
    co_return;
}
