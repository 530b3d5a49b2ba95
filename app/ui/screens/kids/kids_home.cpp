/*
 * Shows the child's saved shows as a sideways row, or the live channels as a grid with a panel of
 * picks below; the mode is fixed at construction. A refresh reads the application state into local
 * lists, sets the card count from them and then lays the page out by hand. Card binders read those
 * lists by position, so lists and count must change together. The first show triggers the first
 * refresh, and later ones follow changes of the library. Focus and the request for the live
 * catalogue are put off until after the show event.
 */
#include "ui/screens/kids/kids_home.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/remote_favourites.h"
#include "ui/kit/navigation/navigation.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/kids/kids_panels.h"
#include "ui/screens/kids/kids_show_card.h"
#include "ui/screens/kids/kids_top_picks.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTimer>

#include <algorithm>

namespace {

const QString kAskGrownUp = QStringLiteral("Ask a grown-up to add your favourite shows here");

void noScrollBars(QAbstractScrollArea *area)
{
    // The area and its viewport each paint a background, so both are turned off to let the scene
    // show through.
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->viewport()->setAutoFillBackground(false);
    area->setAutoFillBackground(false);
}

} // namespace

struct KidsHome::Shown
{
    QList<ResumeEntry> resumes;
};

// Only the chosen mode's widgets are built, so code must branch on m_live before it touches the
// row and title or the grid and header.
KidsHome::KidsHome(const KidsSkin &skin, std::function<void(QString)> onOpen, bool live, QWidget *parent)
    : QWidget(parent), m_skin(skin), m_onOpen(std::move(onOpen)), m_live(live), m_shown(std::make_unique<Shown>())
{
    setObjectName(live ? QStringLiteral("kids-live-screen") : QStringLiteral("kids-home-screen"));
    setAttribute(Qt::WA_TranslucentBackground);
    FocusTile::markHost(this);
    if (live)
        buildLive();
    else
        buildHome();
}

// Defined here, where Shown is a complete type, so that the object behind m_shown can be deleted.
KidsHome::~KidsHome() = default;

const QList<ResumeEntry> &KidsHome::resumes() const
{
    return m_shown->resumes;
}

void KidsHome::buildHome()
{
    const QColor text = QColor::fromRgba(m_skin.sceneText);
    m_title = new KidsShadowLabel(Layout::textFont(Ui::u(22), 800), text, QColor(Qt::black), 8, this);
    m_title->setObjectName(QStringLiteral("kids-home-title"));
    m_title->setText(Luro::tr(QStringLiteral("Your saved shows")));
    m_row = new VirtualList(Qt::Horizontal, this);
    m_row->setObjectName(QStringLiteral("kids-home-row"));
    noScrollBars(m_row);
    m_row->setSpacing(16);
    m_row->setFactory([] { return new KidsShowCard; });
    m_row->setBinder([this](FocusTile *tile, int index) { bindHomeCard(tile, index); });
    m_empty = new KidsGlassPanel(m_skin, 20, this);
    m_empty->setObjectName(QStringLiteral("kids-home-empty"));
    m_empty->setText(Luro::tr(kAskGrownUp), Ui::u(18));
    m_empty->hide();
}

