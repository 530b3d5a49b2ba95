#pragma once

#include "services/link/link_types.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>

#include <memory>

class LuroLink;

// The phone remote's commands to one device, strictly one at a time: each waits until the one
// queued before it has ended, whatever its outcome, and goes over the link's kept-alive
// connection. Once closed, commands still waiting end as "offline" without being sent. Its core
// outlives it, so a command in flight ends normally after the owner has gone. UI thread only.
class RemoteChain final
{
public:
    RemoteChain(LuroLink &link, LinkDevice device);
    ~RemoteChain();
    RemoteChain(const RemoteChain &) = delete;
    RemoteChain &operator=(const RemoteChain &) = delete;

    // Never fails: a refusal, a time-out or a closed chain is a reply with its reason.
    QCoro::Task<LinkReply> request(QJsonObject command);
    void close();
    bool closed() const;
    // Commands queued or in flight.
    int pending() const;

private:
    struct Core;
    std::shared_ptr<Core> m_core;
};
