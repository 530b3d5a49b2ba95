/*
 * Shows the sport hits of the guide in two sections under a row of filter chips, and keeps them
 * current. Everything goes through refresh(): the guide's changed signal, the timer, the chips and
 * finished actions call it, and it computes m_listing, then the controls, then the content.
 * Content is rebuilt only when its signature differs, and its tiles are made in steps as the view
 * or the focus comes near them. Much of the remaining code keeps the focus in place across
 * rebuilds and while other pages lie above.
 */
#include "ui/screens/sport/sport_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/guide/guide_index.h"
#include "services/player_budget.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/guide_access.h"
#include "state/live_lists.h"
#include "state/reminders.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/wrap_layout.h"
#include "ui/screens/live/shared/guide_hit_tile.h"
#include "ui/screens/live/shared/live_notice.h"
#include "ui/screens/multiview/multiview_routes.h"
#include "ui/screens/sign_in/add_source_offer.h"
#include "ui/screens/sign_in/sign_in_services.h"
#include "ui/screens/sport/my_teams_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kSportDot = QStringLiteral("  \u00b7  ");

// The identity of a hit on screen: its channel, start and title.
QString hitIdentity(const GuideHit &hit)
{
    return hit.channel.key() + u'|' + QString::number(hit.prog.start) + u'|' + hit.prog.title;
}

QLabel *mutedLine(const QString &text, const QString &key, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setFont(Layout::textFont(15, 500));
    label->setStyleSheet(QStringLiteral("color:%1;").arg(N3::muted().name()));
    return label;
}

// The sections' column: its entries lie at fixed places, so that one more built entry moves
// nothing else; a new width is handed on.
class EntryColumn final : public QWidget
{
public:
    using QWidget::QWidget;
    // Called on each resize; placeEntries() sets it to lay out the entries built so far.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *) override
    {
        if (onResize)
            onResize();
    }
};

// The test may be called after the state has gone, so it holds a QPointer; in that case it answers
// false.
std::function<bool(const MediaItem &)> keptAwayIn(AppState &st)
{
    QPointer<AppState> state = &st;
    return [state](const MediaItem &channel) { return state && state->liveLists().channelKeptAway(channel); };
}

} // namespace

