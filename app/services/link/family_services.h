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

// The registry of the one open Kids-mode parent request. UI thread only.
class ParentRemoteRequests
{
public:
    using RequestHook = std::function<void(const QString &requestId)>;
    virtual ~ParentRemoteRequests() = default;
    // Receives the id of every request the registry opens.
    virtual void setRequestHook(RequestHook hook) = 0;
};
