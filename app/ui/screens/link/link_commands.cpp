/*
 * Carries out the commands a linked phone sends to this device and answers each with a reply. The
 * entry point play wraps run, which picks the handler by the command's name, and turns exceptions
 * into refusals. Favourites, library finds and handoffs meet in playItem, which closes open pages,
 * has pageFor build a playlist and opens the player. These steps suspend, so the playing paths
 * note the scope and mode at the start and compare them again after waiting. One lazily made
 * content library is shared by the handlers.
 */
#include "ui/screens/link/link_commands.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/json_read.h"
#include "platform/timers.h"
#include "services/kids/kids_content.h"
#include "services/kids/kids_shows.h"
#include "services/link/family_services.h"
#include "services/link/link_wire.h"
#include "services/link/parent_remote_requests.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/settings_store.h"
#include "services/sources/demo_provider.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "state/app_state.h"
#include "state/carry_on.h"
#include "state/catalogues.h"
#include "state/content_library.h"
#include "state/kids_mode.h"
#include "state/live_lists.h"
#include "state/playables.h"
#include "state/remote_favourites.h"
#include "state/remote_status.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/link/remote_hands.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/player/extras/player_tracks.h"

#include <QSet>

namespace {

using LinkWire::textOf;

const QString kNotReady = QStringLiteral("not_ready");
const QString kExpired = QStringLiteral("expired");
const QString kNotFound = QStringLiteral("not_found");
const QString kBad = QStringLiteral("bad");

LinkReply why(const QString &reason)
{
    return LinkReply::refused(reason);
}

LinkReply okReply(QJsonObject data = {})
{
    return LinkReply{.ok = true, .why = QString(), .data = std::move(data)};
}

// The commands that need a ready device with a chosen profile and an open household.
const QSet<QString> &gated()
{
    // The two lock commands are not listed, so a phone can withdraw its access whatever state the
    // device is in. "play" and "parent-handoff" are missing because playItem makes its own checks.
    static const QSet<QString> names{
        QStringLiteral("remote-status"),          QStringLiteral("remote-queue-select"),
        QStringLiteral("remote-library-search"),  QStringLiteral("remote-library-play"),
        QStringLiteral("remote-favourite"),       QStringLiteral("remote-content-unlock"),
        QStringLiteral("remote-content-search"),  QStringLiteral("remote-content-add"),
        QStringLiteral("remote-content-add-category"), QStringLiteral("remote-content-add-starter"),
        QStringLiteral("remote-content-hide-starter"), QStringLiteral("remote-content-show"),
        QStringLiteral("parent-unlock"),          QStringLiteral("parent-answer")};
    return names;
}

// Each of these names is also in gated(), so the library's handler is reached only on a ready
// device. A name added here needs adding there too.
const QSet<QString> &contentRequests()
{
    static const QSet<QString> names{
        QStringLiteral("remote-content-unlock"),       QStringLiteral("remote-content-search"),
        QStringLiteral("remote-content-add"),          QStringLiteral("remote-content-add-category"),
        QStringLiteral("remote-content-add-starter"),  QStringLiteral("remote-content-hide-starter"),
        QStringLiteral("remote-content-show")};
    return names;
}

// Characters, not UTF-16 units: a text of 200 emoji is 200 long.
qsizetype characters(const QString &text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A low surrogate that follows a high one is skipped: "a" plus one emoji is three units
        // and counts as 2. A stray half counts as one character.
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++count;
    }
    return count;
}

} // namespace

LinkCommands::LinkCommands(AppState &app, LinkCommandParts parts) : m_app(app), m_parts(std::move(parts))
{
    // Hands, PIN question and player get working defaults, so the code below calls them without a
    // test. The navigator gets none and has to be tested before use, which mounted() does.
    if (!m_parts.hands)
        m_parts.hands = std::make_shared<RecordingRemoteHands>();
    if (!m_parts.askPin)
        m_parts.askPin = [](QWidget *context, QString label) { return ::askPin(context, std::nullopt, std::move(label)); };
    if (!m_parts.openPlayer)
        m_parts.openPlayer = [](QWidget *context, PlayerPage page) {
            // The player's task is detached and not awaited, so the phone has its reply without
            // waiting for the playback to end.
            detach(Nav::openPlayer(context, std::move(page)), QStringLiteral("Received playback"));
        };
}

