/*
 * Plays two or four live channels at once, with the sound on for one tile. set puts a channel in a
 * slot or clears it: it raises the slot's generation, has the slot's resource open a player
 * through openTile and then starts a LiveRecovery, which can call set again as a refresh. changed
 * redraws the tiles and chips from the slots, m_audio, m_layout and m_busy. A layout change and
 * full screen both note the channels, release the slots and set them again. The page can be
 * destroyed during a wait, so coroutines that need it afterwards reach it through a QPointer.
 */
#include "ui/screens/multiview/multiview_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/media/video_controller.h"
#include "services/device.h"
#include "services/playback/engine_tuning.h"
#include "services/playback/live_recovery.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "state/playables.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/live/shared/channel_menu.h"
#include "ui/screens/multiview/channel_picker.h"
#include "ui/screens/multiview/multiview_tile.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

// A tile's picture is small, and up to four decode at once: two decoding threads each keep the
// memory and the threads of four engines near one full-screen player's.
constexpr int kTileDecoderThreads = 2;

// A window that is merely inactive still counts as in the foreground, so tiles beside another
// focused window go on being watched.
bool inForeground()
{
    const Qt::ApplicationState s = QGuiApplication::applicationState();
    return s != Qt::ApplicationSuspended && s != Qt::ApplicationHidden;
}

// The restart callback is no coroutine itself, so it needs a finished task to return once the page
// has gone.
QCoro::Task<void> nothingToDo()
{
    co_return;
}

// One line of text cut with an ellipsis to the width it is given.
class ElidedLabel final : public QLabel
{
public:
    ElidedLabel(QString text, QWidget *parent) : QLabel(parent), m_full(std::move(text))
    {
        // An ignored width lets the layout make the label narrower than its text, which the
        // eliding depends on.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(m_full);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        // Cut from m_full and never from the text on show, so that a label that grows gets its
        // words back.
        setText(fontMetrics().elidedText(m_full, Qt::ElideRight, width()));
    }

private:
    QString m_full;
};

} // namespace

MediaEngine *MultiviewScreen::Slot::player() const
{
    SlotPlayer *p = held();
    return p ? p->player : nullptr;
}

// Null both when the resource has no current value and when that value is an empty pointer, so
// callers need a single test.
SlotPlayer *MultiviewScreen::Slot::held() const
{
    const auto &current = resource.current();
    return current ? current->get() : nullptr;
}

// Three channels with a budget of four tiles give 4, one tile staying empty. Under the flat look
// or a smaller budget the same three give 2, and the third is not shown.
int MultiviewScreen::layoutFor(int channels, bool flatLook, const PlayerBudget &budget)
{
    return channels > 2 && !flatLook && budget.multiviewMaxTiles >= 4 ? 4 : 2;
}

