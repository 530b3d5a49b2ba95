/*
 * Runs the live guide page: a channel preview with a programme panel, a row of group chips and the
 * programme grid. A change of the app state leads to refresh(), which picks the channels, rebuilds
 * the chips, lays out the parts and hands the grid a new frame. The grid answers through hooks
 * that select a channel, act on a programme or move the time window. These steps share the chosen
 * group, channel, programme and window start, from which frame and panel are filled afresh.
 * Watching, recording and the PIN question are coroutines, which check that the page still exists
 * before they touch it after a wait.
 */
#include "ui/screens/guide_grid/live_guide.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/guide/epg_service.h"
#include "services/settings/playback_preferences.h"
#include "services/settings/settings_store.h"
#include "state/accounts.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/friendly_error.h"
#include "state/guide_access.h"
#include "state/live_lists.h"
#include "state/playables.h"
#include "state/reminders.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/guide_grid/guide_grid_view.h"
#include "ui/screens/guide_grid/guide_paint.h"
#include "ui/screens/guide_grid/preview_tile.h"
#include "ui/screens/guide_grid/programme_dialog.h"
#include "ui/screens/guide_grid/programme_panel.h"
#include "ui/screens/home/view_picker.h"
#include "ui/screens/live/shared/guide_preview.h"
#include "ui/screens/live/shared/preview_engine.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// The notices of the programme actions (kept out of the coroutines that show them).
QString recordToFileNotice(const EpgProgramme &p, bool series)
{
    return series ? Luro::tr(QStringLiteral("Series recording set for {0}."), {Luro::bidi(p.title)})
                  : Luro::tr(QStringLiteral("Recording {0} at {1}. It will be in Recordings."),
                             {Luro::bidi(p.title), Luro::ltrText(hhmm(p.start))});
}

QString smartRecordingNotice(const EpgProgramme &p, bool recorded)
{
    return recorded ? Luro::tr(QStringLiteral("Recording {0}. It will be in Recordings once it has been on."),
                               {Luro::bidi(p.title)})
                    : Luro::tr(QStringLiteral("Recording cancelled"));
}

QString reminderNotice(const EpgProgramme &p, bool reminded)
{
    return reminded ? Luro::tr(QStringLiteral("Reminder set: {0} at {1}"), {Luro::bidi(p.title), Luro::ltrText(hhmm(p.start))})
                    : Luro::tr(QStringLiteral("Reminder removed"));
}

QString noCatchupNotice(bool channelHasCatchup)
{
    return channelHasCatchup ? Luro::tr(QStringLiteral("Catch-up isn't available for this programme."))
                             : Luro::tr(QStringLiteral("This channel doesn't have catch-up."));
}

// A dialog closed without an answer gives an empty optional, which matches no id.
bool isAnswer(const std::optional<QString> &answer, QLatin1StringView id)
{
    return answer && *answer == id;
}

LivePlaylist onePlayable(const Playable &playable)
{
    return LivePlaylist{{playable}, 0};
}

QString scrollKey(const QString &groupId)
{
    return QStringLiteral("guide-") + groupId;
}

} // namespace