SportScreen::SportScreen(QWidget *parent)
    : QWidget(parent), m_timer(new QTimer(this)), m_scroll(new QScrollArea), m_controls(new QWidget),
      m_content(new QWidget)
{
    setObjectName(QStringLiteral("sport"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll->setObjectName(QStringLiteral("sport-scroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    // The selector limits the style to the scroll area itself, so the widgets inside don't inherit
    // the transparent background.
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_scroll->viewport()->setAutoFillBackground(false);
    // The scroll area would take the arrow keys for scrolling before they reach the page.
    m_scroll->installEventFilter(new TvFocusPolicy(m_scroll));
    outer->addWidget(new TvGroup(m_scroll, this));

    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("sport-page"));
    m_column = new QVBoxLayout(page);
    const int gutter = qRound(Layout::gutterAt(Ui::designWidth()));
    m_column->setContentsMargins(gutter, qRound(Ui::u(16) + Ui::tvSafe().top()), gutter, qRound(Ui::u(24)));
    m_column->setSpacing(qRound(Ui::u(12)));
    m_column->addWidget(makeHeader());
    m_column->addWidget(mutedLine(Luro::tr(QStringLiteral("Matches, races and fights found in your TV guide. OK on one "
                                                          "that's on now to watch, or on a later one to get a reminder.")),
                                  QStringLiteral("sport-intro"), page));

    m_controls->setObjectName(QStringLiteral("sport-controls"));
    m_controlRow = new WrapLayout(qRound(Ui::u(8)), qRound(Ui::u(8)), m_controls);
    m_column->addWidget(new TvGroup(m_controls, page));

    m_content->setObjectName(QStringLiteral("sport-content"));
    m_contentColumn = new QVBoxLayout(m_content);
    m_contentColumn->setContentsMargins(0, qRound(Ui::u(8)), 0, 0);
    m_contentColumn->setSpacing(qRound(Ui::u(8)));
    m_column->addWidget(m_content, 1);
    m_scroll->setWidget(page);
    // The shell's backdrop shows through; setWidget turned the page's own fill on.
    page->setAutoFillBackground(false);
    // The tiles' skins lie on the page and move with it: a scroll moves one widget, not one skin
    // per tile built.
    FocusTile::markHost(page);
    // Scrolling is one of the two triggers for building more tiles; a tile gaining the focus is
    // the other.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { growIfNear(); });

    m_timer->setObjectName(QStringLiteral("sport-timer"));
    m_timer->setInterval(kRefreshEvery);
    connect(m_timer, &QTimer::timeout, this, [this] {
        // The tick count is part of the content signature, so a timed refresh rebuilds the tiles
        // even when the hits are the same. A refresh from elsewhere leaves the count alone.
        ++m_ticks;
        refresh();
    });
    m_timer->start();

    // After the first frame, when the page lies under the state's scope.
    QTimer::singleShot(0, this, [this] {
        if (AppState *st = state()) {
            // Connected before the loads start, so that changes they cause reach refresh().
            connect(&st->guide(), &GuideIndex::changed, this, &SportScreen::refresh);
            detach(firstLoads(), QStringLiteral("Loading the sport"));
        }
        refresh();
    });
}

// Members are destroyed before the QWidget base deletes its children. Without this call m_signIn
// would go first and the content widgets after it.
SportScreen::~SportScreen()
{
    // The offer goes before the sign-in services it was made with.
    clearContent();
}

// Finds the state on first use and remembers it. A failed lookup isn't remembered, so a call made
// before the page lies under a scope doesn't spoil later ones. Callers have to handle null.
AppState *SportScreen::state()
{
    if (!m_state) {
        m_state = AppScope::tryOf(this);
        if (!m_state)
            return nullptr;
    }
    return m_state.data();
}

// Only the tiles built so far, in screen order; hits further down may not have one yet.
QList<GuideHitTile *> SportScreen::tiles() const
{
    return m_tiles;
}

// Loads the live channels first and the guide after them. The task runs detached, so the screen or
// the state may be gone when an await returns, and both are checked before the next step.
QCoro::Task<void> SportScreen::firstLoads()
{
    QPointer<SportScreen> self = this;
    QPointer<AppState> st = state();
    if (!st)
        co_return;
    auto live = st->catalogues().ensureLoaded(MediaKind::live);
    co_await std::move(live);
    if (!self || !st)
        co_return;
    auto guide = st->guideAccess().ensureGuide();
    co_await std::move(guide);
}

QWidget *SportScreen::makeHeader()
{
    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("sport-header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(10)));
    // The text is the name of a glyph, which the icon font set below draws as a picture, so it
    // must not be translated.
    auto *icon = new QLabel(QStringLiteral("sports_soccer"));
    icon->setObjectName(QStringLiteral("sport-header-icon"));
    icon->setFont(IconGlyphs::font(Ui::u(30)));
    icon->setStyleSheet(QStringLiteral("color:%1;").arg(N3::accent().name()));
    row->addWidget(icon);
    auto *title = new QLabel(Luro::tr(QStringLiteral("Sport")));
    title->setObjectName(QStringLiteral("sport-title"));
    title->setFont(Layout::textFont(30, 900));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(N3::text().name()));
    row->addWidget(title);
    // Hidden until refresh() finds a guide being reloaded.
    m_headerSpinner = new Spinner(16);
    m_headerSpinner->setObjectName(QStringLiteral("sport-spinner"));
    m_headerSpinner->hide();
    row->addWidget(m_headerSpinner);
    row->addStretch(1);
    m_refresh = makeIconButton(QStringLiteral("refresh"), QStringLiteral("Refresh guide"), N3::text());
    m_refresh->setObjectName(QStringLiteral("sport-refresh"));
    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (AppState *st = state())
            detach(st->guideAccess().ensureGuide(true), QStringLiteral("Refreshing the guide"));
    });
    row->addWidget(m_refresh);
    return new TvGroup(header);
}

// The one way to bring the screen up to date. A call that arrives while one is running is dropped,
// not queued: rebuilding deletes widgets and moves the focus, which could otherwise lead back in
// here halfway through.
void SportScreen::refresh()
{
    AppState *st = state();
    if (!st || m_building)
        return;
    m_building = true;
    const GuideIndex &guide = st->guide();
    const TextSet teams = st->settings().guide().myTeams();
    m_listing = SportListing::of(st->guide().sport(), m_filters, teams, keptAwayIn(*st));
    // Stores the fallback too. If the chosen sport has gone from the guide, the filter is now
    // "All" and doesn't jump back when that sport returns.
    m_filters.sport = m_listing.sport;

    // Shown only for a reload over a guide that is already there; the first load is reported in
    // the content area.
    m_headerSpinner->setVisible(guide.loading() && guide.loadedAt().has_value());
    m_refresh->setEnabled(!guide.loading());
    // Has to come before buildContent(), which may hand the focus to m_matchDay, made here on the
    // first run.
    buildControls(teams);
    buildContent(*st);
    m_building = false;
}

// The first three chips are made once and kept, so their pointers stay valid. The team chooser and
// the sport chips are replaced as a group when the chooser's label or the list of chips changes;
// otherwise only the selected states are updated.
void SportScreen::buildControls(const TextSet &teams)
{
    // One string stands for the whole chip list, which makes the comparison with the last build a
    // plain string test.
    const QString shown = m_listing.chips.join(u'|');
    if (!m_matchDay) {
        m_matchDay = makeChip(QStringLiteral("sport-match-day"), Luro::tr(QStringLiteral("Match day")),
                              QStringLiteral("grid_view"), false,
                              [this] { detach(matchDay(), QStringLiteral("Match day")); }, m_controls,
                              ChipFace::Kind::tonal);
        m_liveOnly = makeChip(QStringLiteral("sport-live-only"), Luro::tr(QStringLiteral("Live events only")), QString(),
                              false, [this] {
                                  m_filters.liveOnly = !m_filters.liveOnly;
                                  refresh();
                              }, m_controls, ChipFace::Kind::toggle);
        m_myTeams = makeChip(QStringLiteral("sport-my-teams"), Luro::tr(QStringLiteral("My teams")), QString(), false,
                             [this] {
                                 m_filters.myTeams = !m_filters.myTeams;
                                 refresh();
                             }, m_controls, ChipFace::Kind::toggle);
        for (FocusTile *control : {m_matchDay, m_liveOnly, m_myTeams})
            m_controlRow->addWidget(control);
    }
    // The tap handlers change only the filters; the look follows from them here, so there is one
    // source for it.
    chipFaceOf(m_liveOnly)->setSelected(m_filters.liveOnly);
    chipFaceOf(m_myTeams)->setSelected(m_filters.myTeams);
    m_myTeams->setEnabled(!teams.isEmpty());
    chipFaceOf(m_myTeams)->update();

    const QString teamsLabel =
        Luro::tr(teams.isEmpty() ? QStringLiteral("Choose my teams") : QStringLiteral("Change my teams"));
    if (!m_teams || chipFaceOf(m_teams)->label() != teamsLabel || shown != m_chipsShown) {
        // The replaced chips include the one that may hold the focus, for example
        // "sport-chip-Golf". Its object name is noted so that its successor can be given the
        // focus. The three permanent chips are left out, as they aren't deleted.
        QWidget *focus = QApplication::focusWidget();
        const QString focusedKey =
            focus && m_controls->isAncestorOf(focus) && focus != m_matchDay && focus != m_liveOnly && focus != m_myTeams
                ? focus->objectName()
                : QString();
        // Deleted at once and not with deleteLater(): an old chip still among the children would
        // share its object name with the new one and could be found by the search below. Deletion
        // also takes the chips out of the layout.
        delete m_teams;
        qDeleteAll(m_chips);
        m_chips.clear();
        m_teams = makeChip(QStringLiteral("sport-teams"), teamsLabel, QStringLiteral("edit"), false,
                           [this] { detach(chooseTeams(), QStringLiteral("Choosing my teams")); }, m_controls);
        m_controlRow->addWidget(m_teams);
        for (const QString &name : std::as_const(m_listing.chips)) {
            const bool all = name == SportFilters::allSports();
            // The object name carries the untranslated sport, which the selection below compares
            // against; only the label is translated.
            FocusTile *chip = makeChip(QStringLiteral("sport-chip-") + name, Luro::tr(name),
                                       all ? QString() : sportIcon(name), false, [this, name] {
                                           m_filters.sport = name;
                                           refresh();
                                       }, m_controls);
            m_controlRow->addWidget(chip);
            m_chips << chip;
        }
        m_chipsShown = shown;
        // If the focused sport has no chip any more, nothing matches and the focus isn't restored
        // here.
        for (QWidget *control : m_controls->findChildren<FocusTile *>()) {
            if (!focusedKey.isEmpty() && control->objectName() == focusedKey)
                control->setFocus(Qt::OtherFocusReason);
        }
    }
    for (FocusTile *chip : std::as_const(m_chips))
        chipFaceOf(chip)->setSelected(chip->objectName() == QStringLiteral("sport-chip-") + m_listing.sport);
}

// Condenses what the content depends on into one number, so that buildContent() can tell whether
// the widgets on screen still fit. Anything new that changes what is shown has to be mixed in
// here, or the screen keeps its old content.
quint64 SportScreen::contentSignature(AppState &st) const
{
    const GuideIndex &guide = st.guide();
    size_t seed = qHash(m_ticks);
    const auto mix = [&seed](const auto &value) { seed = qHashMulti(seed, value); };
    if (!m_listing.shown.isEmpty()) {
        for (const QList<GuideHit> *section : {&m_listing.onNow, &m_listing.comingUp}) {
            // The sizes mark where one section ends. When the first of three coming hits starts
            // beside one already on, the sequence of hits may stay the same, but the sizes go from
            // 1 and 3 to 2 and 2.
            mix(section->size());
            for (const GuideHit &hit : *section) {
                mix(hit.channel.key());
                mix(hit.prog.start);
                mix(hit.prog.title);
            }
        }
        // The bells of the tiles built so far.
        for (const GuideHitTile *tile : m_tiles) {
            const GuideHit &hit = tile->hit();
            mix(hit.isFuture() && st.reminders().hasReminder(hit.channel, hitProgramme(hit)));
        }
        return seed;
    }
    // Without hits the content is a spinner, the offer to add a source or a status line. These are
    // the values that choose between them or shape the status text.
    mix(guide.loading());
    mix(guide.loadedAt().has_value());
    mix(guide.sportComputed());
    mix(guide.error().value_or(QString()));
    mix(st.catalogues().nothingAddedYet());
    mix(m_filters.sport);
    mix(m_filters.liveOnly);
    return seed | 1; // never the signature of the sections
}

// Empties the content area and forgets everything built in it. The raw pointers and m_sections are
// dropped before the widgets are deleted, so that if a deletion triggers growIfNear(), it finds no
// sections and returns.
void SportScreen::clearContent()
{
    m_tiles.clear();
    m_entries.clear();
    m_entryTops.clear();
    m_entryWidgets.clear();
    m_sections = nullptr;
    m_built = 0;
    while (QLayoutItem *item = m_contentColumn->takeAt(0)) {
        // A layout item doesn't own its widget, so both are deleted. For a stretch widget() is
        // null and the first delete does nothing. Tiles and headings go with the sections' column,
        // their parent.
        delete item->widget();
        delete item;
    }
}

// Replaces the content when its signature has changed and then repairs the focus. Four cases are
// tried in turn: hits still being computed, nothing added yet, hits to show, and a status line for
// the rest.
void SportScreen::buildContent(AppState &st)
{
    const quint64 signature = contentSignature(st);
    // Leaving the widgets alone keeps the scroll position, the focus and the tiles already built.
    if (signature == m_contentShown)
        return;
    m_contentShown = signature;

    QWidget *focus = QApplication::focusWidget();
    const bool focusInContent = focus && m_content->isAncestorOf(focus);
    QString focusedHit;
    // The tile itself is about to be deleted, so its hit's identity is kept and matched against
    // the new tiles afterwards.
    if (const auto *tile = focusInContent ? qobject_cast<GuideHitTile *>(focus) : nullptr)
        focusedHit = hitIdentity(tile->hit());
    const int wasBuilt = m_built;
    // Nothing is left holding the focus while the old content goes.
    if (focusInContent)
        m_content->setFocus(Qt::OtherFocusReason);
    clearContent();

    const GuideIndex &guide = st.guide();
    // Tested first, so that a loaded guide whose sport hits are still being worked out isn't
    // reported as having no sport.
    if (m_listing.shown.isEmpty() && guide.loadedAt() && !guide.sportComputed()) {
        auto *spinner = new Spinner(40, m_content);
        spinner->setObjectName(QStringLiteral("sport-loading"));
        spinner->setMinimumHeight(qRound(Ui::u(160)));
        m_contentColumn->addWidget(spinner);
    } else if (m_listing.shown.isEmpty() && st.catalogues().nothingAddedYet()) {
        // Made on first need and kept as a member, because the offer is handed a reference to it
        // and later offers use it again.
        if (!m_signIn)
            m_signIn = std::make_unique<ProgramSignInServices>();
        auto *offer = new AddSourceOffer(*m_signIn, AddSourceOffer::Options{}, m_content);
        offer->setObjectName(QStringLiteral("sport-add-source"));
        m_contentColumn->addWidget(offer);
    } else if (!m_listing.shown.isEmpty()) {
        // Both sections are listed even when one has no hits. Two hits on now and none to come
        // give five entries: a heading, two tiles, a heading and an empty line.
        for (int section = 0; section < 2; ++section) {
            const QList<GuideHit> &hits = section == 0 ? m_listing.onNow : m_listing.comingUp;
            m_entries << Entry{Entry::Kind::heading, section};
            // The listing counts finished programmes as shown but puts them in neither section, so
            // both can be empty here.
            if (hits.isEmpty())
                m_entries << Entry{Entry::Kind::empty, section};
            for (int i = 0; i < hits.size(); ++i)
                m_entries << Entry{Entry::Kind::tile, section, i};
        }
        placeEntries();
        // The first tile takes the focus the first time tiles come, or when the focus was in
        // the content with no tile to go back to.
        const bool focusFirst = (!m_tilesFocused && focusedHit.isEmpty() && (!focus || focus == this || isAncestorOf(focus)))
                                || (focusInContent && focusedHit.isEmpty());
        // The column may not have its final width yet. Entries built below take the width it has,
        // and its onResize lays them out again once the layout sizes it.
        m_contentColumn->addWidget(m_sections);
        m_contentColumn->addStretch(1);
        // Builds at least as many entries as before, so that the old scroll position and focused
        // tile have their counterparts. The other bound is two views down, with 720 as the least
        // height: a viewport not yet laid out still gets entries down to 1440, one of 800 down to
        // 1600.
        growSections(std::max(wasBuilt, entriesAbove(2 * std::max(m_scroll->viewport()->height(), 720))), focusFirst);
    } else {
        const bool filtered = m_filters.sport != SportFilters::allSports() || m_filters.liveOnly;
        m_contentColumn->addWidget(new GuideStatus(
            guide,
            filtered ? QStringLiteral("Nothing matching right now \u2014 try another filter.")
                     : QStringLiteral("No sport found in the guide for the rest of today."),
            m_content));
    }
    // Sections have added their own stretch; this one keeps the other kinds of content at the top.
    if (m_entries.isEmpty())
        m_contentColumn->addStretch(1);

    // The order of choice is the tile of the same hit, then the first tile, then the "Match day"
    // chip, which exists in every state of the screen. A focus that was outside the content is
    // left where it is.
    if (!focusedHit.isEmpty()) {
        GuideHitTile *again = nullptr;
        for (GuideHitTile *tile : std::as_const(m_tiles)) {
            if (hitIdentity(tile->hit()) == focusedHit) {
                again = tile;
                break;
            }
        }
        if (!again && !m_tiles.isEmpty())
            again = m_tiles.first();
        if (again)
            again->setFocus(Qt::OtherFocusReason);
        else
            m_matchDay->setFocus(Qt::OtherFocusReason);
    } else if (focusInContent && m_tiles.isEmpty()) {
        m_matchDay->setFocus(Qt::OtherFocusReason);
    }
}

// Computes the place of every entry before any is built. m_entryTops holds one value more than
// m_entries, the last being the total height. With a gap of 8, a heading of 30 and tiles of 64, a
// heading and two tiles give 0, 38, 110 and 182, and the first tile's height is 110 - 38 - 8 = 64.
void SportScreen::placeEntries()
{
    auto *column = new EntryColumn(m_content);
    column->setObjectName(QStringLiteral("sport-sections"));
    column->onResize = [this] {
        for (int i = 0; i < m_built; ++i) {
            if (QWidget *w = m_entryWidgets.value(i))
                w->setGeometry(0, m_entryTops[i], m_sections->width(), m_entryTops[i + 1] - m_entryTops[i] - m_gap);
        }
    };
    m_sections = column;
    m_gap = qRound(Ui::u(8));
    // The gap is added once here and once more below, so a heading stands a little further from
    // its first tile.
    const int heading = QFontMetrics(Layout::textFont(17, 800)).height() + m_gap;
    const int empty = QFontMetrics(Layout::textFont(15, 500)).height();
    const int tile = qRound(Ui::u(64));
    m_entryTops = {0};
    for (const Entry &entry : std::as_const(m_entries)) {
        const int height = entry.kind == Entry::Kind::heading ? heading : entry.kind == Entry::Kind::empty ? empty : tile;
        m_entryTops << m_entryTops.last() + height + m_gap;
    }
    // The full height is set from the start, so the scroll bar has its final range and doesn't
    // shift while tiles are added.
    m_sections->setFixedHeight(m_entryTops.last());
}

// Counts the entries whose top lies above y, leaving out the closing total. For tops 0, 38, 110
// and the total 182, y = 110 gives 2, y = 111 gives 3 and anything larger stays at 3. m_entryTops
// must not be empty, so this is called only after placeEntries().
int SportScreen::entriesAbove(int y) const
{
    const auto at = std::lower_bound(m_entryTops.cbegin(), m_entryTops.cend() - 1, y);
    return int(at - m_entryTops.cbegin());
}

// Builds entries in order up to the given count. m_built only rises, so a smaller count does
// nothing and a larger one is cut to the number of entries.
void SportScreen::growSections(int upTo, bool focusFirst)
{
    const int end = std::min(upTo, int(m_entries.size()));
    for (; m_built < end; ++m_built) {
        // makeEntry() appends each tile to m_tiles, so the wish for focus reaches the first tile
        // only.
        QWidget *w = makeEntry(m_entries[m_built], focusFirst && m_tiles.isEmpty());
        w->setGeometry(0, m_entryTops[m_built], m_sections->width(),
                       m_entryTops[m_built + 1] - m_entryTops[m_built] - m_gap);
        // A child added to a parent that is already visible stays hidden until it is shown.
        w->show();
        m_entryWidgets << w;
    }
}

// Does nothing during a rebuild, which does its own building, or when all entries exist.
void SportScreen::growIfNear()
{
    if (m_building || !m_sections || m_built >= m_entries.size())
        return;
    // What lies within a screen below the view (or below the focused tile) is built.
    const int view = m_scroll->viewport()->height();
    // Turns a position on the page into one in the sections' column. Scrolled to 500 with a view
    // of 800 and the column starting at 200, the view ends at 500 + 800 - 200 = 1100 in the
    // column, and one more screen makes 1900.
    int reach = m_scroll->verticalScrollBar()->value() + 2 * view - m_sections->mapTo(m_scroll->widget(), QPoint()).y();
    // The focus can be ahead of the scroll position, so a screen below the focused tile is built
    // as well. Its geometry counts only when its parent is the column, as it is measured there.
    if (auto *tile = qobject_cast<GuideHitTile *>(QApplication::focusWidget()); tile && tile->parentWidget() == m_sections)
        reach = std::max(reach, tile->geometry().bottom() + view);
    growSections(entriesAbove(reach), false);
}

// Makes the widget for one entry without placing or showing it, which growSections() does. Tiles
// are also recorded in m_tiles.
QWidget *SportScreen::makeEntry(const Entry &entry, bool focusFirst)
{
    const QString key = entry.section == 0 ? QStringLiteral("now") : QStringLiteral("later");
    const QList<GuideHit> &hits = entry.section == 0 ? m_listing.onNow : m_listing.comingUp;
    switch (entry.kind) {
    case Entry::Kind::heading: {
        const QString title = Luro::tr(entry.section == 0 ? QStringLiteral("On now") : QStringLiteral("Coming up"));
        // Counts all hits of the section, including those whose tiles aren't built yet.
        auto *heading = new QLabel(title + kSportDot + QString::number(hits.size()), m_sections);
        heading->setObjectName(QStringLiteral("sport-heading-") + key);
        heading->setFont(Layout::textFont(17, 800));
        heading->setStyleSheet(QStringLiteral("color:%1;").arg(N3::accent().name()));
        return heading;
    }
    case Entry::Kind::empty:
        return mutedLine(Luro::tr(entry.section == 0 ? QStringLiteral("Nothing on right now")
                                                     : QStringLiteral("Nothing more today")),
                         QStringLiteral("sport-nothing-") + key, m_sections);
    case Entry::Kind::tile: break;
    }
    const GuideHit &hit = hits[entry.hit];
    // The handler holds its own copy of the hit, as m_listing is replaced by the next refresh.
    auto *tile = new GuideHitTile(
        hit, [this, hit] { detach(actOn(hit), QStringLiteral("Sport hit")); }, focusFirst, true, m_sections);
    tile->setOnFocus([this](bool in) {
        if (in)
            growIfNear();
    });
    // From now on buildContent() no longer moves the focus to the first tile merely because tiles
    // have appeared.
    if (focusFirst)
        m_tilesFocused = true;
    m_tiles << tile;
    return tile;
}

// Takes the hit by value, because the tile that started it may be deleted by a rebuild while this
// is suspended. The closing refresh brings the tiles in line with whatever the action changed,
// such as a reminder.
QCoro::Task<void> SportScreen::actOn(GuideHit hit)
{
    QPointer<SportScreen> self = this;
    std::optional<QList<MediaItem>> zapList;
    // The zap list is copied as it stands at the tap; a hit that isn't on now passes none.
    if (hit.isNow())
        zapList = m_listing.zapList;
    auto acting = actOnHit(this, std::move(hit), std::move(zapList));
    co_await std::move(acting);
    if (self)
        self->refresh();
}

// Opens the channels with matches on now. It reads the guide's full sport list, so the screen's
// sport and live filters don't narrow the choice, while followed teams do.
QCoro::Task<void> SportScreen::matchDay()
{
    QPointer<SportScreen> self = this;
    QPointer<AppState> st = state();
    if (!st)
        co_return;
    const QList<MediaItem> channels = matchDayChannels(st->guide().sport(), st->settings().guide().myTeams(),
                                                       PlayerBudget{}.multiviewMaxTiles, keptAwayIn(*st));
    if (channels.size() < 2) {
        showLiveNotice(this, Luro::tr(QStringLiteral("Match day needs at least two live matches.")));
        co_return;
    }
    // Awaited before the multiview opens, so that the setting has been made by then. The state
    // isn't needed afterwards, which is why only the screen is checked.
    auto spoilers = st->guideAccess().setNoSpoilers(true);
    co_await std::move(spoilers);
    if (!self)
        co_return;
    auto opening = MultiviewRoutes::openMultiview(self, channels);
    co_await std::move(opening);
}

// Offers every team named in the sport hits, whatever the filters are, and saves the answer.
QCoro::Task<void> SportScreen::chooseTeams()
{
    QPointer<SportScreen> self = this;
    QPointer<AppState> st = state();
    if (!st)
        co_return;
    auto asking = MyTeamsDialog::ask(this, teamNamesIn(st->guide().sport()), st->settings().guide().myTeams());
    const std::optional<TextSet> chosen = co_await std::move(asking);
    // No answer means Cancel or Back and changes nothing. An empty set is an answer: it is saved
    // and leaves no team followed.
    if (!chosen || !st)
        co_return;
    auto saving = st->settings().guide().setMyTeams(*chosen);
    co_await std::move(saving);
    // Saving needs only the state, so it goes ahead even if the screen has closed; only the
    // refresh depends on the screen.
    if (self)
        self->refresh();
}

// Sets the focus on a later turn of the event loop, when it is known whether the screen is still
// visible and on top. A page opened above it meanwhile keeps the focus.
void SportScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    QPointer<SportScreen> self = this;
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        if (const Navigator *nav = Navigator::of(self); nav && !nav->isTop(self))
            return;
        // Shown again (a page above it closed): back to the control focused when it went, not
        // where the window's focus chain put the focus meanwhile.
        QWidget *target = self->m_tiles.isEmpty() ? static_cast<QWidget *>(self->m_matchDay) : self->m_tiles.first();
        if (self->m_focusAtHide && TvFocusPolicy::canTakeFocus(self->m_focusAtHide))
            target = self->m_focusAtHide;
        // Used once; the next hide notes a new one.
        self->m_focusAtHide = nullptr;
        if (target && QApplication::focusWidget() != target) {
            // Counts as the tiles' first focus. When the target is the "Match day" chip because no
            // tiles exist yet, the flag stays unset and the first tile may take the focus once
            // hits arrive.
            if (qobject_cast<GuideHitTile *>(target))
                self->m_tilesFocused = true;
            target->setFocus(Qt::OtherFocusReason);
        }
    });
}

// QWidget::focusWidget() gives the last child of this screen that was given the focus, even if the
// window's focus has already moved elsewhere. The screen itself is not worth returning to, so it
// is recorded as null and showEvent() picks a default.
void SportScreen::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    QWidget *last = focusWidget();
    m_focusAtHide = last && last != this ? last : nullptr;
}
