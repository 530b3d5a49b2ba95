/*
 * Keeps a parent phone's picture of its paired devices current in passes that discover, poll and
 * drop devices. Link changes, the timer loop in every() and setEnabled(true) all go through
 * refresh, where m_busy admits one pass at a time. Each poll stores a status and updates the open
 * request, and changed() is emitted once a pass is complete. Switching off clears the open
 * requests, empties and revokes the loaded routes and tells the known devices. Work resumed after
 * a wait tests its cancel token and m_disposed before going on.
 */
#include "services/link/link_family_remote.h"

#include "platform/detach.h"
#include "platform/timers.h"
#include "services/link/luro_link.h"

namespace {

const QString kParentRoutesEntry = QStringLiteral("family_parent_routes");

// A status that is not an object of the expected kinds ends the pass.
class StatusShapeError : public LuroError
{
public:
    StatusShapeError() : LuroError(QStringLiteral("Unexpected device status")) {}
};

// The "request" of the status's "parent" object; none when either is absent or null.
std::optional<QString> openRequestOf(const QJsonObject &status)
{
    const QJsonValue parent = status.value(QLatin1String("parent"));
    if (parent.isUndefined() || parent.isNull())
        return std::nullopt;
    if (!parent.isObject())
        throw StatusShapeError();
    const QJsonValue request = parent.toObject().value(QLatin1String("request"));
    if (request.isUndefined() || request.isNull())
        return std::nullopt;
    if (!request.isString())
        throw StatusShapeError();
    return request.toString();
}

} // namespace

LinkFamilyRemote::LinkFamilyRemote(LuroLink &link, SecureStore &store, Timers &timers, FamilyRelay relay,
                                   QObject *parent)
    : FamilyRemote(parent), m_link(link), m_timers(timers), m_relay(std::move(relay)), m_routes(store, kParentRoutesEntry)
{
    connect(&m_link, &LuroLink::changed, this, [this] {
        if (m_enabled)
            detach(refresh(), QStringLiteral("Paired-device status"));
    });
}

LinkFamilyRemote::~LinkFamilyRemote()
{
    dispose();
}

// Replaces by id, so the list holds one entry per device, with the address and port seen last.
void LinkFamilyRemote::putDevice(const LinkDevice &device)
{
    for (LinkDevice &known : m_devices) {
        if (known.id == device.id) {
            known = device;
            return;
        }
    }
    m_devices.append(device);
}

void LinkFamilyRemote::remember(const LinkDevice &device)
{
    if (m_link.isPaired(device.id))
        putDevice(device);
}

QCoro::Task<void> LinkFamilyRemote::refresh()
{
    // A call during a running pass returns at once and is not queued; a later trigger has to pick
    // up what that pass missed.
    if (m_busy || m_disposed)
        co_return;
    m_busy = true;
    const CancelToken life = m_life.token();
    try {
        auto passing = pass();
        co_await std::move(passing);
    } catch (const std::exception &) {
        // An unexpected answer ends the pass quietly.
    }
    // The token lives in the coroutine's own frame and can be asked before any member is touched;
    // once it is cancelled, m_busy is left alone.
    if (!life.cancelled())
        m_busy = false;
}