// The order of construction matters: refresh() at the end uses the grid, the chips, the empty text
// and the preview, so they must exist by then.
LiveGuide::LiveGuide(AppState &state, GuideGridServices services, std::function<void()> onPickView, bool basic,
                     QWidget *parent)
    : QWidget(parent), m_state(state), m_services(std::move(services)), m_onPickView(std::move(onPickView)),
      m_basic(basic)
{
    setObjectName(QStringLiteral("live-guide"));
    FocusTile::markHost(this);
    // Without a factory from the host the page makes and owns one. This must come before the
    // preview, which takes the factory by reference.
    if (!m_services.engines) {
        m_ownEngines = std::make_unique<MpvPreviewEngineFactory>(QString(), m_state.settings().playback().hardwareDecoding());
        m_services.engines = m_ownEngines.get();
    }
    m_windowStart = GuideWindow::floorSlot(m_state.clock().now());
    m_preview = new GuidePreview(m_state, *m_services.engines, this);

    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("guide-header"));
    m_previewTile = new FocusTile(m_header);
    m_previewTile->setObjectName(QStringLiteral("guide-preview"));
    m_previewTile->setContent(new PreviewPicture(*m_preview));
    m_previewTile->setFocusedScale(1);
    m_previewTile->setRing(true);
    m_previewTile->setQuickFlash(false);
    m_previewTile->setRadius(Ui::u(12));
    // The channel is looked up when the tile is pressed, not now; before one is selected the press
    // does nothing.
    m_previewTile->setOnTap([this] {
        if (m_channel)
            detach(watchLive(*m_channel), QStringLiteral("Guide watch"));
    });
    m_panel = new ProgrammePanel(m_header);
    // In basic mode the header stays hidden, layoutParts() gives it no room and updatePanel()
    // returns at once.
    m_header->setVisible(!m_basic);

    m_toolbarRow = new QWidget;
    auto *row = new QHBoxLayout(m_toolbarRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(int(Ui::u(8)));
    m_chipArea = new QScrollArea;
    m_chipArea->setObjectName(QStringLiteral("guide-chips"));
    m_chipArea->setFrameShape(QFrame::NoFrame);
    m_chipArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipArea->setWidgetResizable(true);
    m_chipArea->setFocusPolicy(Qt::NoFocus);
    // The scroll area would take the arrow keys for scrolling before they reach the toolbar.
    m_chipArea->installEventFilter(new TvFocusPolicy(m_chipArea));
    m_chipArea->setStyleSheet(QStringLiteral("background:transparent;"));
    m_chipRow = new QWidget;
    auto *chips = new QHBoxLayout(m_chipRow);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(int(Ui::u(8)));
    // The stretch stays last and pushes the chips to the start; rebuildChips() inserts in front of
    // it.
    chips->addStretch(1);
    m_chipArea->setWidget(m_chipRow);
    FocusTile::markHost(m_chipArea->viewport());
    row->addWidget(m_chipArea, 1);
    m_nowButton = makeChip(QStringLiteral("guide-now"), Luro::tr(QStringLiteral("Now")), QStringLiteral("schedule"),
                                false, [this] { jumpToNow(); }, nullptr);
    row->addWidget(m_nowButton);
    m_toolbar = new TvGroup(m_toolbarRow, this);
    m_toolbar->setObjectName(QStringLiteral("guide-toolbar"));

    GuideGridView::Hooks hooks;
    hooks.onSelect = [this](const MediaItem &c, std::optional<EpgProgramme> p, bool block) { select(c, std::move(p), block); };
    hooks.onActivate = [this](const MediaItem &c, std::optional<EpgProgramme> p) {
        detach(activate(c, std::move(p)), QStringLiteral("Guide action"));
    };
    hooks.onEdgeKey = [this](int key) { return onGridKey(key); };
    m_grid = new GuideGridView(m_state, m_services.recorder, std::move(hooks), this);
    m_emptyText = new QLabel(Luro::tr(QStringLiteral("No channels in this group")), this);
    m_emptyText->setObjectName(QStringLiteral("guide-empty"));
    m_emptyText->setAlignment(Qt::AlignCenter);

    m_snack = new QLabel(this);
    m_snack->setObjectName(QStringLiteral("guide-snack"));
    m_snack->hide();

    m_clock = new QTimer(this);
    m_clock->setInterval(int(kClock.count()));
    // Moves the current-time line on as time passes. A hidden page skips the work.
    connect(m_clock, &QTimer::timeout, this, [this] {
        if (isVisible())
            updateFrame();
    });
    m_clock->start();

    connect(&m_state, &AppState::changed, this, &LiveGuide::refresh);
    refresh();
}

LiveGuide::~LiveGuide() = default; // the preview stops without a redraw as it goes

// Compact is asked first and so wins over wide.
GuideWindow::Form LiveGuide::form() const
{
    if (Layout::compact(this))
        return GuideWindow::Form::compact;
    return Layout::wide(this) ? GuideWindow::Form::wide : GuideWindow::Form::regular;
}

// Read from the clock at each call, so the limits move on while the page stays open.
QDateTime LiveGuide::earliest() const
{
    return GuideWindow::earliest(m_state.clock().now(), m_state.guideAccess().guideCatchupDays());
}