void KidsHome::buildLive()
{
    m_header = new KidsGlassPanel(m_skin, Ui::u(18), this);
    m_header->setObjectName(QStringLiteral("kids-live-header"));
    m_back = new QPushButton(QStringLiteral("\u2190  ") + Luro::tr(QStringLiteral("Back")), m_header);
    m_back->setObjectName(QStringLiteral("kids-live-back"));
    m_back->setFocusPolicy(Qt::StrongFocus);
    m_back->setAutoDefault(true); // OK presses it
    const QString panelText = QColor::fromRgba(m_skin.panelText).name(QColor::HexArgb);
    const QString focus = QColor::fromRgba(m_skin.focus).name(QColor::HexArgb);
    // The two-string arg fills %1 and %2 in one go, and the next arg fills the lowest marker left,
    // %3. The transparent border has the same 2px width as the focused one, so the button does not
    // change size when it gets the focus.
    m_back->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:transparent;border:2px solid transparent;"
                                         "border-radius:10px;padding:4px 10px;font-size:%3px;font-weight:700;}"
                                         "QPushButton:focus{border-color:%2;}")
                              .arg(panelText, focus)
                              .arg(qRound(Ui::u(16))));
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (m_onOpen)
            m_onOpen(QStringLiteral("home"));
    });
    const QColor text = QColor::fromRgba(m_skin.panelText);
    auto *heading = new KidsShadowLabel(Layout::textFont(Ui::u(24), 800), text, Qt::transparent, 0, m_header);
    // No member keeps this label: placeLive finds it by this name, so the two strings must stay
    // equal.
    heading->setObjectName(QStringLiteral("kids-live-title"));
    heading->setText(Luro::tr(QStringLiteral("Live TV")));

    m_grid = new VirtualGrid(this);
    m_grid->setObjectName(QStringLiteral("kids-live-channels"));
    noScrollBars(m_grid);
    m_grid->setSpacing(qRound(Ui::u(12)));
    m_grid->setFactory([] { return new KidsShowCard; });
    m_grid->setBinder([this](FocusTile *tile, int index) { bindChannel(tile, index); });

    m_empty = new KidsGlassPanel(m_skin, 20, this);
    m_empty->setObjectName(QStringLiteral("kids-live-empty"));
    // The spinner and the retry button are children of the empty panel, so they disappear with it
    // as soon as there are channels.
    m_spinner = new Spinner(40, m_empty);
    m_retry = new QPushButton(Luro::tr(QStringLiteral("Try again")), m_empty);
    m_retry->setObjectName(QStringLiteral("kids-live-retry"));
    m_retry->setFocusPolicy(Qt::StrongFocus);
    m_retry->setAutoDefault(true);
    m_retry->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:%2;border:2px solid transparent;"
                                          "border-radius:12px;padding:8px 18px;font-size:%4px;font-weight:800;}"
                                          "QPushButton:focus{border-color:%3;}")
                               .arg(QColor::fromRgba(m_skin.buttons[0].label).name(), QColor::fromRgba(m_skin.buttons[0].fill).name(), focus)
                               .arg(qRound(Ui::u(16))));
    connect(m_retry, &QPushButton::clicked, this, [this] {
        if (AppState *state = AppScope::tryOf(this))
            detach(state->catalogues().ensureLoaded(MediaKind::live, true), QStringLiteral("Kids channels"));
    });
    m_empty->hide();
    m_topPicks = new KidsTopPicksPanel(m_skin, this);
}

// The limit of 600 is in plain pixels while the 240 per column is scaled. At scale 1 a width of
// 1000 gives 4 columns, and 1300 gives 5.
int KidsHome::columnsFor(qreal width)
{
    if (width < 600)
        return 2;
    return std::clamp(int(std::floor(width / Ui::u(240))), 2, 5);
}

FocusTile *KidsHome::firstTile() const
{
    // The cast gives both branches a common type, as pointers to a grid and to a list do not
    // convert to each other.
    VirtualView *view = m_live ? static_cast<VirtualView *>(m_grid) : m_row;
    if (view && view->isVisible() && view->count() > 0)
        return view->tileAt(0);
    // Reached when the grid or row is hidden or has no cards; the picks panel exists in live mode
    // only, so an empty home page ends with null.
    if (m_topPicks && !m_topPicks->cards().isEmpty())
        return m_topPicks->cards().first();
    return nullptr;
}