MultiviewScreen::MultiviewScreen(AppState &state, QList<MediaItem> channels, Parts parts, QWidget *parent)
    : QWidget(parent), m_state(&state), m_channels(std::move(channels)), m_parts(std::move(parts)),
      m_budget(m_parts.budget.value_or(Device::budget()))
{
    setObjectName(QStringLiteral("multiview"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("MultiviewScreen{background:black;}"));
    TvFocusPolicy::markScope(this);
    FocusTile::markHost(this);

    // The slots' callbacks go through this pointer because a release can end after the page has
    // been destroyed.
    QPointer<MultiviewScreen> self(this);
    for (auto &slot : m_slots) {
        slot = std::make_unique<Slot>(Slot{
            LatestResource<std::shared_ptr<SlotPlayer>>(releaseSlotPlayer,
                                                        [self] {
                                                            if (self)
                                                                self->changed();
                                                        }),
            nullptr, std::nullopt, false, 0});
    }

    auto *page = new QVBoxLayout(this);
    const int pad = qRound(Ui::u(12));
    page->setContentsMargins(pad, pad, pad, pad);
    page->setSpacing(qRound(Ui::u(8)));

    // The top bar.
    auto *bar = new QWidget(this);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(12)));
    QPushButton *back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
    back->setObjectName(QStringLiteral("multiview-back"));
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    m_back = back;
    row->addWidget(back);
    auto *title = new QLabel(Luro::tr(QStringLiteral("Multiview")), bar);
    title->setObjectName(QStringLiteral("multiview-title"));
    title->setFont(Layout::textFont(20, 800));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(N3::text().name()));
    row->addWidget(title);
    auto *hint = new ElidedLabel(Luro::tr(QStringLiteral("OK = sound · hold OK / Menu = change channel")), bar);
    hint->setObjectName(QStringLiteral("multiview-hint"));
    hint->setFont(Layout::textFont(14));
    hint->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
    // The stretch gives the hint the spare width and so keeps the chips at the far end of the bar.
    row->addWidget(hint, 1);
    m_two = makeChip(QStringLiteral("multiview-two"), Luro::tr(QStringLiteral("2 screens")), QString(), true,
                     [this] { detach(changeLayout(2), QStringLiteral("Multiview layout")); }, bar);
    row->addWidget(m_two);
    // m_four is created only here, so changed() tests it for null before use.
    if (fourOffered()) {
        m_four = makeChip(QStringLiteral("multiview-four"), Luro::tr(QStringLiteral("4 screens")), QString(), false,
                          [this] { detach(changeLayout(4), QStringLiteral("Multiview layout")); }, bar);
        row->addWidget(m_four);
    }
    page->addWidget(new TvGroup(bar, this));

    // The tiles.
    m_tileArea = new QWidget(this);
    m_grid = new QGridLayout(m_tileArea);
    m_grid->setContentsMargins(3, 3, 3, 3);
    m_grid->setSpacing(6);
    // All four tiles are made whatever the layout is, and placeTiles hides the surplus ones.
    // m_tiles, m_faces and m_slots can therefore share one index.
    for (int i = 0; i < 4; ++i) {
        auto *tile = new FocusTile(m_tileArea);
        tile->setObjectName(QStringLiteral("multiview-tile-%1").arg(i + 1));
        tile->setFocusedScale(1);
        tile->setRadius(Ui::u(10));
        tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        auto *face = new MultiviewTileFace;
        tile->setContent(face);
        tile->setOnTap([this, i] { activate(i); });
        tile->setOnMenu([this, i] { detach(menu(i), QStringLiteral("Multiview tile menu")); });
        tile->setOnFocus([face](bool on) { face->setFocused(on); });
        if (i == 0)
            tile->setAutofocus(true);
        m_tiles[size_t(i)] = tile;
        m_faces[size_t(i)] = face;
    }
    page->addWidget(new TvGroup(m_tileArea, this), 1);

    // The layout has to be known first: placeTiles and changed() read it, and set refuses an index
    // at or above it.
    m_layout = layoutFor(int(m_channels.size()), N3::flat(), m_budget);
    placeTiles();
    changed();
    // Each task runs on its own, so a slow channel does not hold up the others. Channels beyond
    // the layout are dropped.
    for (int i = 0; i < std::min(int(m_channels.size()), m_layout); ++i)
        detach(set(i, m_channels.at(i)), QStringLiteral("Multiview tile"));
}

MultiviewScreen::~MultiviewScreen()
{
    // Cleared before the releases start: the QPointers to the page are still set while this body
    // runs, so this flag is what makes changed() and the other callbacks return early.
    m_alive = false;
    for (int i = 0; i < 4; ++i) {
        dropRecovery(i);
        Slot &slot = *m_slots[size_t(i)];
        ++slot.generation;
        // Failures of these releases change nothing any more.
        detach(withoutFailure(slot.resource.dispose()), QStringLiteral("Multiview tile release"));
    }
}

// The number of channels plays no part here, unlike in layoutFor: a page opened with two channels
// still offers four screens, and the added tiles start empty.
bool MultiviewScreen::fourOffered() const
{
    return !N3::flat() && m_budget.multiviewMaxTiles > 3;
}