QDateTime LiveGuide::latestStart() const
{
    return GuideWindow::latestStart(m_state.clock().now());
}

void LiveGuide::pickChannels()
{
    // The first group that isn't locked is taken once and then kept through later refreshes. With
    // no such group, m_groupId stays empty and liveChannels() fills the grid.
    if (!m_groupId) {
        for (const Category &group : m_state.liveLists().liveGroups()) {
            if (!m_state.liveLists().isLockedGroup(group.id)) {
                m_groupId = group.id;
                break;
            }
        }
    }
    m_channels = m_groupId ? m_state.liveLists().liveIn(*m_groupId) : m_state.liveLists().liveChannels();
}

// Brings the page in line with the app state; it runs at construction, on each state change and
// after a group is chosen.
void LiveGuide::refresh()
{
    pickChannels();
    rebuildChips();
    // A channel already selected is kept even if the new list lacks it, so a refresh doesn't
    // switch the preview.
    if (!m_channel && !m_channels.isEmpty()) {
        m_channel = m_channels.first();
        startFirstPreview();
    }
    const bool none = m_channels.isEmpty();
    // With no channels, either the offer or the empty text shows, never both; with channels the
    // grid shows instead.
    const bool offer = none && m_state.catalogues().nothingAddedYet() && m_services.addSourceOffer;
    // The offer is created once, then merely shown or hidden.
    if (offer && !m_offer) {
        m_offer = m_services.addSourceOffer(this);
        m_offer->show();
    }
    if (m_offer)
        m_offer->setVisible(offer);
    m_emptyText->setVisible(none && !offer);
    m_grid->setVisible(!none);
    // Layout comes before the frame, because updateFrame() derives the cell geometry from the
    // grid's width.
    layoutParts();
    updateFrame();
    updatePanel();
}

// Takes effect once, for the first channel found. The lambda reads m_channel when it runs, so a
// selection made in between is the one played.
void LiveGuide::startFirstPreview()
{
    if (!m_firstPreviewDue)
        return;
    m_firstPreviewDue = false;
    // Right after the first frame with channels, without the pause.
    QTimer::singleShot(0, this, [this] { detach(m_preview->play(m_channel), QStringLiteral("Guide preview")); });
}

void LiveGuide::rebuildChips()
{
    const QList<Category> groups = m_state.liveLists().liveGroups();
    QString shown = m_groupId.value_or(QString());
    // The text sums up what the chips show: group 5 selected out of News and Sport gives
    // "5|5=News|7=Sport". If it equals the last one, the chips stay, and with them their focus.
    for (const Category &g : groups)
        shown += u'|' + g.id + u'=' + g.name;
    if (shown == m_chipsShown)
        return;
    m_chipsShown = shown;
    // Deleting the chips would lose the focus, so the focused chip's object name is noted first
    // and given focus again when a new chip bears it.
    const bool hadFocus = std::any_of(m_chips.cbegin(), m_chips.cend(), [](FocusTile *t) { return t->hasFocus(); });
    const QString focusedKey = hadFocus ? QApplication::focusWidget()->objectName() : QString();
    qDeleteAll(m_chips);
    m_chips.clear();
    auto *layout = static_cast<QHBoxLayout *>(m_chipRow->layout());
    for (const Category &group : groups) {
        // The lambda outlives the local list of groups, so it needs its own copy of the id.
        const QString id = group.id;
        FocusTile *chip = makeChip(QStringLiteral("guide-chip-") + id, group.name, QString(), m_groupId == id,
                                        [this, id] { detach(chooseGroup(id), QStringLiteral("Guide group")); }, nullptr);
        // The last item is the stretch; inserting before it keeps the chips in group order.
        layout->insertWidget(layout->count() - 1, chip);
        m_chips << chip;
        if (chip->objectName() == focusedKey)
            chip->setFocus();
    }
}