QCoro::Task<void> LinkFamilyRemote::pass()
{
    const CancelToken life = m_life.token();
    auto finding = m_link.discover();
    const QList<LinkDevice> found = co_await std::move(finding);
    life.throwIfCancelled();
    if (m_disposed)
        co_return;
    // Discovery only adds or updates. A paired device that did not answer stays in the list and is
    // polled at its last known address.
    for (const LinkDevice &device : found)
        if (m_link.isPaired(device.id))
            putDevice(device);
    // The loop needs a copy: drop() removes from m_devices, and remember() may append to it while
    // a poll is awaited.
    const QList<LinkDevice> snapshot = m_devices;
    for (const LinkDevice &device : snapshot) {
        if (m_disposed)
            co_return;
        // Asked again for each device, since a pairing can end while an earlier poll is awaited.
        if (m_link.isPaired(device.id)) {
            auto polling = poll(device);
            const bool going = co_await std::move(polling);
            life.throwIfCancelled();
            if (!going)
                co_return;
        } else {
            drop(device.id);
        }
    }
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<bool> LinkFamilyRemote::poll(LinkDevice device)
{
    const CancelToken life = m_life.token();
    auto sending = m_link.send(device, QJsonObject{{QStringLiteral("do"), QStringLiteral("remote-status")}}, true);
    const LinkReply reply = co_await std::move(sending);
    life.throwIfCancelled();
    if (m_disposed)
        co_return false;
    // An ok reply without data counts as offline too.
    const bool answered = reply.ok && !reply.data.isEmpty();
    const QJsonObject status = answered ? reply.data : QJsonObject{{QStringLiteral("offline"), true}};
    // Stored before the request is read, so a malformed "parent" ends the pass with this device's
    // new status already kept.
    m_statuses.insert(device.id, status);
    // Enrolling a route with the device is not part of this build: nothing to do for an answer.
    const std::optional<QString> request = openRequestOf(status);
    // An offline status has no "parent", so it also clears the device's open request. If the
    // device later answers with the same request while alerts are on, it is noted again.
    if (!request)
        m_openRequests.remove(device.id);
    else if (m_enabled && m_openRequests.value(device.id) != *request)
        m_openRequests.insert(device.id, *request);
    co_return true;
}

void LinkFamilyRemote::drop(const QString &id)
{
    // Routes are pruned only once read: an unread table is never written.
    if (m_routes.loaded()) {
        if (const std::optional<QJsonObject> record = m_routes.take(id)) {
            revoke(*record);
            detach(m_routes.save(), QStringLiteral("Parent routes"));
        }
    }
    m_openRequests.remove(id);
    m_devices.removeIf([&id](const LinkDevice &device) { return device.id == id; });
    m_statuses.remove(id);
}

// The relay expects the value under "secret", but here it is the record's "manage" value that goes
// there. A record lacking either text is skipped.
void LinkFamilyRemote::revoke(const QJsonObject &record)
{
    const QJsonValue route = record.value(QLatin1String("route"));
    const QJsonValue manage = record.value(QLatin1String("manage"));
    if (!route.isString() || !manage.isString())
        return;
    auto posting = m_relay.familyPost(QStringLiteral("revoke"), QJsonObject{{QStringLiteral("route"), route},
                                                                             {QStringLiteral("secret"), manage}});
    // The outcome is not needed: a failed revocation is not tried again.
    detach(std::move(posting), QStringLiteral("Parent route revocation"), [](const std::exception_ptr &) {});
}

QCoro::Task<bool> LinkFamilyRemote::setEnabled(bool on)
{
    const CancelToken life = m_life.token();
    // Set before the first wait, so polls and link changes that run in the meantime already follow
    // the new choice.
    m_enabled = on;
    // Each switch works with a fresh timer token. A loop from an earlier call holds the old one
    // and ends on its cancellation, so loops do not pile up.
    m_timer.restart();
    if (on) {
        detach(every(m_timer.token()), QStringLiteral("Paired-device status"));
        detach(refresh(), QStringLiteral("Paired-device status"));
    } else {
        m_openRequests.clear();
        auto loading = m_routes.load();
        const bool loaded = co_await std::move(loading);
        life.throwIfCancelled();
        // An unread table is left as stored: nothing of it is known to revoke.
        if (loaded) {
            // The records are moved out and the emptied table is saved before any revocation is
            // posted; the local list is then the only place the routes can be revoked from.
            const FamilyRouteTable::Records taken = m_routes.takeAll();
            auto saving = m_routes.save();
            co_await std::move(saving);
            life.throwIfCancelled();
            for (const auto &[id, record] : taken)
                revoke(record);
        }
        // The sends are detached, so an unreachable device does not hold up the others or the
        // result.
        for (const LinkDevice &device : std::as_const(m_devices)) {
            auto sending = m_link.send(device, QJsonObject{{QStringLiteral("do"), QStringLiteral("family-register")},
                                                           {QStringLiteral("off"), true}},
                                       true);
            detach(std::move(sending), QStringLiteral("Parent alerts off"));
        }
    }
    if (!m_disposed)
        Q_EMIT changed();
    co_return true;
}

QCoro::Task<void> LinkFamilyRemote::every(CancelToken timer)
{
    for (;;) {
        // The loop sleeps first, which is why setEnabled starts the first pass itself. The refresh
        // is detached to keep the rhythm: if a pass takes 40 seconds, the tick at 30 finds m_busy
        // set and does nothing.
        auto waiting = m_timers.sleepUnless(kRefreshEvery, timer);
        co_await std::move(waiting);
        if (timer.cancelled())
            co_return;
        detach(refresh(), QStringLiteral("Paired-device status"));
    }
}

QCoro::Task<void> LinkFamilyRemote::restore()
{
    co_return;
}

QCoro::Task<void> LinkFamilyRemote::openNotification()
{
    co_return;
}

// Runs once, whether called directly or by the destructor. The flag is set first so that a pass in
// progress stops at its next check; then the link and the timer can start no new one, and
// listeners of changed() are cut off.
void LinkFamilyRemote::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    disconnect(&m_link, nullptr, this, nullptr);
    m_timer.cancel();
    disconnect(this, &FamilyRemote::changed, nullptr, nullptr);
}
