#pragma once

#include "services/updates/update_service.h"

#include <QCoro/QCoroTask>

class QWidget;

// Asks whether to install the build on offer now. Until the update subsystem brings its dialog,
// the offer is only shown on the settings row, and this completes at once.
QCoro::Task<void> showUpdateOffer(QWidget *context, UpdateInfo offer);