// The button has a corner form in the header and a toolbar form. It is replaced only when the form
// changes, and the new one takes over the focus if the old one had it.
void LiveGuide::placeViewButton(bool corner)
{
    if (m_viewButton && m_viewButton->compact() == corner)
        return;
    const bool hadFocus = m_viewButton && m_viewButton->hasFocus();
    delete m_viewButton;
    m_viewButton = new ViewButton([this] {
        if (m_onPickView)
            m_onPickView();
    }, corner, corner ? m_header : nullptr);
    // The toolbar's layout takes the button as its child; in the corner the header is its parent
    // and layoutParts() sets its place.
    if (!corner)
        static_cast<QHBoxLayout *>(m_toolbarRow->layout())->addWidget(m_viewButton);
    m_viewButton->show();
    if (hadFocus)
        m_viewButton->setFocus(Qt::OtherFocusReason);
}

// Places the parts from top to bottom, with y as the top of the next one. In basic mode the header
// and the view button are left out and the toolbar starts at 0.
void LiveGuide::layoutParts()
{
    const int w = width();
    const int h = height();
    const GuideWindow::Form f = form();
    const bool wide = f == GuideWindow::Form::wide;
    const int gap = int(Ui::u(10));
    int y = 0;
    if (!m_basic) {
        const QWidget *win = window();
        // The shape of the whole window decides, not that of this page; the wide form counts as
        // landscape in either case.
        const bool landscape = win->width() > win->height() || wide;
        if (landscape) {
            // The preview band is 36% of the window height within limits: 720 gives 259, while
            // 1080 would give 388 and is held at 360. The tile beside it is 16:9, so 640 wide at
            // 360, but no wider than the page.
            const int band = int(std::clamp(0.36 * win->height(), wide ? 190.0 : 110.0, 360.0));
            const int tileW = std::min(w, band * 16 / 9);
            m_header->setGeometry(0, 0, w, band);
            // The preview at the reading start, the panel after it: mirrored right to left.
            const bool rtl = isRightToLeft();
            const int panelX = tileW + int(Ui::u(20));
            const int panelW = std::max(0, w - panelX);
            // Right to left, the tile sits at the right edge and the panel takes what is left of
            // it, starting at 0 while there is room.
            m_previewTile->setGeometry(rtl ? w - tileW : 0, 0, tileW, band);
            m_panel->setCompact(!wide);
            m_panel->setGeometry(rtl ? w - panelX - panelW : panelX, 0, panelW, band);
            y = band;
        } else {
            // In portrait the tile spans the full width, so 400 wide gives 225 high, and the panel
            // below it takes the height it asks for.
            const int tileH = w * 9 / 16;
            m_panel->setCompact(true);
            const int panelH = m_panel->heightForWidth(w);
            m_previewTile->setGeometry(0, 0, w, tileH);
            m_panel->setGeometry(0, tileH + gap, w, panelH);
            m_header->setGeometry(0, 0, w, tileH + gap + panelH);
            y = tileH + gap + panelH;
        }
        const bool corner = f == GuideWindow::Form::compact;
        placeViewButton(corner);
        if (corner) {
            const QSize size = m_viewButton->sizeHint();
            const int x = isRightToLeft() ? int(Ui::u(6)) : m_header->width() - size.width() - int(Ui::u(6));
            m_viewButton->setGeometry(x, int(Ui::u(6)), size.width(), size.height());
            // Its face lies in the page with the preview's, which is raised again when the page
            // moves: after that turn.
            QTimer::singleShot(0, m_viewButton, [button = m_viewButton] { button->skin()->raise(); });
        }
        y += gap;
    }
    const int toolbarH = int(Ui::u(44));
    m_toolbar->setGeometry(0, y, w, toolbarH);
    y += toolbarH + int(Ui::u(6));
    // In a low window the parts above may use up the height; the area is then empty rather than
    // negative.
    const QRect area(0, y, w, std::max(0, h - y));
    m_grid->setGeometry(area);
    m_emptyText->setGeometry(area);
    if (m_offer)
        m_offer->setGeometry(area);
    // Set again with each layout, so that colour and size follow the current theme and scale.
    m_emptyText->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(15))));
}

