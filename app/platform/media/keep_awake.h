#pragma once

#include <memory>

// Keeps the display awake while at least one lock exists (the screen saver's inhibition on
// Linux, the thread execution state on Windows). A platform that refuses counts as absent.
// UI thread only.
class KeepAwakeLock
{
public:
    KeepAwakeLock();
    ~KeepAwakeLock();
    KeepAwakeLock(const KeepAwakeLock &) = delete;
    KeepAwakeLock &operator=(const KeepAwakeLock &) = delete;

    // How many locks are held in the process.
    static int held();
};
