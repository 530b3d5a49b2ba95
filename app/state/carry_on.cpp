/*
 * Exchanges resume points with paired devices: answer() serves the commands that come in, while
 * pull() and push() send commands out. Each of them first captures a CarryContext, and the
 * outgoing runs compare it with a fresh capture around their waits, so that a change of profile,
 * source or library ends the run instead of mixing two histories. Received points reach the
 * library through merge(), which checks each one and settles conflicts with the local point. Pulls
 * share two pieces of state: the runs under way by context key, and a short list of recent
 * accepted pulls that makes a context rest.
 */
#include "state/carry_on.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/settings/settings_store.h"
#include "services/sources/demo_provider.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "state/viewers.h"

#include <QCryptographicHash>
#include <QJsonValue>

#include <algorithm>

namespace {

const QString kAsk = QStringLiteral("resume?");
const QString kGive = QStringLiteral("resume");

// Tested on the way out, in entriesFor() and push(), and again on the way in, in merge(), so a
// catch-up point sent by another device is not stored either.
bool isCatchup(const QString &key)
{
    return key.startsWith(QLatin1String("cu:"));
}

bool demoIsMain(AppState &state)
{
    return dynamic_cast<const DemoProvider *>(state.sources().provider().get()) != nullptr;
}

LinkReply refusal(const QString &why)
{
    return LinkReply{.ok = false, .why = why, .data = {}};
}

} // namespace

// ---- The context -------------------------------------------------------------------------------

std::optional<CarryContext> CarryContext::capture(AppState &state)
{
    // The settings must be ready before on() reads the playback settings below.
    if (!state.settings().ready() || !state.viewers().profileChosen())
        return std::nullopt;
    if (!CarryOn::on(state))
        return std::nullopt;
    const std::optional<Profile> profile = state.currentProfile();
    if (!profile)
        return std::nullopt;
    LibraryStore &library = state.library();
    // While profiles are being switched the library can still hold the stores of the former one.
    // Without the suffix test, points of one profile would be sent or saved under another.
    if (!library.ready() || library.suffix() != profile->storeSuffix())
        return std::nullopt;
    CarryContext context{.profileId = profile->id(),
                         .profileName = profile->name().trimmed().toLower(),
                         .sourceId = CarryOn::sourceOf(state),
                         .library = &library};
    // A command without "p" or "a" reads as an empty string and would match an empty name or
    // source, so neither may be empty in a context.
    if (context.profileName.isEmpty() || context.sourceId.isEmpty())
        return std::nullopt;
    return context;
}

QString CarryContext::key() const
{
    // Names the context in m_pulling and m_lastPull, for example "7|living room|" followed by the
    // digest.
    return profileId + u'|' + profileName + u'|' + sourceId;
}

bool CarryContext::changedTo(const std::optional<CarryContext> &now) const
{
    // The library pointer is compared as well because the key does not contain it: the same
    // profile and source with another store object counts as a change, and the old pointer is not
    // used further.
    return !now || now->key() != key() || now->library != library;
}

// ---- What is sent and kept ---------------------------------------------------------------------

CarryOn::CarryOn(AppState &state) : QObject(&state), m_state(state) {}

CarryOn &CarryOn::of(AppState &state)
{
    // The constructor makes the state the parent, so the object made below is found here on the
    // next call and is deleted with the state.
    if (auto *made = state.findChild<CarryOn *>(QString(), Qt::FindDirectChildrenOnly))
        return *made;
    return *new CarryOn(state);
}

bool CarryOn::on(AppState &state)
{
    return state.settings().playback().carryOn() && !state.kidsMode() && !demoIsMain(state);
}

QString CarryOn::profileOf(AppState &state)
{
    const std::optional<Profile> profile = state.currentProfile();
    return profile ? profile->name().trimmed().toLower() : QString();
}

