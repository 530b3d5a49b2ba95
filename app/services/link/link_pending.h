#pragma once

#include "platform/seal/seal_crypto.h"
#include "services/link/luro_link.h"

// The pairing a receiver has in progress: who asked, what they committed to, the receiver's key
// pair, until when it holds, and once revealed the shared secret and the person's request.
struct LuroLink::Pending
{
    QString phoneId;
    QString phoneName;
    QString address;
    QByteArray commit;
    SealCrypto::X25519Keys keys;
    qint64 expiryMs = 0;
    QByteArray secret;
    std::shared_ptr<LinkPairRequest> request;
    bool busy = false;
};
