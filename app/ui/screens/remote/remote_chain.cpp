/*
 * Runs each command as a coroutine that queues on a lane, sends in its turn and turns failures
 * into replies.
 */
#include "ui/screens/remote/remote_chain.h"

#include "services/async_lane.h"
#include "services/link/luro_link.h"

struct RemoteChain::Core
{
    LuroLink &link;
    LinkDevice device;
    AsyncLane lane;
    bool closed = false;
    int pending = 0;
};

RemoteChain::RemoteChain(LuroLink &link, LinkDevice device)
    : m_core(std::make_shared<Core>(Core{link, std::move(device), {}, false, 0}))
{
}

RemoteChain::~RemoteChain()
{
    close();
}

QCoro::Task<LinkReply> RemoteChain::request(QJsonObject command)
{
    // From the first wait on, only this copy is used, as the chain itself may be gone.
    const std::shared_ptr<Core> core = m_core;
    ++core->pending;
    auto entering = core->lane.enter();
    AsyncLane::Turn turn = co_await entering;
    // Tested after the wait, so a close() made meanwhile still stops this command.
    if (core->closed) {
        --core->pending;
        co_return LinkReply::refused(QStringLiteral("offline"));
    }
    LinkReply reply;
    try {
        auto sending = core->link.send(core->device, std::move(command), true);
        reply = co_await std::move(sending);
    } catch (...) {
        // A throw must not skip the count below.
        reply = LinkReply::refused(QStringLiteral("offline"));
    }
    --core->pending;
    co_return reply;
}

void RemoteChain::close()
{
    m_core->closed = true;
}

bool RemoteChain::closed() const
{
    return m_core->closed;
}

int RemoteChain::pending() const
{
    return m_core->pending;
}
