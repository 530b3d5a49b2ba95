#pragma once

#include "services/player_budget.h"

#include <QCoro/QCoroTask>

// The device's traits and its fixed budget. detect() runs once at start-up; on the desktop
// there is nothing to detect and the TV flag stays off. UI thread only.
class Device
{
public:
    Device() = delete;

    static const PlayerBudget &budget();
    static bool isTv();
    static QCoro::Task<void> detect();
};
