#pragma once

#include <QCoro/QCoroTask>

#include <memory>

class Clock;
class PreferencesStore;

// The signed list of reviewed children's videos: start() loads and verifies the stored list and,
// at most once every 12 hours, fetches, verifies and stores a new one. It never fails towards
// its caller. UI thread only.
class KidsCatalogue
{
public:
    // What start() works over: the settings' preferences store and the state's clock.
    struct Host
    {
        std::shared_ptr<PreferencesStore> preferences;
        const Clock *clock = nullptr; // none: the system clock
    };

    virtual ~KidsCatalogue() = default;
    virtual QCoro::Task<void> start(Host host) = 0;
};