LinkCommands::~LinkCommands() = default;

// Made on first use and then kept, so unlocking, locking and authorising for a phone all go to the
// same library.
ContentLibrary &LinkCommands::contentAccess()
{
    if (!m_contentAccess)
        m_contentAccess = std::make_unique<ContentLibrary>(m_app);
    return *m_contentAccess;
}

// Empties the library's remembered content and forgets when the favourites were last warmed, so
// the next status request starts without an old time.
void LinkCommands::changed()
{
    contentAccess().clear();
    m_warmedAtMs.reset();
}

// ---- The state as the commands test it -----------------------------------------------------

bool LinkCommands::ready() const
{
    return m_app.phase() == AppPhase::ready && m_app.viewers().profileChosen() && !m_app.householdLocked();
}

// True when there is a navigator with at least one page. Code that calls m_parts.navigator() for a
// context relies on this having just been tested with no wait in between.
bool LinkCommands::mounted() const
{
    Navigator *navigator = m_parts.navigator ? m_parts.navigator() : nullptr;
    return navigator && navigator->depth() > 0;
}

bool LinkCommands::examples() const
{
    return dynamic_cast<const DemoProvider *>(m_app.sources().provider().get()) != nullptr;
}

QString LinkCommands::profileId() const
{
    const std::optional<Profile> profile = m_app.currentProfile();
    return profile ? profile->id() : QString();
}

QString LinkCommands::accountId() const
{
    return m_app.sources().activeAccountId().value_or(QString());
}

// Live channels are judged by the channel test and everything else by the rules of Kids mode.
bool LinkCommands::kidsAllowed(const MediaItem &item)
{
    if (item.kind() == MediaKind::live)
        return RemoteFavourites::isKidChannel(m_app, item);
    return m_app.kids().kidsAllows(item);
}

// Compares the present with what was noted before waiting. A handoff skips just the last test, the
// kids filter; a changed scope or mode, a locked group or a locked household stops it like any
// other command.
bool LinkCommands::stillAllowed(const Noted &noted, const MediaItem &item)
{
    const LiveLists &lists = m_app.liveLists();
    return m_app.catalogues().remoteContentScope() == noted.scope && m_app.kidsMode() == noted.kids
           && !m_app.householdLocked() && !lists.isLockedGroup(item.key()) && !lists.isLockedGroup(item.categoryId())
           && m_app.viewers().profileChosen() && m_app.phase() == AppPhase::ready
           && (noted.handoff || !noted.kids || kidsAllowed(item));
}

// ---- The handler ---------------------------------------------------------------------------

QCoro::Task<LinkReply> LinkCommands::play(LinkPeer peer, QJsonObject command)
{
    // The token is a local, so the catch block can ask it without touching a member of an object
    // that may be gone. The handlers below follow the same rule: after a wait, the token is tested
    // before any member is used.
    const CancelToken alive = m_life.token();
    try {
        auto running = run(std::move(peer), std::move(command));
        LinkReply reply = co_await std::move(running);
        co_return reply;
    } catch (...) {
        // A refusal, never a failure: the phone shows its sentence.
        co_return why(alive.cancelled() ? kNotReady : QStringLiteral("unavailable"));
    }
}

