// What reaches the device link from the network: a sealed command envelope opened under a known
// key and its JSON read as the receiver reads it, the pairing and stored-peer fields, and the
// discovery datagrams of both sides. The first byte picks the parts; sealing the input and
// opening it again must give it back.
// Seeds: link/*
#include "fuzz_support.h"

#include "platform/json_read.h"
#include "platform/seal/seal_crypto.h"
#include "services/link/link_discovery.h"
#include "services/link/link_seal.h"
#include "services/link/link_types.h"
#include "services/link/link_wire.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>

// Feeds one input to the seal, the JSON readers and the discovery code in turn, and aborts when a
// result breaks a promise. The options byte decides two things: bit 0 adds a seal and unseal round
// trip, and bit 1 chooses a home or a public sender address. The other bytes serve unchanged as
// envelope, JSON text and datagram, so one input can reach several readers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Split input = Fuzz::takeOptions(data, size);
    const QByteArray bytes = input.rest.toByteArray();
    const QByteArray token(32, '\x5a');
    const QByteArray key = LinkSeal::wayKey(token, LinkSeal::Way::request, QStringLiteral("phone"), QStringLiteral("tv"));

    if (const std::optional<QByteArray> opened = LinkSeal::unseal(key, bytes, LinkSeal::commandLabel()))
        FUZZ_CHECK(opened->size() == bytes.size() - LinkSeal::kMinEnvelope);
    if (input.options & 1) {
        const QByteArray sealed = LinkSeal::seal(key, bytes, LinkSeal::commandLabel());
        FUZZ_CHECK(sealed.size() == bytes.size() + LinkSeal::kMinEnvelope);
        FUZZ_CHECK(LinkSeal::unseal(key, sealed, LinkSeal::commandLabel()) == bytes);
        // The label is bound to the envelope: the right key with another label, here the
        // envelope's own nonce, must not open it.
        FUZZ_CHECK(!LinkSeal::unseal(key, sealed, LinkSeal::nonceOf(sealed)));
    }

    if (const std::optional<QJsonObject> command = JsonRead::object(bytes)) {
        const qint64 ts = LinkWire::timestamp(*command);
        // A result of 0 passes unchecked; anything else must equal the whole number stored in ts.
        FUZZ_CHECK(ts == 0 || JsonRead::wholeNumber(command->value(QStringLiteral("ts"))) == ts);
        for (const QString &field : {QStringLiteral("commit"), QStringLiteral("pub"), QStringLiteral("proof")}) {
            // Encoding the decoded bytes again must give the very same text, so a second spelling
            // of the same bytes may not be accepted.
            if (const std::optional<QByteArray> decoded = SealCrypto::strictBase64(command->value(field).toString()))
                FUZZ_CHECK(QString::fromLatin1(decoded->toBase64()) == command->value(field).toString());
        }
        // The second read is dereferenced unchecked: whatever toJson writes for an accepted peer
        // must be readable again.
        if (const std::optional<LinkPeer> peer = LinkPeer::fromJson(*command))
            FUZZ_CHECK(LinkPeer::fromJson(peer->toJson())->token == peer->token);
    }
    const QJsonArray stored = QJsonDocument::fromJson(bytes).array();
    for (const QJsonValue &element : stored)
        LinkPeer::fromJson(element);

    const QHostAddress source(input.options & 2 ? QStringLiteral("192.168.1.20") : QStringLiteral("8.8.8.8"));
    if (const std::optional<QByteArray> answer = LinkDiscovery::answerTo(bytes, source, QStringLiteral("tv"), QStringLiteral("TV"), 47820)) {
        FUZZ_CHECK(bytes.size() <= LinkDiscovery::kMaxQueryBytes && (input.options & 2));
        const std::optional<LinkDevice> device = LinkDiscovery::deviceFrom(*answer, source, QStringLiteral("phone"));
        FUZZ_CHECK(device && device->id == QStringLiteral("tv") && device->port == 47820);
    }
    if (const std::optional<LinkDevice> device = LinkDiscovery::deviceFrom(bytes, source, QStringLiteral("phone")))
        FUZZ_CHECK(!device->id.isEmpty() && device->id != QStringLiteral("phone") && device->port > 0);
    return 0;
}
