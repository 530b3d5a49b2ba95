/*
 * Builds the player's menu and runs the dialogs and actions behind its rows, all as coroutines on
 * the UI thread. A menu row closes its dialog with its index, and that index selects the action to
 * await. The coroutines keep guarded pointers to this object and to the engine, because either may
 * be destroyed during a wait. The sleep timer is driven by a repeating tick that lowers the
 * volume, then pauses and raises a prompt. A numbered wait closes the player if that prompt goes
 * unanswered.
 */
#include "ui/screens/player/extras/player_menus.h"

#include "i18n.h"
#include "platform/clock.h"
#include "platform/media/media_engine.h"
#include "platform/timers.h"
#include "services/playback/stream_info.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/playables.h"
#include "state/sources.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/player/extras/player_dialog.h"
#include "ui/screens/player/extras/player_session.h"
#include "ui/screens/player/extras/stream_info_panel.h"

#include <QTimer>
#include <QVBoxLayout>

namespace {

// An index outside the playlist, such as -1 or 3 in a list of three, gives a default Playable, so
// callers read its fields without a check of their own.
Playable currentOf(const PlayerSession &session)
{
    const QList<Playable> list = session.playlist();
    const int i = session.currentIndex();
    return i >= 0 && i < list.size() ? list.at(i) : Playable{};
}

} // namespace

const QList<int> &PlayerMenus::sleepChoices()
{
    // The numbers serve both as the dialog's results and as the argument of chooseSleep, so 0 must
    // keep meaning off.
    static const QList<int> minutes{0, 15, 30, 45, 60, 90, 120};
    return minutes;
}

PlayerMenus::PlayerMenus(AppState &state, PlayerSession &session, PlayerLinks links, QObject *parent)
    : QObject(parent), m_state(state), m_session(session), m_links(std::move(links)), m_page(session.page())
{
}

PlayerMenus::~PlayerMenus() = default;

// Tests only that the page object still exists: the guarded pointer taken in the constructor turns
// null when the page is deleted. A page that is merely hidden still counts as shown.
bool PlayerMenus::shown() const
{
    return !m_page.isNull();
}

// Falls back to the sources' display name when the copy has no account name, so a row or toast
// isn't left with an empty account.
QString PlayerMenus::copyName(const MediaItem &copy) const
{
    const QString account = m_state.sources().accountOf(copy);
    return account.isEmpty() ? m_state.sources().displayName() : account;
}

// A key the catalogues don't know gives false. The count includes the copy now playing, hence two
// as the least that offers a choice.
bool PlayerMenus::hasSources() const
{
    const std::optional<MediaItem> item = m_state.catalogues().byKey(m_session.openingKey());
    return item && m_state.sources().sourcesFor(*item).size() >= 2;
}

bool PlayerMenus::canSend() const
{
    if (!(Ui::isPhone() || Ui::isTablet()) || m_state.kidsMode() || !m_links.pickTv || !m_links.send)
        return false;
    // A start-over channel is accepted before the key is looked at, because handoverMessage then
    // sends the channel's key instead of the current entry's.
    return m_session.startOverChannel().has_value() || !currentOf(m_session).key.startsWith(QLatin1String("cu:"));
}

QJsonObject PlayerMenus::handoverMessage() const
{
    const Playable current = currentOf(m_session);
    const std::optional<MediaItem> startOver = m_session.startOverChannel();
    // A live entry sends position 0; anything else sends the session's position in milliseconds,
    // so 90 seconds in becomes 90000. With a start-over channel the key is the channel's, and the
    // extra flag tells it from a plain live hand-over.
    QJsonObject message{
        {QStringLiteral("do"), QStringLiteral("play")},
        {QStringLiteral("key"), startOver ? startOver->key() : current.key},
        {QStringLiteral("posMs"), current.isLive ? qint64(0) : qint64(m_session.position().count())},
    };
    if (startOver)
        message.insert(QStringLiteral("startOver"), true);
    return message;
}