QCoro::Task<LinkReply> LinkCommands::run(LinkPeer peer, QJsonObject command)
{
    const QString what = textOf(command.value(QStringLiteral("do")));
    // Stands before the gate because registering needs an unlocked household but no chosen
    // profile; familyRegister tests that itself.
    if (what == QLatin1String("family-register")) {
        auto registering = familyRegister(std::move(peer), std::move(command));
        co_return co_await std::move(registering);
    }
    if (gated().contains(what) && !ready())
        co_return why(kNotReady);

    if (what == QLatin1String("remote-status"))
        co_return status(peer);
    if (what == QLatin1String("remote-queue-select"))
        co_return why(kExpired);
    if (what == QLatin1String("remote-library-search")) {
        auto searching = contentAccess().searchAvailable(std::move(command));
        co_return co_await std::move(searching);
    }
    if (contentRequests().contains(what)) {
        auto handling = contentAccess().handle(peer.id, std::move(command));
        co_return co_await std::move(handling);
    }
    if (what == QLatin1String("remote-content-lock")) {
        contentAccess().lock(peer.id);
        co_return okReply();
    }
    if (what == QLatin1String("parent-lock")) {
        // Giving up parent access ends both the content access and the phone's hold on parent
        // requests, whereas "remote-content-lock" above ends the first alone.
        contentAccess().lock(peer.id);
        m_app.parentRequests().lock(peer.id);
        co_return okReply();
    }
    if (what == QLatin1String("parent-unlock") || what == QLatin1String("parent-answer")) {
        // The name was copied out of the command at the top, so it can still be compared here
        // although the command is moved in the same call.
        auto answering = parent(std::move(peer), std::move(command), what == QLatin1String("parent-unlock"));
        co_return co_await std::move(answering);
    }
    if (what == QLatin1String("key")) {
        auto pressing = key(textOf(command.value(QStringLiteral("k"))));
        co_return co_await std::move(pressing);
    }
    if (what == QLatin1String("text"))
        co_return text(command);
    if (what == QLatin1String("resume?") || what == QLatin1String("resume"))
        co_return CarryOn::of(m_app).answer(command);
    if (what == QLatin1String("play") || what == QLatin1String("parent-handoff")) {
        auto playing = playItem(std::move(peer), std::move(command), what == QLatin1String("parent-handoff"));
        co_return co_await std::move(playing);
    }
    if (what == QLatin1String("remote-favourite") || what == QLatin1String("remote-library-play")) {
        auto playing = playFavourite(std::move(peer), std::move(command), what == QLatin1String("remote-library-play"));
        co_return co_await std::move(playing);
    }
    co_return why(kBad);
}

QCoro::Task<LinkReply> LinkCommands::familyRegister(LinkPeer peer, QJsonObject command)
{
    if (m_app.householdLocked())
        co_return why(kNotReady);
    try {
        auto registering = m_app.familyPush().registerRoute(peer.id, std::move(command));
        const bool done = co_await std::move(registering);
        // A registration that was turned down gives a reply that is not ok and has an empty
        // reason; only an exception is reported as "unavailable".
        co_return LinkReply{.ok = done, .why = QString(), .data = {}};
    } catch (...) {
        co_return why(QStringLiteral("unavailable"));
    }
}

QCoro::Task<LinkReply> LinkCommands::key(QString name)
{
    // Every other key is pressed at once through the hands, which refuse names they do not know.
    // Subtitles depend on an active player and may take time, hence the separate path.
    if (name != QLatin1String("subtitles"))
        co_return m_parts.hands->pressKey(name) ? okReply() : why(kBad);
    const PlayerTracks::Toggle toggle = PlayerTracks::activeSubtitleToggle();
    if (!toggle)
        co_return why(QStringLiteral("no_player"));
    auto toggling = toggle();
    // Three outcomes: no value counts as no player, false as a player without subtitles to switch,
    // and true as done.
    const std::optional<bool> switched = co_await std::move(toggling);
    if (!switched)
        co_return why(QStringLiteral("no_player"));
    co_return *switched ? okReply() : why(QStringLiteral("no_subtitles"));
}

LinkReply LinkCommands::text(const QJsonObject &command)
{
    const QString typed = textOf(command.value(QStringLiteral("t")));
    // The limit is inclusive: a text of exactly kMaxText characters is still typed, and a longer
    // one is refused whole, not cut.
    if (characters(typed) > kMaxText)
        return why(kBad);
    // Only a JSON true submits; a missing field, the number 1 or the string "true" types the text
    // without submitting.
    const bool submit = command.value(QStringLiteral("submit")) == QJsonValue(true);
    return m_parts.hands->type(typed, submit) ? okReply() : why(QStringLiteral("no_box"));
}

LinkReply LinkCommands::status(const LinkPeer &peer)
{
    RemoteFavourites::warm(m_app, m_warmedAtMs);
    return okReply(RemoteStatus::build(m_app, peer.id));
}

QCoro::Task<LinkReply> LinkCommands::parent(LinkPeer peer, QJsonObject command, bool unlock)
{
    // Parent requests belong to Kids mode, so one that arrives after the mode has ended is
    // expired.
    if (!m_app.kidsMode())
        co_return why(kExpired);
    const QString request = textOf(command.value(QStringLiteral("request")));
    QString result;
    if (unlock) {
        auto unlocking = m_app.parentRequests().unlock(peer.id, request, textOf(command.value(QStringLiteral("pin"))));
        result = co_await std::move(unlocking);
    } else {
        // Anything but a JSON true, a missing field included, is passed on as a no.
        result = m_app.parentRequests().answer(peer.id, request, command.value(QStringLiteral("allow")) == QJsonValue(true));
    }
    // The result word doubles as the reason, so a successful reply carries "ok" there as well.
    co_return LinkReply{.ok = result == QLatin1String("ok"), .why = result, .data = {}};
}

