#pragma once

#include <QString>

#include <functional>

// The parent-phone side of parent alerts, over the link. UI thread only.
class FamilyRemote
{
public:
    virtual ~FamilyRemote() = default;
};

// Parent-alert routes over the link. UI thread only.
class FamilyPush
{
public:
    virtual ~FamilyPush() = default;
    // Wakes every registered parent phone for the request.
    virtual void request(const QString &requestId) = 0;
};