QString CarryOn::sourceOf(AppState &state)
{
    const std::shared_ptr<CatalogProvider> vod = state.sources().vod();
    if (!vod || state.catalogues().nothingAddedYet())
        return {};
    // Both devices must build this text alike. A change to the prefix changes the digest, and
    // devices with the other prefix would then answer "source".
    const QByteArray text = QStringLiteral("luro-vod-v1|").toUtf8() + vod->cacheId().toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

QJsonObject CarryOn::wireEntry(const ResumeEntry &entry)
{
    QJsonObject wire = entry.toJson(std::nullopt);
    // Removed here for sending and once more in merge(), so a stream address from another device
    // does not enter the library.
    wire.remove(QStringLiteral("url"));
    wire.insert(QStringLiteral("k"), entry.key);
    return wire;
}

QJsonArray CarryOn::entriesFor(const LibraryStore &library)
{
    QJsonArray out;
    for (const ResumeEntry &entry : library.continueWatching()) {
        // Skipped points do not use up a place: with 3 catch-up points among the first 13, the
        // other 10 are still offered.
        if (isCatchup(entry.key))
            continue;
        out.append(wireEntry(entry));
        if (out.size() == kOffered)
            break;
    }
    return out;
}

int CarryOn::merge(LibraryStore &library, const QJsonArray &received, const std::function<bool(const QString &)> &known)
{
    int merged = 0;
    // The limit counts received elements, not stored ones: of 12 elements whose first 2 are
    // malformed, at most 8 are stored.
    for (qsizetype i = 0; i < std::min<qsizetype>(received.size(), kOffered); ++i) {
        if (!received.at(i).isObject())
            continue;
        QJsonObject wire = received.at(i).toObject();
        wire.remove(QStringLiteral("url"));
        const QString key = wire.value(QStringLiteral("k")).toString();
        if (key.isEmpty() || isCatchup(key))
            continue;
        const std::optional<ResumeEntry> entry = ResumeEntry::fromJson(key, wire);
        // The position may equal the duration but not pass it; a duration of 0 and negative times
        // are refused.
        if (!entry || entry->durationMs < 1 || entry->positionMs < 0 || entry->positionMs > entry->durationMs
            || entry->updatedMs < 0)
            continue;
        if (!known(entry->itemKey))
            continue;
        // The later update wins, and at equal times the greater position. A local point of time
        // 1000 at 60 s gives way to one of time 1000 at 61 s, but stays when the other is also at
        // 60 s.
        if (const std::optional<ResumeEntry> local = library.resume(key)) {
            if (local->updatedMs > entry->updatedMs
                || (local->updatedMs == entry->updatedMs && local->positionMs >= entry->positionMs))
                continue;
        }
        library.saveProgress(*entry);
        ++merged;
    }
    return merged;
}

bool CarryOn::knownItem(const QString &itemKey) const
{
    return m_state.catalogues().byKey(itemKey).has_value();
}

// ---- Answering ---------------------------------------------------------------------------------

LinkReply CarryOn::answer(const QJsonObject &command)
{
    // The reasons are tested from the general to the particular. on() would report Kids mode as
    // "off", so its parts are tested one by one here and Kids mode gets its own answer.
    if (!m_state.settings().ready() || !m_state.settings().playback().carryOn() || demoIsMain(m_state))
        return refusal(QStringLiteral("off"));
    if (m_state.kidsMode())
        return refusal(QStringLiteral("kids"));
    // A context that cannot be captured is also answered with "profile", even when it is the
    // source or the library that is not available.
    const std::optional<CarryContext> context = CarryContext::capture(m_state);
    if (!context || command.value(QStringLiteral("p")).toString() != context->profileName)
        return refusal(QStringLiteral("profile"));
    if (command.value(QStringLiteral("a")).toString() != context->sourceId)
        return refusal(QStringLiteral("source"));
    const QString what = command.value(QStringLiteral("do")).toString();
    if (what == kAsk) {
        return LinkReply{.ok = true,
                         .why = {},
                         .data = QJsonObject{{QStringLiteral("a"), context->sourceId},
                                             {QStringLiteral("e"), entriesFor(*context->library)}}};
    }
    if (what == kGive) {
        const QJsonValue entries = command.value(QStringLiteral("e"));
        if (!entries.isArray())
            return refusal(QStringLiteral("bad"));
        const QJsonArray all = entries.toArray();
        // A give command carries one point, so anything after the first element is ignored. An
        // empty list is accepted and stores nothing.
        const QJsonArray first = all.isEmpty() ? QJsonArray() : QJsonArray{all.first()};
        const int merged = merge(*context->library, first, [this](const QString &key) { return knownItem(key); });
        // On success the reason field carries the number stored, "0" or "1".
        return LinkReply{.ok = true, .why = QString::number(merged), .data = {}};
    }
    return refusal(QStringLiteral("bad"));
}

// ---- Pulling and pushing -----------------------------------------------------------------------

QJsonObject CarryOn::request(const CarryContext &context)
{
    return QJsonObject{{QStringLiteral("do"), kAsk},
                       {QStringLiteral("p"), context.profileName},
                       {QStringLiteral("a"), context.sourceId}};
}

QCoro::Task<QList<LinkDevice>> CarryOn::devices()
{
    auto finding = m_state.link().discover();
    QList<LinkDevice> found = co_await std::move(finding);
    // Devices are asked in the order of their names; those of equal name keep the order in which
    // they were discovered.
    std::stable_sort(found.begin(), found.end(), [](const LinkDevice &a, const LinkDevice &b) { return a.name < b.name; });
    co_return found;
}

void CarryOn::remember(const QString &key, qint64 startMs)
{
    // A known key is taken out and appended again, which keeps the list oldest first. Only a new
    // key can push out the oldest one, once 32 are held.
    const auto held = std::find_if(m_lastPull.begin(), m_lastPull.end(), [&](const auto &pull) { return pull.first == key; });
    if (held != m_lastPull.end())
        m_lastPull.erase(held);
    else if (m_lastPull.size() >= kRemembered)
        m_lastPull.removeFirst();
    m_lastPull.append({key, startMs});
}

QCoro::Task<int> CarryOn::pull()
{
    const std::optional<CarryContext> context = CarryContext::capture(m_state);
    if (!context || m_state.link().peers().isEmpty())
        co_return 0;
    const QString key = context->key();
    // A second caller waits for the run under way and receives its number or its failure.
    if (const auto running = m_pulling.constFind(key); running != m_pulling.cend()) {
        auto shared = running->wait();
        co_return co_await shared;
    }
    SharedOutcome<int> outcome;
    // Entered before the first wait, so a call made while the run is suspended finds it.
    m_pulling.insert(key, outcome);
    // This object is a child of the state and goes with it. After a wait the token is asked first,
    // and members are touched only when it is not cancelled.
    const CancelToken alive = m_state.life();
    int merged = 0;
    try {
        auto run = runPull(*context);
        merged = co_await std::move(run);
    } catch (...) {
        if (!alive.cancelled())
            m_pulling.remove(key);
        outcome.fail(std::current_exception());
        throw;
    }
    // Removed before the waiting callers are told, so one that pulls again at once does not join a
    // finished run.
    if (!alive.cancelled())
        m_pulling.remove(key);
    outcome.succeed(merged);
    co_return merged;
}

QCoro::Task<int> CarryOn::runPull(CarryContext context)
{
    const CancelToken alive = m_state.life();
    const QString key = context.key();
    // The rest counts from the start of the run: with an answer after 20 s, the next pull is
    // possible 160 s later.
    const qint64 startMs = m_state.clock().nowMs();
    const auto last = std::find_if(m_lastPull.cbegin(), m_lastPull.cend(), [&](const auto &pull) { return pull.first == key; });
    if (last != m_lastPull.cend() && startMs - last->second < kRestMs)
        co_return 0;
    // merge() drops points whose item is not in a catalogue, so both are loaded first. They run
    // detached, and a failure of one does not end the pull.
    detach(m_state.catalogues().ensureLoaded(MediaKind::movie), QStringLiteral("Film catalogue"));
    detach(m_state.catalogues().ensureLoaded(MediaKind::series), QStringLiteral("Series catalogue"));
    // Waits up to 60 times 500 ms, thus 30 s, until neither catalogue is loading and at least one
    // is loaded. If that does not happen, the pull goes on with the items known by then.
    for (int wait = 0; wait < kCatalogueWaits; ++wait) {
        if (context.changedTo(CarryContext::capture(m_state)))
            co_return 0;
        const LoadState films = m_state.catalogues().stateOf(MediaKind::movie);
        const LoadState series = m_state.catalogues().stateOf(MediaKind::series);
        if (films != LoadState::loading && series != LoadState::loading
            && (films == LoadState::loaded || series == LoadState::loaded))
            break;
        auto pause = m_state.timers().sleep(kCatalogueWait);
        co_await std::move(pause);
        if (alive.cancelled())
            co_return 0;
    }
    auto finding = devices();
    const QList<LinkDevice> found = co_await std::move(finding);
    if (alive.cancelled())
        co_return 0;
    int merged = 0;
    for (const LinkDevice &peer : found) {
        if (context.changedTo(CarryContext::capture(m_state)))
            co_return merged;
        // Discovery can return devices that are not paired; the question is put just before each
        // sending, since a pairing may end while earlier devices answer.
        if (!m_state.link().isPaired(peer.id))
            continue;
        auto sending = m_state.link().send(peer, request(context));
        const LinkReply reply = co_await std::move(sending);
        // The answer belongs to the context it was asked for. Merging it after a change would
        // write into the library of another profile.
        if (alive.cancelled() || context.changedTo(CarryContext::capture(m_state)))
            co_return merged;
        const QJsonValue entries = reply.data.value(QStringLiteral("e"));
        if (!reply.ok || !entries.isArray())
            continue;
        if (reply.data.value(QStringLiteral("a")).toString() != context.sourceId)
            continue;
        // Only an accepted answer starts the rest, even one with an empty list. When no device was
        // found or all refused, the next pull may ask at once.
        remember(key, startMs);
        merged += merge(*context.library, entries.toArray(), [this](const QString &item) { return knownItem(item); });
    }
    co_return merged;
}

QCoro::Task<void> CarryOn::push(ResumeEntry entry)
{
    const CancelToken alive = m_state.life();
    const std::optional<CarryContext> context = CarryContext::capture(m_state);
    if (!context || isCatchup(entry.key) || m_state.link().peers().isEmpty())
        co_return;
    const QJsonObject wire = wireEntry(entry);
    auto finding = devices();
    const QList<LinkDevice> found = co_await std::move(finding);
    if (alive.cancelled())
        co_return;
    for (const LinkDevice &peer : found) {
        if (context->changedTo(CarryContext::capture(m_state)))
            co_return;
        if (!m_state.link().isPaired(peer.id))
            continue;
        // The point is offered only after the device has answered the question for this profile
        // and source. The points in that answer are not used here.
        auto asking = m_state.link().send(peer, request(*context));
        const LinkReply reply = co_await std::move(asking);
        if (alive.cancelled() || context->changedTo(CarryContext::capture(m_state)))
            co_return;
        if (!reply.ok || reply.data.value(QStringLiteral("a")).toString() != context->sourceId)
            continue;
        QJsonObject give = request(*context);
        // Replaces the "do" of the request, so the profile and the source stay those that were
        // just accepted.
        give.insert(QStringLiteral("do"), kGive);
        give.insert(QStringLiteral("e"), QJsonArray{wire});
        auto giving = m_state.link().send(peer, give);
        co_await std::move(giving);
        // Only the life of the state matters here; the context is compared at the top of the next
        // turn.
        if (alive.cancelled())
            co_return;
    }
}