// ---- Playing an item -------------------------------------------------------------------------

QCoro::Task<LinkReply> LinkCommands::playItem(LinkPeer peer, QJsonObject command, bool handoff)
{
    const CancelToken alive = m_life.token();
    const QString key = textOf(command.value(QStringLiteral("key")));
    const qint64 startMs = JsonRead::wholeNumber(command.value(QStringLiteral("posMs"))).value_or(0);
    const bool startOver = command.value(QStringLiteral("startOver")) == QJsonValue(true);
    if (!mounted() || examples())
        co_return why(kNotReady);
    // Taken before the first wait; stillAllowed measures every later moment against it.
    const Noted noted{m_app.catalogues().remoteContentScope(), m_app.kidsMode(), handoff};

    if (handoff) {
        auto authorising = contentAccess().authorizeHandoff(peer.id, command);
        LinkReply authorised = co_await std::move(authorising);
        // The token comes before the reply's own result, since going on would use members. A
        // failed authorisation is passed back unchanged, with its own reason.
        if (alive.cancelled())
            co_return why(kNotReady);
        if (!authorised.ok)
            co_return authorised;
    }

    // The catalogue is searched by item, so an episode key is first turned into the key of its
    // item. The original key is kept, because pageFor needs it to find the episode.
    const QString lookup = key.startsWith(QLatin1String("ep:")) ? Playables::itemKeyForResume(key) : key;
    const std::optional<MediaItem> found = m_app.catalogues().byKey(lookup);
    if (!found)
        co_return why(kNotFound);
    const MediaItem item = *found;
    // The refusal names the profile and account it was made for. A handoff passes here because it
    // has just been authorised.
    if (!handoff && noted.kids && !kidsAllowed(item))
        co_return LinkReply{.ok = false,
                            .why = QStringLiteral("kids"),
                            .data = QJsonObject{{QStringLiteral("profile"), profileId()},
                                                {QStringLiteral("account"), accountId()}}};

    // Open pages are closed first and given kSettle to go away before a new player opens. Anything
    // may change during that pause, which is why permission and navigator are both tested again
    // after it.
    if (Navigator *navigator = m_parts.navigator ? m_parts.navigator() : nullptr)
        navigator->popToFirst();
    auto settling = m_app.timers().sleep(kSettle);
    co_await std::move(settling);
    if (alive.cancelled())
        co_return why(kNotReady);
    if (!stillAllowed(noted, item))
        co_return why(kExpired);
    if (!mounted())
        co_return why(kNotReady);

    auto building = pageFor(item, key, startMs, startOver, handoff);
    std::optional<PlayerPage> page = co_await std::move(building);
    if (alive.cancelled())
        co_return why(kNotReady);
    if (!page)
        co_return why(kNotFound);
    // Building the page can wait for a list of episodes, so the tests are repeated directly before
    // the player opens. No wait follows, so the navigator passed below is still valid.
    if (!mounted() || !stillAllowed(noted, item))
        co_return why(kNotReady);
    page->handedOver = true;
    m_parts.openPlayer(m_parts.navigator(), std::move(*page));
    co_return okReply();
}

