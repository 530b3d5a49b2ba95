// Pairing: both sides of the four requests that give two devices their shared token.
#include "services/link/luro_link.h"

#include "platform/background.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/seal/seal_crypto.h"
#include "platform/timers.h"
#include "services/link/link_pending.h"
#include "services/link/link_seal.h"

namespace {

const QString kPairBad = QStringLiteral("bad");
const QString kExpired = QStringLiteral("expired");
const QString kUnknown = QStringLiteral("unknown");
const QString kRefused = QStringLiteral("refused");

QString base64(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// The bytes of a base64 field; empty when absent. Text that is not base64 fails the request.
QByteArray bytesField(const QJsonObject &o, const QString &key)
{
    const QString text = o.value(key).toString();
    // A missing field and one that isn't a string both end here; callers reject the empty bytes by
    // their size or by a proof that doesn't match.
    if (text.isEmpty())
        return {};
    const std::optional<QByteArray> bytes = SealCrypto::strictBase64(text);
    if (!bytes)
        throw LuroError(QStringLiteral("A pairing value is not base64."));
    return *bytes;
}

// What a reveal computes: the digest of the sender's key and, when it matches the commitment,
// the shared secret and its code.
struct Revealed
{
    QByteArray digest;
    // Unset both when the digest differs and when the key agreement fails; answerPairReveal()
    // compares the digest again to tell the two apart.
    std::optional<QByteArray> secret;
    QString code;
};

// Replaces the peer of the same id in place, or adds it at the end.
void putPeer(QList<LinkPeer> &peers, const LinkPeer &peer)
{
    const auto same = std::find_if(peers.begin(), peers.end(), [&](const LinkPeer &p) { return p.id == peer.id; });
    if (same != peers.end())
        *same = peer;
    else
        peers << peer;
}

// Works on the request alone and never touches the link, so it may go on sleeping after the
// pairing has ended. The timers must outlive the sleep.
QCoro::Task<void> answerNoAt(std::shared_ptr<LinkPairRequest> request, Timers &timers, std::chrono::milliseconds wait)
{
    auto sleeping = timers.sleep(wait);
    co_await std::move(sleeping);
    request->answer(false);
}

} // namespace

// Asked again after a suspension, during which the pairing may have been cancelled, replaced or
// expired. A server bound anew has another m_serverRun, so work begun under the earlier one
// doesn't carry over.
bool LuroLink::stillCurrent(const std::shared_ptr<Pending> &pending, quint64 serverRun) const
{
    return m_pending == pending && m_server && m_serverRun == serverRun && clock().nowMs() <= pending->expiryMs;
}

// ---- Receiver -------------------------------------------------------------------------------

QCoro::Task<LuroLink::Answer> LuroLink::answerPairStart(QJsonObject o, QString address)
{
    const CancelToken alive = m_life.token();
    const QString phoneId = o.value(QStringLiteral("id")).toString();
    const QString phoneName = o.value(QStringLiteral("name")).toString();
    const QByteArray commit = bytesField(o, QStringLiteral("commit"));
    // The commitment is the SHA-256 digest of the sender's public key, hence exactly 32 bytes; an
    // absent one has size 0 and fails here.
    if (phoneId.isEmpty() || phoneId.size() > 64 || phoneName.size() > 60 || commit.size() != 32)
        co_return plainWhy(400, kPairBad);

    const qint64 t = clock().nowMs();
    int all = 0;
    for (auto times = m_pairStarts.begin(); times != m_pairStarts.end();) {
        // Starts older than 600 000 ms stop counting; one exactly that old still does. Addresses
        // left without starts are erased, so the map doesn't grow with callers long gone.
        times->removeIf([t](qint64 at) { return t - at > kStartMemoryMs; });
        if (times->isEmpty()) {
            times = m_pairStarts.erase(times);
        } else {
            all += int(times->size());
            ++times;
        }
    }
    // value() is used since operator[] would add an empty entry for an address that may yet be
    // refused.
    const int fromAddress = int(m_pairStarts.value(address).size());
    const std::shared_ptr<Pending> seen = m_pending;
    bool busy = false;
    // A pairing in progress shuts out other addresses until it expires, but its own address may
    // start over. The start lock does the same while a key pair is being made and m_pending isn't
    // set yet.
    if (seen && t < seen->expiryMs && seen->address != address)
        busy = true;
    else if (m_startLock && m_startLock->address != address && m_startLock->endMs > t)
        busy = true;
    // A refused start isn't recorded, so it doesn't lengthen the wait: after five recorded starts
    // the sixth gets 429 until the oldest has aged out.
    if (fromAddress >= kStartsPerAddress || all >= kStartsInAll || busy)
        co_return plainWhy(429, QStringLiteral("busy"));
    m_pairStarts[address].append(t);
    if (!m_server)
        co_return plainWhy(409, kExpired);

    // A later start from the same address raises m_pairGen, which makes this one stale when it
    // resumes.
    const quint64 generation = ++m_pairGen;
    const quint64 serverRun = m_serverRun;
    m_startLock = StartLock{address, t + kStartLockMs};
    // Releases the start lock on every way out, exceptions included. The generation keeps an older
    // start from releasing a newer one's lock, and the QPointer covers a link destroyed during the
    // suspension.
    struct ClearLock
    {
        QPointer<LuroLink> link;
        quint64 generation;
        ~ClearLock()
        {
            if (link && link->m_pairGen == generation)
                link->m_startLock.reset();
        }
    } clearLock{this, generation};

    auto making = runInBackground([] { return SealCrypto::x25519Generate(); });
    const std::optional<SealCrypto::X25519Keys> keys = co_await std::move(making);
    alive.throwIfCancelled();
    if (!keys)
        throw LuroError(QStringLiteral("No key pair could be made."));
    // Everything checked before the key pair was made may have changed meanwhile, so the result is
    // used only if this is still the latest start, on the same server run, with the same earlier
    // pairing in place.
    if (m_pairGen != generation || !m_server || m_serverRun != serverRun || m_pending != seen
        || clock().nowMs() > t + kStartLockMs)
        co_return plainWhy(409, kExpired);
    // A finish request still waiting on the replaced pairing is released now instead of at its
    // expiry.
    if (seen && seen->request)
        seen->request->answer(false);
    auto pending = std::make_shared<Pending>();
    pending->phoneId = phoneId;
    pending->phoneName = phoneName.isEmpty() ? QStringLiteral("A phone") : phoneName;
    pending->address = address;
    pending->commit = commit;
    pending->keys = *keys;
    // Counted from the arrival of the request, not from the end of key making: a start at t = 5
    // 000 must be revealed by 15 000.
    pending->expiryMs = t + kStartLockMs;
    m_pending = pending;
    co_return plain(200, QJsonObject{{QStringLiteral("ok"), true},
                                     {QStringLiteral("id"), m_id},
                                     {QStringLiteral("name"), m_name},
                                     {QStringLiteral("pub"), base64(keys->publicKey)},
                                     {QStringLiteral("cancel"), true}});
}

// Checks the sender's key against the commitment from the start request, derives the shared secret
// and shows its code to the person. The commitment binds the sender to its key before it sees the
// receiver's, so it can't pick a key to steer the code.
QCoro::Task<LuroLink::Answer> LuroLink::answerPairReveal(QJsonObject o, QString address)
{
    const CancelToken alive = m_life.token();
    const std::shared_ptr<Pending> pending = m_pending;
    // A pairing takes one reveal: busy refuses a second while the first computes, and a stored
    // secret refuses it afterwards.
    if (!pending || pending->address != address || pending->phoneId != o.value(QStringLiteral("id")).toString()
        || clock().nowMs() > pending->expiryMs || !pending->secret.isEmpty() || pending->busy)
        co_return plainWhy(409, kExpired);
    const QString pubText = o.value(QStringLiteral("pub")).toString();
    // A missing key becomes empty bytes, so it fails the size check like any key of the wrong
    // length.
    const std::optional<QByteArray> pub = pubText.isEmpty() ? std::optional<QByteArray>(QByteArray())
                                                            : SealCrypto::strictBase64(pubText);
    if (!pub || pub->size() != SealCrypto::kKeyBytes) {
        // A malformed key ends the pairing; the sender has to begin again with a new start.
        m_pending.reset();
        co_return plainWhy(400, kPairBad);
    }
    pending->busy = true;
    // Lets the sender try again when the computation throws. Once the secret is stored busy stays
    // set, and a pairing that has been replaced is left alone.
    struct ClearBusy
    {
        QPointer<LuroLink> link;
        std::shared_ptr<Pending> pending;
        ~ClearBusy()
        {
            if (link && link->m_pending == pending && pending->secret.isEmpty())
                pending->busy = false;
        }
    } clearBusy{this, pending};
    const quint64 serverRun = m_serverRun;

    // The keys and the commitment are copied into the closure, so the background work never reads
    // the pending pairing, which belongs to the UI thread.
    auto computing = runInBackground([pub = *pub, commit = pending->commit, own = pending->keys.privateKey] {
        Revealed out;
        out.digest = SealCrypto::sha256(pub);
        if (SealCrypto::same(out.digest, commit)) {
            out.secret = SealCrypto::x25519Shared(own, pub);
            if (out.secret)
                out.code = LinkSeal::codeFor(*out.secret);
        }
        return out;
    });
    const Revealed revealed = co_await std::move(computing);
    alive.throwIfCancelled();
    if (!stillCurrent(pending, serverRun))
        co_return plainWhy(409, kExpired);
    if (!SealCrypto::same(revealed.digest, pending->commit)) {
        m_pending.reset();
        co_return plainWhy(400, kPairBad);
    }
    if (!revealed.secret || revealed.code.isEmpty())
        throw LuroError(QStringLiteral("The key agreement failed."));
    // From here on finish and cancel are accepted, as both need the secret for their proofs.
    pending->secret = *revealed.secret;
    // The short start limit gives way to the time a person needs: a reveal completed at 8 000
    // moves the expiry from, say, 15 000 to 128 000.
    pending->expiryMs = clock().nowMs() + kApprovalMs;
    pending->request = std::make_shared<LinkPairRequest>(pending->phoneName, revealed.code);
    // The reply doesn't wait for the person; the finish request does. Without a hook nobody is
    // asked and the expiry decides.
    if (onPairRequest)
        onPairRequest(pending->request);
    co_return plain(200, QJsonObject{{QStringLiteral("ok"), true}});
}

// Holds the sender's request open until the person decides, then stores the peer and proves to the
// sender that this side has the same secret.
QCoro::Task<LuroLink::Answer> LuroLink::answerPairFinish(QJsonObject o, QString address)
{
    const CancelToken alive = m_life.token();
    const std::shared_ptr<Pending> pending = m_pending;
    if (!pending || pending->secret.isEmpty() || !pending->request || pending->address != address
        || pending->phoneId != o.value(QStringLiteral("id")).toString())
        co_return plainWhy(409, kExpired);
    const QByteArray proof = bytesField(o, QStringLiteral("proof"));
    // An absent proof is empty and fails as well. The pairing stays pending after a mismatch.
    if (!SealCrypto::same(proof, LinkSeal::senderProof(pending->secret)))
        co_return plainWhy(403, kPairBad);

    // Nobody answering by the expiry counts as "no".
    const std::shared_ptr<LinkPairRequest> request = pending->request;
    // With the expiry at 128 000 and the clock at 28 000, the timer answers "no" after 100 000 ms;
    // a pairing already past its expiry is answered at once.
    const qint64 left = pending->expiryMs - clock().nowMs();
    if (left <= 0)
        request->answer(false);
    else if (!request->answered())
        detach(answerNoAt(request, timers(), std::chrono::milliseconds(left)), QStringLiteral("Pairing expiry"));
    auto deciding = request->result().wait();
    const bool yes = co_await deciding;
    alive.throwIfCancelled();
    // A cancel or a new start may have taken the pairing away during the wait, and then even a
    // "yes" must store nothing.
    if (m_pending != pending)
        co_return plainWhy(409, kExpired);
    if (!yes) {
        m_pending.reset();
        co_return plainWhy(403, kRefused);
    }

    // A stored list not read yet (a locked keyring at the start) is read now, for the prior peer.
    auto reading = ensurePeersRead();
    co_await std::move(reading);
    alive.throwIfCancelled();
    if (m_pending != pending)
        co_return plainWhy(409, kExpired);
    bool reuse = false;
    // The pointer stays valid because nothing suspends between here and the last use of
    // prior->token; a co_await added in between would break that.
    const LinkPeer *prior = findPeer(pending->phoneId);
    const QJsonValue priorText = o.value(QStringLiteral("priorProof"));
    if (prior && priorText.isString()) {
        // A malformed prior proof isn't an error here, unlike the other fields: it just means that
        // a new token is made.
        const std::optional<QByteArray> given = SealCrypto::strictBase64(priorText.toString());
        // The old token is kept only when the sender proves, together with the new secret, that it
        // still holds it. Otherwise, as after one side lost its list, both derive a new token from
        // the secret.
        reuse = given && SealCrypto::same(*given, LinkSeal::priorProof(prior->token, pending->secret));
    }
    const LinkPeer peer{pending->phoneId, pending->phoneName,
                        reuse ? prior->token : LinkSeal::tokenFor(pending->secret)};
    // The proof takes the reuse flag, so the sender's check fails if the two sides differ on which
    // token to keep.
    const QByteArray receiverProof = LinkSeal::receiverProof(pending->secret, reuse);
    if (m_pending != pending)
        co_return plainWhy(409, kExpired);
    // Cleared before the write suspends, so that a second finish or a cancel can't act on a
    // pairing already being stored. If the write fails, the pairing has to be started again.
    m_pending.reset();
    auto storing = changePeers([peer](QList<LinkPeer> &peers) { putPeer(peers, peer); });
    co_await std::move(storing);
    alive.throwIfCancelled();
    Q_EMIT changed();
    QJsonObject answer{{QStringLiteral("ok"), true}, {QStringLiteral("proof"), base64(receiverProof)}};
    if (reuse)
        answer.insert(QStringLiteral("reuse"), true);
    co_return plain(200, answer);
}

// Lets the sender withdraw after the reveal; before it there is no secret to prove the request
// with, and the answer is "unknown".
LuroLink::Answer LuroLink::answerPairCancel(const QJsonObject &o, const QString &address)
{
    const std::shared_ptr<Pending> pending = m_pending;
    const QString phoneId = o.value(QStringLiteral("id")).toString();
    if (!pending || pending->secret.isEmpty() || pending->address != address || pending->phoneId != phoneId
        || clock().nowMs() > pending->expiryMs || !m_server)
        return plainWhy(409, kUnknown);
    // Both proofs take the sender's id first and the receiver's second; cancelPairing() must pass
    // them in the same order or nothing matches.
    const QByteArray expected = LinkSeal::cancelProof(pending->secret, phoneId, m_id);
    const QByteArray confirmed = LinkSeal::cancelledProof(pending->secret, phoneId, m_id);
    if (!SealCrypto::same(bytesField(o, QStringLiteral("proof")), expected))
        return plainWhy(403, kPairBad);
    // Cleared before the answer, so a finish request woken by it finds another m_pending and
    // reports "expired" rather than "refused".
    m_pending.reset();
    if (pending->request)
        pending->request->answer(false);
    return plain(200, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("proof"), base64(confirmed)}});
}

