/*
 * Answers the phone set-up's questions about the network by passing each one on, and holds no
 * state itself.
 */
#include "services/signin/system_setup_network.h"

#include "services/signin/local_setup_server.h"
#include "services/signin/phone_setup.h"

QString SystemSetupNetwork::relayBase() const
{
    return PhoneSetup::defaultRelayBase();
}

QCoro::Task<std::optional<QString>> SystemSetupNetwork::homeAddress()
{
    auto asking = LocalSetupServer::homeAddress();
    co_return co_await std::move(asking);
}
