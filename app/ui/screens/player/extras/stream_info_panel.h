#pragma once

#include "services/playback/stream_info.h"

#include <QCoro/QCoroTask>

class QWidget;

// The "Stream info" dialog: the fact chips, then one line per row (translated label in a
// column, the value in bold, "—" when empty), scrolling when they do not fit; "Close" has the
// focus. UI thread only.
namespace StreamInfoPanel {

// Shows the dialog over the context's page and waits until it closes.
QCoro::Task<void> show(QWidget *context, StreamInfo info);

} // namespace StreamInfoPanel