// Without an application state nothing is read and m_subscribed stays false, so the next show
// tries again. The flag also keeps repeated calls from connecting twice, which would run each
// refresh more than once.
void KidsHome::refresh()
{
    AppState *state = AppScope::tryOf(this);
    if (!state)
        return;
    if (!m_subscribed) {
        m_subscribed = true;
        connect(&state->library(), &LibraryStore::changed, this, &KidsHome::refresh);
    }
    if (m_live)
        refreshLive(*state);
    else
        refreshHome(*state);
    // Needed even when the size is unchanged, because placeLive is what hands the new picks to the
    // panel.
    place();
}

// Merges three sources without showing a key from one source again from another. With picks A and
// B, remote favourites B and C, and a resume entry for B, the row shows the resume card B, then A
// and C: 3 cards.
void KidsHome::refreshHome(AppState &state)
{
    QList<KidsPick> picks = KidsPicks::resolve(state);
    QSet<QString> seen;
    for (const KidsPick &pick : std::as_const(picks)) {
        if (pick.item)
            seen.insert(pick.item->key());
    }
    for (const MediaItem &item : remoteFavouritesFor(state)) {
        const QString key = item.key();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        KidsPick further{item.name(), item, false, {}};
        further.playsNow = true;
        picks << further;
    }
    QList<ResumeEntry> resumes = KidsPicks::allowedResumes(state, true);
    QSet<QString> resumed;
    for (const ResumeEntry &entry : std::as_const(resumes))
        resumed.insert(entry.key);
    // A show that can be resumed keeps its resume card, which carries the progress, and loses its
    // plain one. Picks without an item, such as links, have no key to compare and stay.
    picks.removeIf([&](const KidsPick &pick) { return pick.item && resumed.contains(pick.item->key()); });
    m_shown->resumes = std::move(resumes);
    m_picks = std::move(picks);
    const int count = int(m_shown->resumes.size() + m_picks.size());
    m_row->setVisible(count > 0);
    m_empty->setVisible(count == 0);
    // Both lists are stored before the count is set, since binding a card reads them by position.
    m_row->setCount(count);
}

void KidsHome::refreshLive(AppState &state)
{
    const Catalogues::KidsLiveEntry &kids = state.catalogues().kidsLive();
    // Library changes also lead here, so the grid is reset only when the channel list has a new
    // version or length; otherwise its cards are left alone.
    if (kids.version != m_channelsVersion || m_channels.size() != kids.result.size()) {
        m_channelsVersion = kids.version;
        m_channels = kids.result;
        m_grid->setCount(int(m_channels.size()));
    }
    // Resolved on each refresh, outside the check above, because the slots can change while the
    // channels stay the same.
    m_picks = KidsPicks::resolve(KidsPicks::currentSlots(state), m_channels);
    const bool any = !m_channels.isEmpty();
    m_grid->setVisible(any);
    m_empty->setVisible(!any);
    if (!any) {
        const LoadState load = state.catalogues().stateOf(MediaKind::live);
        // Idle counts as busy because the load is asked for only shortly after the page is shown;
        // otherwise the child would first see the message for an empty list.
        const bool busy = load == LoadState::idle || load == LoadState::loading;
        m_spinner->setVisible(busy);
        m_retry->setVisible(load == LoadState::failed);
        // The text is emptied while the spinner or the retry button is up, as they share the
        // middle of the panel. The message remains for a load that ended without channels.
        m_empty->setText(busy || load == LoadState::failed ? QString() : Luro::tr(kAskGrownUp), Ui::u(18));
    }
}