QList<PlayerMenus::Entry> PlayerMenus::entries(bool compact)
{
    const bool live = currentOf(m_session).isLive;
    QPointer<PlayerMenus> self(this);
    QList<Entry> out;
    // Wraps a plain function as a task, so that instant actions and waiting ones share one entry
    // type. The body never suspends: the function has already run when the call returns.
    auto sync = [](std::function<void()> f) {
        return [f = std::move(f)]() -> QCoro::Task<void> {
            f();
            co_return;
        };
    };
    if (live)
        out << Entry{Glyph{QStringLiteral("aspect_ratio")}, QStringLiteral("Picture size"), sync([self] {
                         if (self) {
                             self->m_session.cycleFit();
                             self->m_session.bumpControls();
                         }
                     })};
    out << Entry{m_sleep.running() ? Glyph{QStringLiteral("bedtime"), GlyphStyle::rounded}
                                   : Glyph{QStringLiteral("bedtime"), GlyphStyle::outlined},
                 QStringLiteral("Sleep timer"), [this] { return pickSleep(); }};
    if (canSend())
        out << Entry{Glyph{QStringLiteral("cast")}, QStringLiteral("Send to TV"), [this] { return sendToTv(); }};
    if (m_links.pipSupported && m_links.enterPip && m_links.pipSupported())
        out << Entry{Glyph{QStringLiteral("picture_in_picture_alt")}, QStringLiteral("Picture-in-picture"),
                     m_links.enterPip};
    if (live && hasSources())
        out << Entry{Glyph{QStringLiteral("swap_horiz")}, QStringLiteral("Watch from another account"),
                     [this] { return pickSource(); }};
    out << Entry{Glyph{QStringLiteral("mic")}, QStringLiteral("Search / voice"), [this] { return searchFromPlayer(); }};
    out << Entry{Glyph{QStringLiteral("info")}, QStringLiteral("Stream info"), [this] { return streamInfo(); }};
    if (!compact) {
        const bool full = m_session.fullscreen();
        out << Entry{Glyph{full ? QStringLiteral("fullscreen_exit") : QStringLiteral("fullscreen")},
                     full ? QStringLiteral("Exit full screen") : QStringLiteral("Full screen"), sync([self] {
                         if (self)
                             self->m_session.toggleFullscreen();
                     })};
    }
    return out;
}

QCoro::Task<void> PlayerMenus::more(bool compact)
{
    // Needed because the dialog can outlast this object; after the wait, members may be touched
    // only once this pointer has been checked.
    QPointer<PlayerMenus> self(this);
    m_session.holdControls();
    // Built once and kept across the wait, so the chosen index still matches its row even if a
    // condition behind an entry changes while the dialog is open.
    const QList<Entry> list = entries(compact);
    auto *dialog = new PlayerDialog(Luro::tr(QStringLiteral("More")), 360);
    dialog->setObjectName(QStringLiteral("player-more"));
    for (int i = 0; i < list.size(); ++i) {
        auto *row = new DialogRow(list.at(i).icon, Luro::tr(list.at(i).label), dialog->bodyWidget());
        row->setObjectName(list.at(i).key());
        connect(row, &DialogRow::clicked, dialog, [dialog, i] { dialog->finish(i); });
        dialog->body()->addWidget(row);
    }
    QCoro::Task<std::optional<int>> asking = PlayerDialog::run(dialog, m_session.page());
    const std::optional<int> chosen = co_await std::move(asking);
    if (!self || !self->shown())
        co_return;
    if (!chosen) {
        m_session.bumpControls();
        co_return;
    }
    // The copy stays in this coroutine's frame until the action ends, which keeps the lambda's
    // captures alive while its task runs. No member is used after the await, so no further check
    // is needed.
    const std::function<QCoro::Task<void>()> action = list.at(*chosen).action;
    co_await action();
}

