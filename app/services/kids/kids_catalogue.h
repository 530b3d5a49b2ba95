#pragma once

#include <QCoro/QCoroTask>

// The signed list of reviewed children's videos: start() loads and verifies the stored list and,
// at most once every 12 hours, fetches, verifies and stores a new one. It never fails towards
// its caller. UI thread only.
class KidsCatalogue
{
public:
    virtual ~KidsCatalogue() = default;
    virtual QCoro::Task<void> start() = 0;
};