// ---- Sender ---------------------------------------------------------------------------------

QCoro::Task<std::optional<LinkPairing>> LuroLink::pairStart(LinkDevice device)
{
    const CancelToken alive = m_life.token();
    try {
        auto making = runInBackground([] { return SealCrypto::x25519Generate(); });
        const std::optional<SealCrypto::X25519Keys> keys = co_await std::move(making);
        alive.throwIfCancelled();
        if (!keys)
            co_return std::nullopt;
        // Only the digest goes out now; the key itself follows in the reveal, once the receiver
        // has sent its own.
        const QByteArray commit = SealCrypto::sha256(keys->publicKey);
        auto starting = post(device, QStringLiteral("/v2/pair/start"),
                             QJsonObject{{QStringLiteral("id"), m_id},
                                         {QStringLiteral("name"), m_name},
                                         {QStringLiteral("commit"), base64(commit)}});
        const QJsonObject started = co_await std::move(starting);
        alive.throwIfCancelled();
        // Only a JSON true passes; a missing member, 1 or "true" counts as a refusal.
        if (started.value(QStringLiteral("ok")) != QJsonValue(true))
            co_return std::nullopt;
        const std::optional<QByteArray> theirs = SealCrypto::strictBase64(started.value(QStringLiteral("pub")).toString());
        if (!theirs || theirs->size() != SealCrypto::kKeyBytes)
            co_return std::nullopt;
        auto revealing = post(device, QStringLiteral("/v2/pair/reveal"),
                              QJsonObject{{QStringLiteral("id"), m_id}, {QStringLiteral("pub"), base64(keys->publicKey)}});
        const QJsonObject revealed = co_await std::move(revealing);
        alive.throwIfCancelled();
        if (revealed.value(QStringLiteral("ok")) != QJsonValue(true))
            co_return std::nullopt;
        // The receiver derives the same secret from its private key and this side's public key, so
        // both devices show the same code for the person to compare.
        const std::optional<QByteArray> secret = SealCrypto::x25519Shared(keys->privateKey, *theirs);
        if (!secret)
            co_return std::nullopt;
        // A receiver that doesn't announce "cancel" gives false here, and cancelPairing() then
        // sends it nothing.
        co_return LinkPairing{device, LinkSeal::codeFor(*secret), *secret,
                              started.value(QStringLiteral("cancel")) == QJsonValue(true)};
    } catch (const CancelledError &) {
        // Cancellation means the link is going away, so it must reach the caller and not pass for
        // an ordinary failed pairing.
        throw;
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<LinkReply> LuroLink::pairFinish(LinkPairing pairing)
{
    const CancelToken alive = m_life.token();
    try {
        const LinkPeer *known = findPeer(pairing.device.id);
        // A copy, since the pointer from findPeer() could dangle during the long wait for the
        // answer.
        const std::optional<LinkPeer> prior = known ? std::optional<LinkPeer>(*known) : std::nullopt;
        QJsonObject finish{{QStringLiteral("id"), m_id},
                           {QStringLiteral("proof"), base64(LinkSeal::senderProof(pairing.secret))}};
        if (prior)
            finish.insert(QStringLiteral("priorProof"), base64(LinkSeal::priorProof(prior->token, pairing.secret)));
        // The 130 000 ms time-out exceeds the receiver's 120 000 ms for the person, so a "no" by
        // expiry can still arrive as an answer.
        auto finishing = post(pairing.device, QStringLiteral("/v2/pair/finish"), finish, kFinishTimeout);
        const QJsonObject answer = co_await std::move(finishing);
        alive.throwIfCancelled();
        if (answer.value(QStringLiteral("ok")) != QJsonValue(true)) {
            const QJsonValue why = answer.value(QStringLiteral("why"));
            // An answer without a reason counts as refused; a reason that isn't a string becomes
            // empty text.
            co_return LinkReply::refused(why.isUndefined() ? kRefused : why.toString());
        }
        const bool reuse = answer.value(QStringLiteral("reuse")) == QJsonValue(true);
        const std::optional<QByteArray> proof = SealCrypto::strictBase64(answer.value(QStringLiteral("proof")).toString());
        // An "ok" alone stores nothing: the receiver must prove the secret with the same reuse
        // flag. Reuse without a known prior peer is refused, as there would be no token to keep.
        if (!proof || !SealCrypto::same(*proof, LinkSeal::receiverProof(pairing.secret, reuse)) || (reuse && !prior))
            co_return LinkReply::refused(kRefused);
        const LinkPeer peer{pairing.device.id, pairing.device.name,
                            reuse ? prior->token : LinkSeal::tokenFor(pairing.secret)};
        auto storing = changePeers([peer](QList<LinkPeer> &peers) { putPeer(peers, peer); });
        co_await std::move(storing);
        alive.throwIfCancelled();
        // Removed directly rather than through setForgotten(), so that the pairing is announced by
        // a single changed().
        m_forgottenBy.remove(peer.id);
        Q_EMIT changed();
        co_return LinkReply{.ok = true, .why = {}, .data = {}};
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        // Any other exception ends here too, including one from storing the peer.
        co_return LinkReply::refused(QStringLiteral("offline"));
    }
}

QCoro::Task<LinkReply> LuroLink::cancelPairing(LinkPairing pairing)
{
    if (!pairing.canCancel)
        co_return LinkReply::refused(QStringLiteral("unsupported"));
    const CancelToken alive = m_life.token();
    try {
        auto cancelling = post(pairing.device, QStringLiteral("/v2/pair/cancel"),
                               QJsonObject{{QStringLiteral("id"), m_id},
                                           {QStringLiteral("proof"),
                                            base64(LinkSeal::cancelProof(pairing.secret, m_id, pairing.device.id))}});
        const QJsonObject answer = co_await std::move(cancelling);
        alive.throwIfCancelled();
        const std::optional<QByteArray> proof = SealCrypto::strictBase64(answer.value(QStringLiteral("proof")).toString());
        // Success needs the receiver's own proof, which differs from the one sent, so echoing the
        // request back isn't enough.
        if (answer.value(QStringLiteral("ok")) != QJsonValue(true) || !proof
            || !SealCrypto::same(*proof, LinkSeal::cancelledProof(pairing.secret, m_id, pairing.device.id)))
            co_return LinkReply::refused(kUnknown);
        co_return LinkReply{.ok = true, .why = {}, .data = {}};
    } catch (const CancelledError &) {
        throw;
    } catch (...) {
        // A failed request gives the same answer as an unproven one: the receiver may or may not
        // have dropped the pairing.
        co_return LinkReply::refused(kUnknown);
    }
}
