#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The least view choice the Live TV page needs until the shared view picker exists: a dialog
// listing the Zodovad view, the TV Guide, Columns and the four simple looks, the one in force
// marked. A choice is saved ("liveCascade", "liveView") and the state notified; it answers the
// chosen id ("cascade", "guide", "columns", "big", "list", "cards", "showcase"), or none when
// dismissed. UI thread only.
QCoro::Task<std::optional<QString>> pickLiveView(QWidget *context);