QCoro::Task<std::optional<PlayerPage>> LinkCommands::pageFor(MediaItem item, QString key, qint64 startMs,
                                                             bool startOver, bool handoff)
{
    const CancelToken alive = m_life.token();
    PlayerPage page;
    const auto start = std::chrono::milliseconds(startMs);
    if (item.kind() == MediaKind::live) {
        // The list starts with the asked channel alone and stays that way for a handoff, for a
        // channel without a group, or when the group does not contain it.
        QList<MediaItem> channels{item};
        const std::optional<QString> group = item.categoryId();
        if (!handoff && group && !group->isEmpty()) {
            QList<MediaItem> inGroup = m_app.liveLists().liveIn(*group);
            const QString channelKey = item.key();
            for (qsizetype i = 0; i < inGroup.size(); ++i) {
                if (inGroup.at(i).key() == channelKey) {
                    // In a group of five with the asked channel third, all five go into the
                    // playlist and the start index is 2, so the neighbours can be reached from the
                    // player.
                    channels = std::move(inGroup);
                    page.startIndex = int(i);
                    break;
                }
            }
        }
        page.playlist.reserve(channels.size());
        for (const MediaItem &channel : std::as_const(channels))
            page.playlist << m_app.playables().livePlayable(channel);
        // For a live channel the position counts only together with startOver; without it the
        // value sent is ignored. Movies and episodes take the position in any case.
        if (startOver) {
            page.programmeStart = m_app.clock().now();
            page.startAt = start;
        }
        co_return page;
    }
    if (item.kind() == MediaKind::movie) {
        page.playlist << m_app.playables().moviePlayable(item);
        page.startAt = start;
        co_return page;
    }
    // What remains needs an episode: a bare series key, or a source with video on demand switched
    // off, gives no page, and the phone is told "not_found".
    if (!key.startsWith(QLatin1String("ep:")) || !m_app.sources().vodEnabled())
        co_return std::nullopt;
    QList<Episode> episodes;
    try {
        auto reading = m_app.catalogues().episodes(item);
        episodes = co_await std::move(reading);
    } catch (...) {
        co_return std::nullopt;
    }
    if (alive.cancelled())
        co_return std::nullopt;
    // Takes what follows the last colon, so "ep:show:12" gives "12". The series key may contain
    // colons itself, but an episode's id must not.
    const QString episodeId = key.mid(key.lastIndexOf(u':') + 1);
    for (qsizetype i = 0; i < episodes.size(); ++i) {
        if (episodes.at(i).id != episodeId)
            continue;
        // A handoff puts the one authorised episode in the playlist, so the player has no further
        // episodes to run on to. Otherwise the whole series goes in, in the order of the list,
        // which makes i the right start index.
        if (handoff) {
            page.playlist << m_app.playables().episodePlayable(item, episodes.at(i));
        } else {
            for (const Episode &episode : std::as_const(episodes))
                page.playlist << m_app.playables().episodePlayable(item, episode);
            page.startIndex = int(i);
        }
        page.startAt = start;
        co_return page;
    }
    co_return std::nullopt;
}

// ---- Playing a favourite or a library find -------------------------------------------------

QCoro::Task<LinkReply> LinkCommands::playFavourite(LinkPeer peer, QJsonObject command, bool library)
{
    // Profile and scope are noted before anything waits. The phone's view must match this device's
    // profile, and for a library find its account too, or the key could mean another item here.
    const CancelToken alive = m_life.token();
    const QString scope = m_app.catalogues().remoteContentScope();
    const QString profile = textOf(command.value(QStringLiteral("profile")));
    if (library && textOf(command.value(QStringLiteral("account"))) != accountId())
        co_return why(kExpired);
    if (profile != profileId())
        co_return why(kExpired);
    const QString key = textOf(command.value(QStringLiteral("key")));
    // Kids links are tried first: they share the key field with favourites but open outside the
    // player, after a PIN.
    for (const RemoteTile &tile : remoteKidsLinksFor(m_app)) {
        if (tile.key == key) {
            auto opening = openKidsLink(key, profile, scope);
            co_return co_await std::move(opening);
        }
    }

    // Reads the favourites afresh on each call, so the second use below notices an item removed in
    // the meantime.
    const auto favourite = [this](const QString &wanted) -> std::optional<MediaItem> {
        for (const MediaItem &item : remoteFavouritesFor(m_app)) {
            if (item.key() == wanted)
                return item;
        }
        return std::nullopt;
    };
    std::optional<MediaItem> found;
    if (library) {
        found = m_app.catalogues().byKey(key);
        if (found && !contentAccess().availableItem(*found))
            co_return why(QStringLiteral("kids"));
    } else {
        found = favourite(key);
    }
    if (!found)
        co_return why(kNotFound);
    const MediaItem item = *found;

    QString chosen = item.key();
    qint64 startMs = 0;
    // An item without a resume entry starts at zero.
    if (const std::optional<ResumeEntry> entry = m_app.library().resume(chosen))
        startMs = entry->resumeAt();
    // A series cannot be played itself, so an episode is chosen. The first entry of the continue
    // list that belongs to it wins: one for "ep:show:4" at 600000 ms resumes that episode at ten
    // minutes. Without an entry, the first episode of the series is taken.
    if (item.kind() == MediaKind::series) {
        std::optional<ResumeEntry> latest;
        for (const ResumeEntry &entry : m_app.library().continueWatching()) {
            if (entry.itemKey == chosen) {
                latest = entry;
                break;
            }
        }
        if (latest) {
            chosen = latest->key;
            startMs = latest->resumeAt();
        } else {
            QList<Episode> episodes;
            if (m_app.sources().vodEnabled()) {
                try {
                    auto reading = m_app.catalogues().episodes(item);
                    episodes = co_await std::move(reading);
                } catch (...) {
                }
            }
            if (alive.cancelled())
                co_return why(kNotReady);
            if (episodes.isEmpty())
                co_return why(kNotFound);
            // This is the shape pageFor takes apart again, with the episode's id after the last
            // colon.
            chosen = QStringLiteral("ep:") + item.key() + u':' + episodes.first().id;
        }
    }

    // Reading episodes may have taken a while, so device, profile, scope and the item's own
    // listing are tested once more, whether or not a wait took place.
    const bool stillListed = library ? contentAccess().availableItem(item) : favourite(item.key()).has_value();
    if (!ready() || profile != profileId() || m_app.catalogues().remoteContentScope() != scope || !stillListed)
        co_return why(kExpired);
    // A fresh command is built, so nothing else the phone sent gets through, and with handoff
    // false the kids filter in playItem applies.
    auto playing = playItem(std::move(peer),
                            QJsonObject{{QStringLiteral("do"), QStringLiteral("play")},
                                        {QStringLiteral("key"), chosen},
                                        {QStringLiteral("posMs"), startMs}},
                            false);
    co_return co_await std::move(playing);
}

