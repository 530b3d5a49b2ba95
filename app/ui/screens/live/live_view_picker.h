#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// The choice of the Live TV layout: a dialog titled "Choose view" listing Zodovad, the four simple
// looks, Columns (only in the basic home layout on a screen wide enough for it) and the TV Guide,
// the one in force marked and focused. A choice is saved ("liveCascade", and "liveView" for every
// choice but Zodovad) and the state notified; it answers the chosen id ("cascade", "big", "list",
// "cards", "showcase", "columns", "guide"), or none when dismissed. UI thread only.
QCoro::Task<std::optional<QString>> pickLiveView(QWidget *context);