// Builds the grid's picture from the page's current state. Whoever changes the channels, the
// window start or a recording mark calls this to make it show.
void LiveGuide::updateFrame(std::optional<QString> focusRequest)
{
    GuideFrame frame;
    frame.channels = m_channels;
    frame.windowStart = m_windowStart;
    frame.span = span();
    frame.geometry = GuideWindow::geometry(m_grid->width(), form(), Ui::textScale());
    frame.compact = form() == GuideWindow::Form::compact;
    frame.selectedKey = m_channel ? m_channel->key() : QString();
    frame.now = m_state.clock().now();
    // The request goes in ahead of the frame, because the id may name a cell that exists only in
    // the moved window.
    if (focusRequest)
        m_grid->requestFocus(*focusRequest);
    m_grid->setFrame(std::move(frame));
}

// Numbers start at 1, so the third channel of the group is 3. None is returned when the channel
// isn't in the list shown, which can happen because refresh() keeps the selected channel.
std::optional<int> LiveGuide::numberOf(const MediaItem &channel) const
{
    const QString key = channel.key();
    // Nearly always the focused row's channel: found without walking the group.
    if (const int row = m_grid->focusedRow(); row >= 0 && row < m_channels.size() && m_channels.at(row).key() == key)
        return row + 1;
    for (qsizetype i = 0; i < m_channels.size(); ++i) {
        if (m_channels.at(i).key() == key)
            return int(i + 1);
    }
    return std::nullopt;
}

// The programme must be over, the channel must have catch-up and the programme an archive; while
// examples are showing, the archive isn't required.
bool LiveGuide::watchAgain(const MediaItem &channel, const EpgProgramme &p) const
{
    return p.isPast(m_state.clock()) && channel.hasCatchup() && (p.hasArchive || m_state.accounts().showingExamples());
}

// Keeps the panel connected to one listing, that of the selected channel. updatePanel() calls this
// each time, so the early return prevents a second connection to the same notifier.
void LiveGuide::followListing()
{
    ListingNotifier *notifier = m_channel ? m_state.epg().watch(*m_channel) : nullptr;
    if (notifier == m_followed)
        return;
    // Without this, changes to the previous channel's listing would go on refreshing the panel.
    if (m_followed)
        disconnect(m_followed, nullptr, this, nullptr);
    m_followed = notifier;
    if (notifier)
        connect(notifier, &ListingNotifier::changed, this, &LiveGuide::updatePanel);
}

void LiveGuide::updatePanel()
{
    if (m_basic)
        return;
    followListing();
    ProgrammePanelData data;
    data.now = m_state.clock().now();
    if (m_channel) {
        const EpgService &epg = m_state.epg();
        data.channel = m_channel;
        data.number = numberOf(*m_channel);
        // With no programme selected the panel shows what is on now, as it does after jumpToNow()
        // or when a group is chosen.
        data.programme = m_programme ? m_programme : epg.nowOn(*m_channel, data.now);
        // Tells a listing that hasn't been loaded from one that is there but has nothing to show.
        data.listingKnown = epg.peek(*m_channel).has_value();
        if (data.programme) {
            data.next = epg.nextAfter(*m_channel, *data.programme);
            data.watchAgain = watchAgain(*m_channel, *data.programme);
        }
    }
    m_panel->setData(std::move(data));
}

// The limits are worked out anew for the move. The focus request goes out even if they hold the
// window where it is.
void LiveGuide::shiftWindow(int steps, const QString &focusId)
{
    m_windowStart = GuideWindow::shifted(m_windowStart, steps, earliest(), latestStart());
    updateFrame(focusId);
}

void LiveGuide::select(const MediaItem &channel, std::optional<EpgProgramme> programme, bool block)
{
    // Must be compared before m_channel is overwritten. Moving along one row changes the programme
    // and the panel but leaves the preview running.
    const bool changed = !m_channel || m_channel->key() != channel.key();
    m_onBlock = block;
    m_channel = channel;
    m_programme = std::move(programme);
    if (changed)
        m_grid->setSelectedKey(channel.key());
    updatePanel();
    if (changed)
        m_preview->schedule(channel);
}

void LiveGuide::jumpToNow()
{
    m_windowStart = GuideWindow::floorSlot(m_state.clock().now());
    // Dropping the programme lets the panel fall back to what is on now; the channel stays
    // selected.
    m_programme.reset();
    updateFrame();
    updatePanel();
}