void KidsHome::bindHomeCard(FocusTile *tile, int index)
{
    // The cast holds because the row's factory makes nothing but KidsShowCard.
    auto *card = static_cast<KidsShowCard *>(tile);
    KidsCardFields fields;
    fields.skin = m_skin;
    QPointer<KidsHome> self(this);
    const qsizetype resumes = m_shown->resumes.size();
    // Resume cards come first and picks follow: with 2 resumes, index 3 is the pick at position 1.
    if (index < resumes) {
        const ResumeEntry entry = m_shown->resumes.at(index);
        fields.title = entry.title;
        fields.image = entry.image;
        fields.subtitle = entry.subtitle;
        fields.progress = entry.progress();
        // The action keeps its own copy of the entry, so a refresh that replaces the lists cannot
        // change what this card opens. The guarded pointer covers a page that is gone by then.
        fields.onTap = [self, entry] {
            if (self)
                detach(Nav::openResume(self, entry), QStringLiteral("Kids resume"));
        };
        card->setObjectName(QStringLiteral("kids-home-") + entry.key);
    } else {
        const KidsPick pick = m_picks.at(index - resumes);
        fields.title = pick.label;
        if (pick.item)
            fields.image = pick.item->icon();
        fields.onTap = [self, pick] {
            if (self)
                KidsPicks::open(self, pick);
        };
        card->setObjectName(QStringLiteral("kids-home-") + (pick.isLink ? QStringLiteral("link:") + pick.url : pick.item->key()));
    }
    card->setFields(std::move(fields));
}

// The index is a position in m_channels, which refreshLive replaces together with the grid's
// count. The tap action holds a copy of the channel for the same reason as on the home cards.
void KidsHome::bindChannel(FocusTile *tile, int index)
{
    auto *card = static_cast<KidsShowCard *>(tile);
    const MediaItem channel = m_channels.at(index);
    KidsCardFields fields;
    fields.skin = m_skin;
    fields.title = channel.name();
    fields.image = channel.icon();
    QPointer<KidsHome> self(this);
    fields.onTap = [self, channel] {
        if (self)
            KidsPicks::playKidChannel(self, channel);
    };
    card->setObjectName(QStringLiteral("kids-live-") + channel.key());
    card->setFields(std::move(fields));
}

void KidsHome::resizeEvent(QResizeEvent *)
{
    place();
}

void KidsHome::place()
{
    if (m_live)
        placeLive();
    else
        placeHome();
}

// Builds the page up from the bottom edge: the row 8 pixels above it, the title 4 above the row.
// For a height of 720, 0.48 of it is cut to 310, and (310 - 44) * 0.85 gives a row of about 226
// starting at 486. The inner limit to h keeps the row from being sized for more height than a low
// page has, down to the floor of 80.
void KidsHome::placeHome()
{
    const qreal w = width();
    const qreal h = height();
    const qreal rowH = std::clamp((std::clamp(std::clamp(0.48 * h, 170.0, 310.0), 0.0, h) - 44) * 0.85, 80.0, 238.0);
    // A width of 1280 gives cards of 261.
    const int cardW = qRound(std::clamp(0.204 * w, 162.0, 290.0));
    const int titleH = m_title->sizeHint().height();
    const int rowTop = qRound(h - 8 - rowH);
    m_title->setGeometry(24 - 10, rowTop - titleH - 4, int(w) - 28, titleH);
    m_row->setGeometry(24, rowTop, int(w) - 48, qRound(rowH));
    // The row is told only of a real change of width, so a resize in height alone leaves its cards
    // as they are. The cell's height stays 0 because the row needs just the width.
    if (cardW != m_cell.width()) {
        m_cell = QSize(cardW, 0);
        m_row->setUniformExtent(cardW);
    }
    const int panelW = std::min(int(w) - 48, qRound(Ui::u(560)));
    m_empty->setGeometry((int(w) - panelW) / 2, rowTop + qRound(rowH * 0.15), panelW, qRound(rowH * 0.7));
}