// Measured on the window, not on this widget. A window of 1920 by 1080 gives 1.78 and puts two
// tiles in a row; 1000 by 1000 gives 1 and stacks them. A height of 0 counts as 1 to avoid
// dividing by zero.
bool MultiviewScreen::sideBySide() const
{
    const QWidget *screen = window() ? window() : this;
    const int h = std::max(1, screen->height());
    return double(screen->width()) / h > 1.2;
}

void MultiviewScreen::placeTiles()
{
    for (FocusTile *tile : m_tiles)
        m_grid->removeWidget(tile);
    // Old stretches must go as well: after a change from four tiles to two in a row, the second
    // row would otherwise keep half the height with nothing in it.
    for (int r = 0; r < 2; ++r) {
        m_grid->setRowStretch(r, 0);
        m_grid->setColumnStretch(r, 0);
    }
    // Kept so that resizeEvent and showEvent rearrange the tiles only when the shape has crossed
    // the limit.
    m_laidOutSide = sideBySide();
    for (int i = 0; i < 4; ++i) {
        FocusTile *tile = m_tiles[size_t(i)];
        if (i >= m_layout) {
            tile->hide();
            continue;
        }
        // Four tiles fill row by row, so index 2 lands in row 1, column 0. With two tiles the
        // index is the column when side by side and the row when stacked.
        int r = i / 2, c = i % 2;
        if (m_layout == 2)
            r = m_laidOutSide ? 0 : i, c = m_laidOutSide ? i : 0;
        m_grid->addWidget(tile, r, c);
        m_grid->setRowStretch(r, 1);
        m_grid->setColumnStretch(c, 1);
        tile->show();
    }
}

// Nothing here is drawn by itself when a field changes, so code that alters a slot, m_audio,
// m_layout or m_busy calls this afterwards.
void MultiviewScreen::changed()
{
    if (!m_alive)
        return;
    for (int i = 0; i < 4; ++i) {
        const Slot &slot = *m_slots[size_t(i)];
        MultiviewTileFace::Face face = MultiviewTileFace::Face::picture;
        QWidget *picture = nullptr;
        // The order decides the face: no channel comes before a failure, and a failure before a
        // player, so a slot that still holds a player can show the error.
        if (!slot.channel)
            face = MultiviewTileFace::Face::empty;
        else if (slot.failed)
            face = MultiviewTileFace::Face::failed;
        else if (SlotPlayer *held = slot.held())
            picture = held->videoView();
        else
            face = MultiviewTileFace::Face::loading;
        // A player without a view yet is shown as loading.
        if (face == MultiviewTileFace::Face::picture && !picture)
            face = MultiviewTileFace::Face::loading;
        m_faces[size_t(i)]->showFace(face, slot.channel ? slot.channel->name() : QString(), i == m_audio, picture);
    }
    if (auto *two = static_cast<ChipFace *>(m_two->content()))
        two->setSelected(m_layout == 2);
    m_two->setEnabled(!m_busy);
    if (m_four) {
        if (auto *four = static_cast<ChipFace *>(m_four->content()))
            four->setSelected(m_layout == 4);
        m_four->setEnabled(!m_busy);
    }
}

// Does nothing for a slot without a recovery, so callers need not check first.
void MultiviewScreen::dropRecovery(int index)
{
    Slot &slot = *m_slots[size_t(index)];
    if (slot.recovery) {
        slot.recovery->stop();
        slot.recovery.reset();
    }
}