QCoro::Task<void> PlayerMenus::streamInfo()
{
    QPointer<PlayerMenus> self(this);
    m_session.holdControls();
    MediaEngine *engine = m_session.engine();
    QPointer<MediaEngine> player(engine);
    StreamInfo info;
    // Reading properties needs an engine that isn't released. Otherwise the panel gets a single
    // resolution row, with a dash for each side that isn't above zero.
    if (player && !player->isReleased()) {
        QCoro::Task<QHash<QString, QString>> reading = readStreamProperties(player.data());
        const QHash<QString, QString> properties = co_await std::move(reading);
        if (!self || !self->shown())
            co_return;
        bool subtitles = false;
        // The engine is tested again because it may have been destroyed while the properties were
        // being read.
        if (player) {
            // The entries "auto" and "no" are choices rather than real tracks: a list of just
            // those two leaves the flag false, and one more with id "1" makes it true.
            for (const MediaTrack &t : player->tracks().subtitle)
                subtitles = subtitles || (t.id != QLatin1String("auto") && t.id != QLatin1String("no"));
        }
        info = streamInfoFrom(properties, subtitles, m_session.lastInterruption());
    } else {
        const QString w = player && player->videoWidth() > 0 ? QString::number(player->videoWidth()) : QStringLiteral("—");
        const QString h = player && player->videoHeight() > 0 ? QString::number(player->videoHeight()) : QStringLiteral("—");
        info.rows << StreamInfo::Row{QStringLiteral("Resolution"), w + QStringLiteral(" × ") + h};
    }
    if (!self || !self->shown())
        co_return;
    const Playable current = currentOf(m_session);
    if (current.isLive && !m_state.accounts().liveExtras().isEmpty()) {
        if (const std::optional<MediaItem> item = m_state.catalogues().byKey(m_session.openingKey())) {
            // The playing account is found by comparing stream addresses, and the first copy that
            // matches names it. Without a match the row is left out.
            for (const MediaItem &copy : m_state.sources().sourcesFor(*item)) {
                if (m_state.playables().livePlayable(copy).url == current.url) {
                    info.rows << StreamInfo::Row{QStringLiteral("Account"), copyName(copy)};
                    break;
                }
            }
        }
    }
    QCoro::Task<void> showing = StreamInfoPanel::show(m_session.page(), info);
    co_await std::move(showing);
    if (self && self->shown())
        m_session.bumpControls();
}

QCoro::Task<void> PlayerMenus::searchFromPlayer()
{
    QPointer<PlayerMenus> self(this);
    QPointer<MediaEngine> player(m_session.engine());
    // Remembered before the pause, so that a player the user had already paused stays paused after
    // the search.
    const bool wasPlaying = player && player->playing();
    if (player && !player->isReleased())
        co_await player->pause();
    bool played = false;
    if (m_links.searchContent && self && self->shown()) {
        QCoro::Task<bool> searching = m_links.searchContent(m_session.page());
        played = co_await std::move(searching);
    }
    // Resumes only when the search started no title; otherwise the old playback would be set going
    // over the new choice.
    if (self && self->shown() && !played && wasPlaying && player && !player->isReleased())
        co_await player->play();
}

QCoro::Task<void> PlayerMenus::pickSource()
{
    QPointer<PlayerMenus> self(this);
    const std::optional<MediaItem> item = m_state.catalogues().byKey(m_session.openingKey());
    if (!item)
        co_return;
    m_session.holdControls();
    // The dialog answers with an index into this list, so the same list must be used after the
    // wait.
    const QList<MediaItem> copies = m_state.sources().sourcesFor(*item);
    const QString currentUrl = currentOf(m_session).url;
    auto *dialog = new PlayerDialog(Luro::tr(QStringLiteral("Watch from")), 360);
    dialog->setObjectName(QStringLiteral("player-watch-from"));
    DialogRow *marked = nullptr;
    for (int i = 0; i < copies.size(); ++i) {
        const bool playing = m_state.playables().livePlayable(copies.at(i)).url == currentUrl;
        auto *row = new DialogRow(Glyph{}, copyName(copies.at(i)), dialog->bodyWidget());
        row->setObjectName(QStringLiteral("player-source-%1").arg(i));
        row->setMark(playing ? DialogRow::Mark::radioOn : DialogRow::Mark::radioOff);
        // Copies sharing the playing address all show a filled radio, but only the first of them
        // takes the focus.
        if (playing && !marked)
            marked = row;
        connect(row, &DialogRow::clicked, dialog, [dialog, i] { dialog->finish(i); });
        dialog->body()->addWidget(row);
    }
    QCoro::Task<std::optional<int>> asking = PlayerDialog::run(dialog, m_session.page(), marked);
    const std::optional<int> chosen = co_await std::move(asking);
    if (!chosen || !self || !self->shown())
        co_return;
    const MediaItem copy = copies.at(*chosen);
    // The current entry is read afresh, since playback may have moved on while the dialog was
    // open. Choosing what already plays changes nothing.
    if (m_state.playables().livePlayable(copy).url == currentOf(m_session).url)
        co_return;
    m_session.useSource(*item, copy);
    m_session.showToast(Luro::tr(QStringLiteral("Now playing from {0}"), {copyName(copy)}));
}