// The strings are taken by value because this coroutine outlives the caller's references across
// its waits.
QCoro::Task<LinkReply> LinkCommands::openKidsLink(QString key, QString profile, QString scope)
{
    const CancelToken alive = m_life.token();
    // Finds the stored link behind a key among the home picks and the visible shows of the present
    // scope. It is asked twice, before and after the PIN, to notice a link that was removed or
    // changed.
    const auto entryFor = [this](const QString &wanted) -> std::optional<QString> {
        const QString now = m_app.catalogues().remoteContentScope();
        for (const QString &entry : KidsShows::homePicks(m_app.settings(), now) + KidsShows::visible(m_app.settings(), now)) {
            if (entry.startsWith(QLatin1String("link:")) && remotePickKey(entry) == wanted)
                return entry;
        }
        return std::nullopt;
    };
    const std::optional<QString> entry = entryFor(key);
    if (!entry)
        co_return why(kExpired);
    std::optional<QString> pin;
    try {
        auto reading = m_app.settings().grownUpsPin().pin();
        pin = co_await std::move(reading);
    } catch (...) {
        pin.reset();
    }
    if (alive.cancelled())
        co_return why(kNotReady);
    // A link leaves the Kids controls, so it needs a grown-up's PIN to exist. A PIN that could not
    // be read is treated like none, which refuses the link instead of opening it unasked.
    if (!pin || pin->isEmpty())
        co_return why(QStringLiteral("pin_required"));
    if (!mounted() || !m_app.kidsMode())
        co_return why(kNotReady);
    auto asking = m_parts.askPin(m_parts.navigator(), QStringLiteral("Open YouTube outside Kids controls"));
    const bool allowed = co_await std::move(asking);
    if (alive.cancelled())
        co_return why(kNotReady);
    if (!allowed)
        co_return why(QStringLiteral("refused"));
    if (!mounted())
        co_return why(kNotReady);
    // The PIN question can stay open for a long time, so the yes is honoured only if mode, scope,
    // profile and the link itself are still those it was asked about.
    if (!m_app.kidsMode() || m_app.catalogues().remoteContentScope() != scope || profile != profileId()
        || entryFor(key) != entry)
        co_return why(kExpired);
    auto opening = m_parts.hands->openLink(m_app.kidsContent().parseLink(*entry).first);
    const bool opened = co_await std::move(opening);
    if (alive.cancelled())
        co_return why(kNotReady);
    co_return opened ? okReply() : why(kNotFound);
}