// Gives the slot a new recovery for this channel. The callbacks keep the page as a QPointer and
// the slot as an index, because they can be called after the page has gone, and restart keeps its
// own copy of the channel.
void MultiviewScreen::startRecovery(int index, MediaItem channel)
{
    QPointer<MultiviewScreen> self(this);
    LiveRecovery::Callbacks callbacks;
    std::function<bool()> appActive = m_parts.appActive ? m_parts.appActive : std::function<bool()>(inForeground);
    callbacks.isActive = [self, index, appActive] {
        // A tile outside the present layout reports itself inactive, as does one whose page is
        // closing.
        return self && self->m_alive && index < self->m_layout && appActive();
    };
    callbacks.position = [self, index]() -> std::chrono::microseconds {
        MediaEngine *engine = self ? self->m_slots[size_t(index)]->player() : nullptr;
        // Without an engine the position reads as 0.
        return engine ? std::chrono::duration_cast<std::chrono::microseconds>(engine->position())
                      : std::chrono::microseconds(0);
    };
    callbacks.restart = [self, index, channel]() -> QCoro::Task<void> {
        if (!self)
            return nothingToDo();
        return self->restartTile(index, channel);
    };
    callbacks.onGiveUp = [self, index] {
        if (!self || !self->m_alive)
            return;
        self->m_slots[size_t(index)]->failed = true;
        self->changed();
    };
    Slot &slot = *m_slots[size_t(index)];
    // A recoveryPeriod in m_parts takes effect only together with a stopwatch; without one the
    // recovery uses its own defaults.
    if (m_parts.stopwatch)
        slot.recovery = std::make_unique<LiveRecovery>(std::move(callbacks), m_parts.stopwatch(),
                                                       m_parts.recoveryPeriod.value_or(LiveRecovery::kPeriod));
    else
        slot.recovery = std::make_unique<LiveRecovery>(std::move(callbacks));
    slot.recovery->start();
}

// Runs set as a refresh, which makes openTile ask for a fresh playable and keeps the slot's
// recovery. That recovery is the one that called here, so dropping it would destroy the caller in
// the middle of its own restart.
QCoro::Task<void> MultiviewScreen::restartTile(int index, MediaItem channel)
{
    auto setting = set(index, std::move(channel), true);
    co_await std::move(setting);
}