// Collects the state for edgeRule() and carries out its answer. The return value tells the grid
// whether the key was used.
bool LiveGuide::onGridKey(int key)
{
    GuideWindow::EdgeInput in;
    in.hasChannel = m_channel.has_value();
    in.onBlock = m_onBlock;
    if (!in.hasChannel || !in.onBlock)
        return false;
    in.programme = m_programme;
    in.channelKey = m_channel->key();
    in.windowStart = m_windowStart;
    in.span = span();
    in.earliestStart = earliest();
    in.latestStart = latestStart();
    // Takes the listing if it is already there and doesn't wait for one. With an empty list
    // edgeRule() finds no neighbours and works with the focused programme alone.
    in.listing = m_state.epg().peek(*m_channel).value_or(QList<EpgProgramme>());
    const GuideWindow::EdgeKey edge = key == Qt::Key_Left ? GuideWindow::EdgeKey::left
        : key == Qt::Key_Right                             ? GuideWindow::EdgeKey::right
                                                           : GuideWindow::EdgeKey::other;
    const GuideWindow::EdgeResult result = GuideWindow::edgeRule(in, edge);
    // Tests whether a move is set, not its size: at the latest start the key is handled without
    // one.
    if (result.steps)
        shiftWindow(*result.steps, result.focusId);
    return result.handled;
}

// Opens a group, after the PIN if it is locked. A wrong PIN, or a host that provides no PIN
// question, leaves the current group in place.
QCoro::Task<void> LiveGuide::chooseGroup(QString groupId)
{
    QPointer<LiveGuide> self = this;
    AppState &state = m_state;
    if (state.liveLists().isLockedGroup(groupId)) {
        if (!m_services.askPin)
            co_return;
        // A copy of the function in the coroutine keeps it alive during the question even if the
        // page, and m_services with it, goes away.
        auto ask = m_services.askPin;
        auto asking = ask(this);
        const bool confirmed = co_await std::move(asking);
        if (!self || !confirmed)
            co_return;
        state.liveLists().unlockGroups();
    }
    // The old group's scroll position must be saved before m_groupId changes and the grid gets
    // other rows.
    if (m_groupId)
        m_scrollOf.insert(scrollKey(*m_groupId), m_grid->scrollY());
    m_groupId = groupId;
    refresh();
    // Comes after refresh(), so that the position applies to the new group's rows; a group not
    // opened before starts at 0.
    m_grid->setScrollY(m_scrollOf.value(scrollKey(groupId), 0));
    const QList<MediaItem> first = state.liveLists().liveIn(groupId);
    if (!first.isEmpty())
        select(first.first(), std::nullopt);
}

// Plays the channel selected by now, which may differ from the one just watched; the fallback
// serves when none is selected.
void LiveGuide::resumePreview(const MediaItem &fallback)
{
    detach(m_preview->play(m_channel.value_or(fallback)), QStringLiteral("Guide preview"));
}

// Stops the preview, resolves the group into a playlist and opens the player on the channel.
// m_watching stays set throughout and is cleared by watchFailed() or playThenResume(), so a new
// way out of this method must clear it too.
QCoro::Task<void> LiveGuide::watchLive(MediaItem channel)
{
    // A second OK while the first watch resolves or plays is ignored.
    if (m_watching)
        co_return;
    m_watching = true;
    QPointer<LiveGuide> self = this;
    AppState &state = m_state;
    // Copied before the first wait, so the playlist holds the channels shown at the press even if
    // the group changes meanwhile.
    const QList<MediaItem> playlistChannels = m_channels;
    const SharedOutcome<> release = m_preview->stop();
    // Gives the preview time to let go of its stream before the player opens, but no longer than
    // kReleaseWait.
    auto released = waitAtMost(state, release, kReleaseWait);
    co_await std::move(released);
    if (!self)
        co_return;
    QPair<QList<Playable>, int> playlist;
    try {
        auto resolving = state.playables().resolveLivePlaylist(playlistChannels, channel);
        playlist = co_await std::move(resolving);
    } catch (...) {
        // The text must be made inside the handler, where std::current_exception() still refers to
        // this error.
        const QString text = friendlyError(std::current_exception());
        if (self)
            self->watchFailed(text, channel);
        co_return;
    }
    if (!self)
        co_return;
    // A negative index, meaning no position in the list, becomes 0, the first entry.
    auto playing = playThenResume(LivePlaylist{playlist.first, std::max(0, playlist.second)}, channel);
    co_await std::move(playing);
}