QCoro::Task<void> PlayerMenus::sendToTv()
{
    QPointer<PlayerMenus> self(this);
    m_session.holdControls();
    if (!m_links.pickTv || !m_links.send)
        co_return;
    QCoro::Task<std::optional<TvDevice>> picking = m_links.pickTv(m_session.page());
    const std::optional<TvDevice> device = co_await std::move(picking);
    if (!device || !self || !self->shown())
        co_return;
    // Message, position and index are taken before the engine is stopped, so they describe
    // playback as it was and can restore it if the hand-over fails.
    const QJsonObject message = handoverMessage();
    const Playable current = currentOf(m_session);
    std::optional<std::chrono::milliseconds> resume;
    if (!current.isLive)
        resume = m_session.position();
    const int index = m_session.currentIndex();
    // A copy of the hooks, because this object may be gone after the stop command and the send
    // must not reach through it.
    const PlayerLinks links = m_links;
    QPointer<MediaEngine> player(m_session.engine());
    if (player && !player->isReleased()) {
        // A failing stop is swallowed so that the command still goes out to the TV.
        try {
            QCoro::Task<void> stopping = player->command(QStringList{QStringLiteral("stop")});
            co_await std::move(stopping);
        } catch (const MediaEngineError &) {
            // An engine that is already going has nothing to stop.
        }
    }
    QCoro::Task<TvReply> sending = links.send(*device, message);
    TvReply reply = co_await std::move(sending);
    // Only the refusal "kids" leads to a second attempt, and its answer replaces the first, so the
    // code below handles both outcomes alike.
    if (self && self->shown() && reply.why == QLatin1String("kids") && links.approveKidsHandoff) {
        QCoro::Task<TvReply> approving = links.approveKidsHandoff(m_session.page(), *device, message, reply);
        reply = co_await std::move(approving);
    }
    if (!self || !self->shown())
        co_return;
    const QString deviceName = device->name;
    if (reply.ok) {
        m_session.showSnackBar(Luro::tr(QStringLiteral("Playing on {0}"), {deviceName}));
        m_session.closeAsBack();
        co_return;
    }
    // The local stream was stopped before sending, so any failure reopens the same entry. For a
    // live one the resume position is none. A "cancelled" answer reopens too, but without a
    // message.
    m_session.openAt(index, resume, true);
    if (reply.why != QLatin1String("cancelled"))
        m_session.showToast(links.why ? links.why(reply.why, deviceName)
                                      : Luro::tr(QStringLiteral("Couldn't reach {0}. Is Luro open on it?"), {deviceName}));
}

QCoro::Task<void> PlayerMenus::pickSleep()
{
    QPointer<PlayerMenus> self(this);
    m_session.holdControls();
    auto *dialog = new PlayerDialog(Luro::tr(QStringLiteral("Sleep timer")), 340);
    dialog->setObjectName(QStringLiteral("player-sleep"));
    for (int minutes : sleepChoices()) {
        const QString label = minutes == 0 ? Luro::tr(QStringLiteral("Off"))
                                           : Luro::tr(QStringLiteral("{0} minutes"), {minutes});
        auto *row = new DialogRow(Glyph{}, label, dialog->bodyWidget());
        row->setObjectName(QStringLiteral("player-sleep-%1").arg(minutes));
        if (minutes == 0 && !m_sleep.running())
            row->setMark(DialogRow::Mark::check);
        // The result is the number of minutes, not the row's index. Off therefore gives 0, which
        // differs from the none of a dismissed dialog and does reach chooseSleep.
        connect(row, &DialogRow::clicked, dialog, [dialog, minutes] { dialog->finish(minutes); });
        dialog->body()->addWidget(row);
    }
    QCoro::Task<std::optional<int>> asking = PlayerDialog::run(dialog, m_session.page());
    const std::optional<int> chosen = co_await std::move(asking);
    if (!self || !self->shown())
        co_return;
    if (chosen)
        chooseSleep(*chosen);
    m_session.bumpControls();
}