// The last call for a tile wins: an older one that resumes later leaves the slot alone. A channel
// that fails to open is not reported by an exception but by the slot's failed flag and its error
// face.
QCoro::Task<void> MultiviewScreen::set(int index, std::optional<MediaItem> channel, bool refresh)
{
    if (!m_alive || index < 0 || index >= m_layout)
        co_return;
    QPointer<MultiviewScreen> self(this);
    Slot &slot = *m_slots[size_t(index)];
    // If one call takes generation 5 and the next takes 6, the first finds 6 after its wait, sees
    // that it is not its own and returns.
    const quint64 mine = ++slot.generation;
    if (!refresh)
        dropRecovery(index);
    slot.channel = channel;
    slot.failed = false;
    changed();

    // Without a channel the opener stays empty, so no player is opened for the slot.
    LatestResource<std::shared_ptr<SlotPlayer>>::Opener opener;
    if (channel) {
        const MediaItem item = *channel;
        opener = [self, index, item, refresh, mine] { return openTile(self, index, item, refresh, mine); };
    }
    std::exception_ptr failure;
    try {
        auto replacing = slot.resource.replace(std::move(opener));
        co_await std::move(replacing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->m_alive)
        co_return;
    // Fetched again through self, because the reference taken before the wait is valid only if the
    // page has outlived it.
    Slot &now = *self->m_slots[size_t(index)];
    if (now.generation != mine)
        co_return;
    if (!failure) {
        // The sound may have moved to another tile while this one was opening, so the volume is
        // set again from the present m_audio.
        if (MediaEngine *engine = now.player())
            detach(withoutFailure(engine->setVolume(index == self->m_audio ? 100 : 0)), QStringLiteral("Multiview sound"));
    } else {
        now.failed = true;
        self->changed();
    }
    // Started after a failure too, so a channel that did not open at first gets further tries. A
    // refresh already has its recovery running.
    if (!refresh && channel)
        self->startRecovery(index, *channel);
}

// Builds the player of one tile in a fixed order: engine, video view, volume, tuning, address,
// certificate policy, open. It takes the page as a QPointer because the page may close at any of
// the waits. On an error it releases the player it made before it throws.
QCoro::Task<std::shared_ptr<SlotPlayer>> MultiviewScreen::openTile(QPointer<MultiviewScreen> self, int index,
                                                                  MediaItem channel, bool refresh, quint64 generation)
{
    if (!self)
        throw MediaEngineError(QStringLiteral("The page has been closed."));
    QPointer<AppState> state = self->m_state;
    // Copied before the first wait, so one set of settings holds for the whole opening even if the
    // user changes them meanwhile.
    const PlaybackSettings settings = state->settings().playback().playbackSettings();
    auto held = std::make_shared<SlotPlayer>();
    // The core starts on a worker: the tiles' engines start together and the page never waits.
    auto starting = MediaEngine::start(smallEngineConfig(self->m_budget.multiviewBytes(self->m_layout),
                                                         self->m_parts.audioOutput, kTileDecoderThreads));
    held->player = co_await std::move(starting);
    // The slot does not hold this engine yet, so it has to be released here before the throw.
    if (!self) {
        auto releasing = withoutFailure(releaseSlotPlayer(held));
        co_await std::move(releasing);
        throw MediaEngineError(QStringLiteral("The page has been closed."));
    }
    if (self->m_parts.engineMade)
        self->m_parts.engineMade(held->player);
    held->video = videoControllerFor(held->player, settings.hardwareDecoding);
    MediaEngine *engine = held->player;
    // Tells whether this opening is still the wanted one. Capturing self by reference works
    // because the lambda lives in the same coroutine frame as self.
    const auto current = [&self, index, generation] {
        return self && self->m_alive && self->m_slots[size_t(index)]->generation == generation;
    };
    // A picture that cannot be played shows the error face; the recovery may still try again.
    QObject::connect(engine, &MediaEngine::errorOccurred, self.data(), [self, index, engine] {
        if (!self || !self->m_alive)
            return;
        Slot &slot = *self->m_slots[size_t(index)];
        // Only the engine the slot holds now may set the flag, so a late error from a replaced one
        // is ignored, and so is an error while a picture is showing.
        if (slot.player() == engine && !showingPicture(engine)) {
            slot.failed = true;
            self->changed();
        }
    });
    std::exception_ptr failure;
    try {
        // Set before anything is opened, so that a tile without the sound is not heard at its
        // start.
        const double volume = index == self->m_audio ? 100 : 0;
        auto sound = engine->setVolume(volume);
        co_await std::move(sound);
        auto tuning = tunePlayer(engine, TuneRequest::multiviewTile(settings));
        co_await std::move(tuning);
        // The page or the state can go during the waits above; the state has its own pointer
        // because the next steps need it and not the page.
        if (!state)
            throw MediaEngineError(QStringLiteral("The page has been closed."));
        Playable playable;
        if (refresh) {
            auto resolving = state->playables().refreshLivePlayable(channel);
            playable = co_await std::move(resolving);
        } else {
            auto resolving = state->playables().resolveLivePlayable(channel);
            playable = co_await std::move(resolving);
        }
        // Asked again after each wait that follows. An outdated opening skips the remaining steps
        // without an error and returns a player in which nothing was opened.
        if (current()) {
            auto certificate =
                applyPlaybackCertificatePolicy(engine, playable.url, settings.allowInvalidHomeCertificates);
            co_await std::move(certificate);
            if (current()) {
                MediaOpenRequest request;
                request.address = playable.url;
                request.headers = {{QStringLiteral("User-Agent"), settings.userAgent}};
                auto opening = engine->open(std::move(request));
                co_await std::move(opening);
            }
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // A catch block cannot contain co_await, so the exception is stored and the release is awaited
    // here. An error from the release is swallowed, so that the caller gets the first failure.
    if (failure) {
        auto releasing = releaseSlotPlayer(held);
        try {
            co_await std::move(releasing);
        } catch (...) {
        }
        std::rethrow_exception(failure);
    }
    co_return held;
}

// Moves the sound to one tile. m_audio changes before the volumes do, because a tile that is still
// opening has no player to adjust here and reads m_audio in openTile and set instead.
void MultiviewScreen::setAudio(int index)
{
    m_audio = index;
    changed();
    for (int i = 0; i < 4; ++i)
        if (MediaEngine *engine = m_slots[size_t(i)]->player())
            detach(withoutFailure(engine->setVolume(i == index ? 100 : 0)), QStringLiteral("Multiview sound"));
}

// Takes the players out of all four slots but leaves each slot's channel in place. The releases
// are all started before the first is awaited, so they run side by side. One failure does not stop
// the others; the first is thrown after all have ended.
QCoro::Task<void> MultiviewScreen::releaseSlots()
{
    std::vector<QCoro::Task<void>> releases;
    for (int i = 0; i < 4; ++i) {
        dropRecovery(i);
        Slot &slot = *m_slots[size_t(i)];
        // Makes any opening under way outdated, so the set that waits for it returns without
        // touching the slot.
        ++slot.generation;
        releases.push_back(slot.resource.replace());
    }
    std::exception_ptr failure;
    for (auto &release : releases) {
        try {
            co_await std::move(release);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> MultiviewScreen::changeLayout(int count)
{
    if (m_busy || count == m_layout || count > m_budget.multiviewMaxTiles || (count != 2 && count != 4))
        co_return;
    QPointer<MultiviewScreen> self(this);
    // This copy is what the tiles are filled from after the release, whatever happens to the slots
    // in between.
    std::array<std::optional<MediaItem>, 4> noted;
    for (int i = 0; i < 4; ++i)
        noted[size_t(i)] = m_slots[size_t(i)]->channel;
    // Set before the first wait, so that the chips are disabled and pick and a second layout
    // change are turned away until the end.
    m_busy = true;
    changed();
    std::exception_ptr failure;
    try {
        auto releasing = releaseSlots();
        co_await std::move(releasing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->m_alive)
        co_return;
    if (!failure) {
        self->m_layout = count;
        // Going from four tiles to two with the sound on index 2 moves the sound to the first
        // tile.
        if (self->m_audio >= count)
            self->m_audio = 0;
        // Surplus slots forget their channels, so going from four to two and back to four returns
        // only the first two.
        for (int i = count; i < 4; ++i) {
            self->m_slots[size_t(i)]->channel.reset();
            self->m_slots[size_t(i)]->failed = false;
        }
        self->placeTiles();
        self->changed();
        // Every tile starts opening before the first is awaited. m_busy stays set until the last
        // has ended, and one failing tile does not stop the wait for the others.
        std::vector<QCoro::Task<void>> sets;
        for (int i = 0; i < count; ++i)
            sets.push_back(self->set(i, noted[size_t(i)]));
        for (auto &setting : sets) {
            try {
                co_await std::move(setting);
            } catch (...) {
                if (!failure)
                    failure = std::current_exception();
            }
        }
    }
    if (self && self->m_alive) {
        self->m_busy = false;
        self->changed();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> MultiviewScreen::pick(int index)
{
    if (m_busy || !m_alive || !m_state)
        co_return;
    QPointer<MultiviewScreen> self(this);
    auto asking = ChannelPicker::ask(this, *m_state);
    const std::optional<MediaItem> chosen = co_await std::move(asking);
    if (!chosen || !self || !self->m_alive)
        co_return;
    auto setting = self->set(index, *chosen);
    co_await std::move(setting);
    if (!self || !self->m_alive)
        co_return;
    // When this is the only tile with a channel it gets the sound, so a first channel put in the
    // third tile is heard although m_audio was 0. With other tiles filled the sound stays where it
    // is.
    const auto filled = std::count_if(self->m_slots.cbegin(), self->m_slots.cend(),
                                      [](const std::unique_ptr<Slot> &s) { return s->channel.has_value(); });
    if (filled == 1)
        self->setAudio(index);
}

QCoro::Task<void> MultiviewScreen::menu(int index)
{
    if (!m_alive)
        co_return;
    QPointer<MultiviewScreen> self(this);
    const std::optional<MediaItem> channel = m_slots[size_t(index)]->channel;
    QList<ChannelMenuOption> options{
        {QStringLiteral("change"), QStringLiteral("Change channel"), QStringLiteral("swap_horiz")}};
    // Both of these act on a channel, so an empty tile offers only the change.
    if (channel) {
        options << ChannelMenuOption{QStringLiteral("full"), QStringLiteral("Watch full screen"), QStringLiteral("fullscreen")}
                << ChannelMenuOption{QStringLiteral("remove"), QStringLiteral("Clear this screen"), QStringLiteral("close")};
    }
    // The number shown counts from 1: index 0 is screen 1.
    const QString title = channel ? Luro::bidi(channel->name())
                                  : Luro::tr(QStringLiteral("Screen {0}"), {QString::number(index + 1)});
    auto asking = ChannelMenuDialog::askWith(this, title, options);
    const std::optional<QString> choice = co_await std::move(asking);
    if (!choice || !self || !self->m_alive)
        co_return;
    // The ids must match those given in the options above; an id without a branch here does
    // nothing.
    if (*choice == QLatin1String("change")) {
        auto picking = self->pick(index);
        co_await std::move(picking);
    } else if (*choice == QLatin1String("full")) {
        auto watching = self->watchFullScreen(index);
        co_await std::move(watching);
    } else if (*choice == QLatin1String("remove")) {
        auto clearing = self->set(index, std::nullopt);
        co_await std::move(clearing);
    }
}

// Releases all the tiles' players before the full-screen player opens, so that they do not run
// beside it, and fills the tiles again once it has closed. The tiles also come back when resolving
// or opening fails; the error is thrown only after that.
QCoro::Task<void> MultiviewScreen::watchFullScreen(int index)
{
    const std::optional<MediaItem> channel = m_slots[size_t(index)]->channel;
    if (!channel || !m_alive || !m_state)
        co_return;
    QPointer<MultiviewScreen> self(this);
    QPointer<AppState> state = m_state;
    std::array<std::optional<MediaItem>, 4> noted;
    // Noted before the release, to fill the tiles with the same channels afterwards.
    for (int i = 0; i < 4; ++i)
        noted[size_t(i)] = m_slots[size_t(i)]->channel;
    m_fullScreen = true;
    std::exception_ptr failure;
    try {
        auto releasing = releaseSlots();
        co_await std::move(releasing);
        if (!state)
            co_return;
        auto resolving = state->playables().resolveLivePlayable(*channel);
        Playable playable = co_await std::move(resolving);
        if (!self || !self->m_alive)
            co_return;
        PlayerPage page;
        page.playlist = {playable};
        page.startIndex = 0;
        auto opening = Nav::openPlayer(self.data(), std::move(page));
        co_await std::move(opening);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->m_alive)
        co_return;
    self->m_fullScreen = false;
    // Detached, so this method ends without waiting for the tiles to open.
    for (int i = 0; i < self->m_layout; ++i)
        detach(self->set(i, noted[size_t(i)]), QStringLiteral("Multiview tile"));
    if (failure)
        std::rethrow_exception(failure);
}

// On an empty tile this opens the picker. On a filled one it moves the sound there and, if the
// tile had failed, sets the same channel again, which also gives it a new recovery.
void MultiviewScreen::activate(int index)
{
    if (!m_alive || index >= m_layout)
        return;
    const Slot &slot = *m_slots[size_t(index)];
    if (!slot.channel) {
        detach(pick(index), QStringLiteral("Multiview channel picker"));
        return;
    }
    setAudio(index);
    if (slot.failed)
        detach(set(index, slot.channel), QStringLiteral("Multiview tile"));
}

void MultiviewScreen::leave()
{
    Navigator::popIfTop(this);
}

void MultiviewScreen::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isBack(event->key())) {
        // Accepted so that the key does not travel on to the parent widgets as well.
        event->accept();
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MultiviewScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Only two tiles depend on the shape of the window; four are placed two by two in any shape.
    if (m_layout == 2 && sideBySide() != m_laidOutSide)
        placeTiles();
}

void MultiviewScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor may have measured the page before it was in its window, so the shape is
    // compared again here.
    if (m_layout == 2 && sideBySide() != m_laidOutSide)
        placeTiles();
    focusWhenShown(this, m_tiles[0]);
}