// The common way out when a channel or a catch-up programme can't be resolved: allows watching
// again, says why and brings the preview back.
void LiveGuide::watchFailed(const QString &text, const MediaItem &channel)
{
    m_watching = false;
    snack(text);
    resumePreview(channel);
}

// Waits until the player page has closed, then frees m_watching and restarts the preview. A player
// that fails shows a message and ends the same way; with no player given, the preview simply
// resumes.
QCoro::Task<void> LiveGuide::playThenResume(LivePlaylist playlist, MediaItem channel)
{
    QPointer<LiveGuide> self = this;
    if (m_services.openPlayer) {
        auto open = m_services.openPlayer;
        try {
            auto playing = open(this, playlist);
            co_await std::move(playing);
        } catch (...) {
            if (self)
                self->snack(friendlyError(std::current_exception()));
        }
    }
    if (!self)
        co_return;
    m_watching = false;
    resumePreview(channel);
}

// The time decides: no programme or one on now is watched live, a coming one brings up the
// reminder and recording question, and a past one plays from catch-up or gives a notice that it
// can't.
QCoro::Task<void> LiveGuide::activate(MediaItem channel, std::optional<EpgProgramme> programme)
{
    QPointer<LiveGuide> self = this;
    AppState &state = m_state;
    const QDateTime now = state.clock().now();
    if (!programme || programme->isOnAt(now)) {
        auto watching = watchLive(channel);
        co_await std::move(watching);
        co_return;
    }
    const EpgProgramme p = *programme;
    if (p.start > now) {
        // Channels with catch-up use the smart recording kept by the reminders; others are
        // recorded to a file.
        const bool toFile = !channel.hasCatchup();
        auto asking = remindOrRecord(channel, p, toFile);
        const std::optional<QString> answer = co_await std::move(asking);
        // Closing the dialog without a choice changes nothing.
        if (!self || !answer)
            co_return;
        const bool series = isAnswer(answer, QLatin1StringView("series"));
        if ((isAnswer(answer, QLatin1StringView("record")) || series) && toFile) {
            if (!m_services.recorder)
                co_return;
            auto recording = m_services.recorder->recordToFile(this, channel, p, series);
            const bool confirmed = co_await std::move(recording);
            if (!self || !confirmed)
                co_return;
            updateFrame(); // the programme's record mark
            snack(recordToFileNotice(p, series));
            co_return;
        }
        if (isAnswer(answer, QLatin1StringView("record"))) {
            state.reminders().toggleSmartRecording(channel, p);
            updateFrame();
            // Asked after the toggle, so the notice names the new state: recording if it was
            // switched on, cancelled if it was switched off.
            snack(smartRecordingNotice(p, state.reminders().isSmartRecorded(channel, p)));
            co_return;
        }
        // An answer not dealt with above toggles the reminder; the notice again reads the state
        // after the change.
        state.reminders().toggleReminder(channel, p);
        updateFrame();
        snack(reminderNotice(p, state.reminders().hasReminder(channel, p)));
        co_return;
    }

    // The same test as watchAgain() without the check for being past, which the cases above have
    // already settled.
    if (channel.hasCatchup() && (p.hasArchive || state.accounts().showingExamples())) {
        if (m_watching)
            co_return;
        std::optional<Playable> playable;
        // Held while the address is resolved, so a second press can't start another one.
        m_watching = true;
        try {
            auto resolving = state.playables().resolveCatchupPlayable(channel, p);
            playable = co_await std::move(resolving);
        } catch (...) {
            const QString text = friendlyError(std::current_exception());
            if (self)
                self->watchFailed(text, channel);
            co_return;
        }
        if (!self)
            co_return;
        m_watching = false;
        // The preview is stopped only once there is something to play; with no playable it runs on
        // and the notice below appears.
        if (playable) {
            // Taken again for the playback itself; playThenResume() clears it.
            m_watching = true;
            const SharedOutcome<> release = m_preview->stop();
            auto released = waitAtMost(state, release, kReleaseWait);
            co_await std::move(released);
            if (!self)
                co_return;
            auto playing = playThenResume(onePlayable(*playable), channel);
            co_await std::move(playing);
            co_return;
        }
    }
    // Reached for a past programme without an archive, on a channel without catch-up, or when
    // resolving gave nothing; the text depends on whether the channel has catch-up.
    snack(noCatchupNotice(channel.hasCatchup()));
}