void PlayerMenus::chooseSleep(int minutes)
{
    MediaEngine *engine = m_session.engine();
    // This level is the base of every fade step and the one restored later, so it is read before
    // the new countdown starts.
    if (minutes > 0 && engine)
        m_volumeBeforeFade = engine->volume();
    m_sleep.set(minutes, m_state.clock().now());
    // A running tick is dropped first, so choosing a time twice never leaves two timers calling
    // sleepCheck. The null pointer also tells sleepTicking that none runs.
    delete m_sleepTick;
    m_sleepTick = nullptr;
    if (!m_sleep.running()) {
        // Undoes a fade already begun when the timer is turned off; an untouched volume is left
        // alone. The task isn't awaited and carries on by itself.
        if (m_faded && engine && !engine->isReleased())
            [[maybe_unused]] QCoro::Task<void> restoring = engine->setVolume(m_volumeBeforeFade);
        m_faded = false;
        m_session.showToast(Luro::tr(QStringLiteral("Sleep timer off")));
    } else {
        m_sleepTick = new QTimer(this);
        m_sleepTick->setInterval(kSleepTick);
        connect(m_sleepTick, &QTimer::timeout, this, &PlayerMenus::sleepCheck);
        m_sleepTick->start();
        m_session.showToast(Luro::tr(QStringLiteral("Luro will stop in {0}"),
                                     {SleepTimer::words(*m_sleep.left(m_state.clock().now()))}));
    }
    m_session.redrawControls();
}

QString PlayerMenus::sleepWords() const
{
    const auto left = m_sleep.left(m_state.clock().now());
    return left ? SleepTimer::words(*left) : QString();
}

bool PlayerMenus::sleepTicking() const
{
    return m_sleepTick != nullptr;
}

// Each pass works from the clock rather than counting ticks, so a late or skipped tick doesn't
// shift the end time.
void PlayerMenus::sleepCheck()
{
    if (!shown())
        return;
    const QDateTime now = m_state.clock().now();
    const std::chrono::milliseconds left = m_sleep.left(now).value_or(std::chrono::milliseconds(0));
    const double factor = SleepTimer::volume(left);
    MediaEngine *engine = m_session.engine();
    // Here this means an engine that can still take commands, not a live channel.
    const bool live = engine && !engine->isReleased();
    if (factor < 1) {
        m_faded = true;
        // Scaled from the stored level, not the present one, so the steps don't compound: with 80
        // stored, a factor of 0.5 gives 40 however many ticks came before.
        if (live)
            [[maybe_unused]] QCoro::Task<void> fading = engine->setVolume(m_volumeBeforeFade * factor);
    }
    if (m_sleep.due(now)) {
        // The tick and the countdown end before the prompt is raised, so this branch runs once per
        // countdown. The volume stays lowered until keepWatching restores it.
        delete m_sleepTick;
        m_sleepTick = nullptr;
        m_sleep.cancel();
        m_session.setUserPaused(true);
        if (live)
            [[maybe_unused]] QCoro::Task<void> pausing = engine->pause();
        // Must be set before the wait begins, as the wait closes the player only if the flag is
        // still set when it ends.
        m_session.setAskingStillWatching(true);
        [[maybe_unused]] QCoro::Task<void> waiting = startStillWatchingWait(++m_stillWatching);
        m_session.redrawControls();
        return;
    }
    m_session.redrawControls();
}

QCoro::Task<void> PlayerMenus::startStillWatchingWait(int generation)
{
    QPointer<PlayerMenus> self(this);
    Timers &timers = m_state.timers();
    co_await timers.sleep(kStillWatchingWait);
    // The generation separates this wait from later ones. If the first wait holds 1 and
    // keepWatching raises the counter to 2, the first ends without effect; without the number it
    // could close a newer prompt too early.
    if (!self || !self->shown() || generation != self->m_stillWatching || !self->m_session.askingStillWatching())
        co_return;
    self->m_session.closeAsBack();
}

void PlayerMenus::keepWatching()
{
    // Invalidates the pending wait, which can't be cancelled and still runs out its 120 seconds.
    ++m_stillWatching;
    m_session.setAskingStillWatching(false);
    m_session.setUserPaused(false);
    MediaEngine *engine = m_session.engine();
    if (engine && !engine->isReleased()) {
        // The volume is put back before play is called, so the request for the old level goes out
        // first. The sleep timer isn't started again; the user has to choose a new time.
        if (m_faded)
            [[maybe_unused]] QCoro::Task<void> restoring = engine->setVolume(m_volumeBeforeFade);
        [[maybe_unused]] QCoro::Task<void> playing = engine->play();
    }
    m_faded = false;
}