// The header is fixed at the top and the picks at the bottom, and the grid gets what is left. At
// scale 1 with a height of 720 and a header of 50, the grid starts at 74, the picks take 173 and
// the grid is 708 - 173 - 12 - 74 = 449 high.
void KidsHome::placeLive()
{
    const qreal u = Ui::u(1);
    const int w = width();
    const int h = height();
    const bool narrow = w < 600;
    const int side = qRound(16 * u);
    const int innerW = w - 2 * side;
    int y = qRound(12 * u);
    const int headerH = std::max(m_back->sizeHint().height(), qRound(34 * u)) + qRound(16 * u);
    m_header->setGeometry(side, y, innerW, headerH);
    const int pad = qRound(8 * u);
    const QSize backSize = m_back->sizeHint();
    m_back->setGeometry(pad, (headerH - backSize.height()) / 2, backSize.width(), backSize.height());
    if (auto *heading = m_header->findChild<KidsShadowLabel *>(QStringLiteral("kids-live-title"))) {
        const int hh = heading->sizeHint().height();
        heading->setGeometry(pad + backSize.width() + pad, (headerH - hh) / 2, innerW - backSize.width() - 3 * pad, hh);
    }
    y += headerH + qRound(12 * u);
    const int picksH = qRound(std::clamp(0.24 * h, 100 * u, 190 * u));
    const int bottom = h - qRound(12 * u);
    // On a very low page the header and picks use up the height, and the limit keeps the grid at 0
    // instead of a negative size.
    const int middleH = std::max(0, bottom - picksH - qRound(12 * u) - y);
    m_grid->setGeometry(side, y, innerW, middleH);
    const int cols = columnsFor(w);
    const int gap = qRound(12 * u);
    // At scale 1 a width of 1280 leaves 1248 inside the margins; 5 columns have 4 gaps of 12, so
    // each cell is 240 wide.
    const int cellW = std::max(1, (innerW - (cols - 1) * gap) / cols);
    const QSize cell(cellW, qRound((narrow ? 145 : 170) * u));
    if (cell != m_cell) {
        m_cell = cell;
        m_grid->setCellSize(cell);
    }
    const int panelW = std::min(innerW, qRound(560 * u));
    const int panelH = std::min(middleH, qRound(200 * u));
    m_empty->setGeometry(side + (innerW - panelW) / 2, y + (middleH - panelH) / 2, panelW, panelH);
    m_spinner->setGeometry(m_empty->rect());
    const QSize retry = m_retry->sizeHint();
    m_retry->setGeometry((panelW - retry.width()) / 2, (panelH - retry.height()) / 2, retry.width(), retry.height());
    m_topPicks->setGeometry(side, bottom - picksH, innerW, picksH);
    // Done on each placing, because the panel takes the page height and the narrow flag along with
    // the picks.
    m_topPicks->setPicks(m_picks, h, narrow, m_channels.isEmpty());
}

void KidsHome::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Once subscribed, the page is kept current by the library signal, so showing it again does
    // not rebuild it here.
    if (!m_subscribed)
        refresh();
    // After this frame: the first tile takes the focus, then the live catalogue is asked for.
    QTimer::singleShot(0, this, [this] { focusFirst(); });
    if (m_loadAsked)
        return;
    // Set before the timer fires, so hiding and showing the page quickly cannot queue a second
    // request. Both modes ask for the live catalogue.
    m_loadAsked = true;
    QTimer::singleShot(16, this, [this] {
        if (AppState *state = AppScope::tryOf(this))
            detach(state->catalogues().ensureLoaded(MediaKind::live), QStringLiteral("Kids channels"));
    });
}

// Runs from a timer, so the page may have been hidden again by then; taking the focus would then
// pull it from another page. A first tile that already has the focus is left alone.
void KidsHome::focusFirst()
{
    if (!isVisible())
        return;
    VirtualView *view = m_live ? static_cast<VirtualView *>(m_grid) : m_row;
    if (view->isVisible() && view->count() > 0) {
        if (FocusTile *tile = view->tileAt(0); tile && tile->hasFocus())
            return;
        view->setCurrentIndex(0, true);
        return;
    }
    // The grid or row had nothing to focus, so this can only reach the first card of the picks
    // panel, if there is one.
    if (FocusTile *tile = firstTile(); tile && !tile->hasFocus())
        tile->setFocus(Qt::OtherFocusReason);
}