QCoro::Task<std::optional<QString>> LiveGuide::remindOrRecord(MediaItem channel, EpgProgramme p, bool toFile)
{
    AppState &state = m_state;
    const bool reminded = state.reminders().hasReminder(channel, p);
    // When recording goes to a file, a smart recording isn't looked up and counts as not set.
    const bool recorded = !toFile && state.reminders().isSmartRecorded(channel, p);
    // Joined first and marked left to right as one piece, so that start and end keep their order
    // in right-to-left text.
    const QString times = Luro::ltrText(hhmm(p.start) + QStringLiteral(" – ") + hhmm(p.end));
    auto asking = ProgrammeDialog::ask(this, Luro::bidi(p.title), times, programmeChoices(reminded, recorded, toFile));
    co_return co_await std::move(asking);
}

// Shows one notice at a time; a new one replaces the text of the last and starts its own waiting
// time.
void LiveGuide::snack(const QString &text)
{
    m_snack->hide();
    m_snack->setText(text);
    m_snack->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:12px;padding:12px 20px;"
                                          "font-size:%3px;font-weight:600;}")
                               .arg(N3::text().name(), N3::surface2().name())
                               .arg(qRound(Ui::u(15))));
    // The size must be settled after text and style, since padding and font count towards it, and
    // before the move, which centres by it.
    m_snack->adjustSize();
    m_snack->move((width() - m_snack->width()) / 2, height() - m_snack->height() - int(Ui::u(24)));
    m_snack->show();
    m_snack->raise();
    // Raising the ticket makes earlier waits void: when the wait of notice 1 ends while notice 2
    // shows, 1 no longer equals 2 and the label stays.
    detach(hideSnackLater(++m_snackTicket), QStringLiteral("Guide notice"));
}

QCoro::Task<void> LiveGuide::hideSnackLater(quint64 ticket)
{
    QPointer<LiveGuide> self = this;
    Timers &timers = m_state.timers();
    auto waiting = timers.sleep(kSnack);
    co_await std::move(waiting);
    if (self && self->m_snackTicket == ticket)
        self->m_snack->hide();
}

QString LiveGuide::snackText() const
{
    return m_snack->text();
}

bool LiveGuide::snackShown() const
{
    return m_snack->isVisible();
}

void LiveGuide::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), N3::bg());
}

// The frame follows the layout, because the pixels per minute depend on the grid's new width.
void LiveGuide::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
    updateFrame();
}

void LiveGuide::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The preview runs only while the page is shown; hideEvent() switches it off again.
    m_preview->setActive(true, m_channel);
}

void LiveGuide::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    if (m_grid->isVisible()) {
        // Must be read before the grid takes focus, which may itself pick a cell. If a cell had
        // focus earlier, the grid is left to return to it.
        const bool first = m_grid->focusedId().isEmpty();
        m_grid->setFocus(Qt::OtherFocusReason);
        if (!first)
            return;
        // The first focus: the row's first programme (the one on now), else its channel cell.
        const int row = m_grid->focusedRow();
        const QList<GuideCell> cells = m_grid->cellsOf(row);
        const auto programme = std::find_if(cells.cbegin(), cells.cend(),
                                            [](const GuideCell &c) { return c.kind != GuideCell::Kind::channel; });
        // A row with nothing but its channel cell keeps the focus the grid has chosen.
        if (programme != cells.cend())
            m_grid->focusCell(row, programme->id);
    } else if (!m_chips.isEmpty())
        m_chips.first()->setFocus(Qt::OtherFocusReason);
}

void LiveGuide::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_preview->setActive(false, m_channel);
}
