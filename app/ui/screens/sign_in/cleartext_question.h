#pragma once

#include "services/sources/provider_config.h"

#include <QCoro/QCoroTask>

class QWidget;

// Asks once before a source is used that would send its address or sign-in over plain HTTP to
// another machine ("Use an unencrypted connection?", Cancel focused first). True at once,
// without a question, when the source uses no cleartext; otherwise true only for "Continue"
// (Back or a click outside answers false). UI thread only.
QCoro::Task<bool> confirmCleartextProvider(QWidget *context, ProviderConfig config);
