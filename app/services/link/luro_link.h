#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>

// A device of the home network as the link knows it: its link id and its name.
struct LinkPeer
{
    QString id;
    QString name;
};

// A device's answer to a command: ok, or the reason code of the refusal; with the answer's data.
struct LinkReply
{
    bool ok = false;
    QString why;
    QJsonObject data;
};

// The home-network link service: created by the state object and owned by it for the process;
// constructing it opens nothing. UI thread only.
class LuroLink
{
public:
    virtual ~LuroLink() = default;

    // The devices of the home network that answer now.
    virtual QCoro::Task<QList<LinkPeer>> discover() = 0;
    // Whether the device is in the peer list and has not dropped the pairing.
    virtual bool isPaired(const LinkPeer &peer) const = 0;
    // The paired devices.
    virtual QList<LinkPeer> peers() const = 0;
    // Sends a sealed command and answers the device's reply. Never throws: a device that is
    // offline, does not answer or has dropped the pairing gives a reply that is not ok.
    virtual QCoro::Task<LinkReply> send(LinkPeer peer, QJsonObject command) = 0;
};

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
