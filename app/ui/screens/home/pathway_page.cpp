/*
 * Builds a scrolling home page out of a header and a list of sections, and keeps it up to date
 * without rebuilding what has not changed. On each update a subclass calls placeHeader() and then
 * setSections(), which matches sections by id and signature, builds or deletes boxes, and lets
 * relayout() put them in order. The make functions produce the contents that builders return,
 * wired to copies of the home's callbacks. Focus is carried through rebuilds by tile position, or
 * reported lost through focusLost(). HomePlacedBox and homeSnap() serve children whose geometry is
 * computed by hand.
 */
#include "ui/screens/home/pathway_page.h"

#include "i18n.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/live_lists.h"
#include "state/sources.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "platform/detach.h"
#include "ui/screens/home/basic_destination.h"
#include "ui/screens/home/basic_header.h"
#include "ui/screens/home/home_rows.h"
#include "ui/screens/home/home_header_dialogs.h"
#include "ui/screens/home/start_panel.h"
#include "ui/screens/live/shared/guide_hit_tile.h"
#include "ui/screens/sign_in/live_accounts.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest pixel, since layouts take whole numbers; a plain cast would cut 12.6 down
// to 12.
int unitsPx(double units)
{
    return int(std::round(Ui::u(units)));
}

// The place of the focused tile among the section's tiles, when the focus is inside it.
std::optional<int> focusedTileIn(const QWidget *box)
{
    // A missing box, no focus widget, or a focus outside the box gives nullopt, so the caller
    // leaves the focus alone.
    const QWidget *focus = QApplication::focusWidget();
    if (!box || !focus || !box->isAncestorOf(focus))
        return std::nullopt;
    // findChildren gives the tiles in the order of the widget tree, so a place taken here means
    // the same in a rebuilt box with the same structure. The focus may sit on a tile or on a
    // widget inside one.
    const QList<FocusTile *> tiles = box->findChildren<FocusTile *>();
    for (int i = 0; i < tiles.size(); ++i)
        if (tiles.at(i) == focus || tiles.at(i)->isAncestorOf(focus))
            return i;
    // The focus is in the box but on no tile, so the first tile stands for it.
    return 0;
}

void focusTileIn(QWidget *box, int at)
{
    const QList<FocusTile *> tiles = box ? box->findChildren<FocusTile *>() : QList<FocusTile *>();
    if (tiles.isEmpty())
        return;
    // A rebuilt section may have fewer tiles than before: place 4 in a box of 3 becomes min(4, 2)
    // = 2, the last tile.
    tiles.at(std::min<qsizetype>(at, tiles.size() - 1))->setFocus(Qt::OtherFocusReason);
}

} // namespace

// Rounds the edges and takes the size from them, instead of rounding the width by itself. A box
// from 10.4 with width 10.4 ends at 20.8, so it covers 10 to 21 and is 11 wide; a neighbour
// starting at 20.8 also starts at 21 and touches it. Rounding the width alone would give 10 and
// leave a one-pixel slit.
QRect homeSnap(const QRectF &box)
{
    const QPoint topLeft(int(std::round(box.left())), int(std::round(box.top())));
    const QPoint end(int(std::round(box.right())), int(std::round(box.bottom())));
    return QRect(topLeft, QSize(end.x() - topLeft.x(), end.y() - topLeft.y()));
}

HomePlacedBox::HomePlacedBox(QWidget *parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

// Replaces the place function and runs it at once with the present width. Until one is set, run()
// does nothing.
void HomePlacedBox::setPlace(Place place)
{
    m_place = std::move(place);
    run();
}

void HomePlacedBox::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    run();
}

// A change of direction need not change the width, so no resize can be counted on to place the
// children again.
void HomePlacedBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        run();
}

// The place function lays the children out from the left; right to left their boxes are
// mirrored in the width, and put back before the next run so it starts from its own boxes.
void HomePlacedBox::run()
{
    if (!m_place)
        return;
    const QList<QWidget *> children = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    // Reflects each child in the given width. With width 100, a child at 10 that is 30 wide has
    // right() 39 and moves to 100 - 39 - 1 = 60, leaving 10 free on its right. The - 1 is there
    // because QRect::right() is the last pixel inside. A second reflection in the same width
    // restores 10.
    const auto mirror = [&children](int width) {
        for (QWidget *child : children) {
            const QRect box = child->geometry();
            child->setGeometry(width - box.right() - 1, box.top(), box.width(), box.height());
        }
    };
    // Undone with the width it was done in, not the present one: after a resize from 100 to 120,
    // reflecting in 120 would put the children 20 pixels off their own places.
    if (m_mirroredAt) {
        mirror(*m_mirroredAt);
        m_mirroredAt.reset();
    }
    // Rounded up, so a fractional height does not cut the last row of pixels.
    setFixedHeight(int(std::ceil(m_place(width()))));
    if (isRightToLeft()) {
        mirror(width());
        m_mirroredAt = width();
    }
}

// The returned action copies the two callbacks it needs, so it may outlive `actions`, and holds
// the context weakly: once that widget is gone, a press does nothing. The channels are read at the
// press, so those loaded after the panel was built count too.
std::function<void()> startWatchAction(QWidget *context, const HomePageActions &actions)
{
    QPointer<QWidget> self = context;
    return [self, openLive = actions.openLive, play = actions.playChannel] {
        if (!self)
            return;
        const QList<MediaItem> channels = AppScope::read(self).liveLists().liveChannels();
        if (channels.isEmpty()) {
            if (openLive)
                openLive(QStringLiteral("saved"));
        } else if (play) {
            play(channels.first(), channels);
        }
    };
}

// An absent user name and an empty one are treated alike; both fall back to the source's display
// name.
QString homeAccountName(const AppState &state)
{
    const std::optional<QString> user = state.sources().username();
    return user && !user->isEmpty() ? *user : state.sources().displayName();
}

QString homeAccountDetail(const AppState &state)
{
    return expiryText(state.sources().accountInfo(), state.clock());
}

// Lays down the fixed frame of the column: m_afterHeader, then a stretch that pushes the sections
// up when the page is taller than they are. m_afterHeader is both the gap under the header and the
// mark relayout() counts from, so it must stay in the column.
HomeLayoutPage::HomeLayoutPage(HomePageActions actions, QWidget *parent)
    : QScrollArea(parent), m_actions(std::move(actions)), m_body(new QWidget), m_column(new QVBoxLayout(m_body)),
      m_afterHeader(new QWidget(m_body))
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    viewport()->setAutoFillBackground(false);
    m_body->setObjectName(QStringLiteral("home-page-body"));
    m_column->setSpacing(0);
    m_afterHeader->setFixedHeight(0);
    m_column->addWidget(m_afterHeader);
    m_column->addStretch(1);
    setWidget(m_body);
    // This has to follow setWidget(), which switches the fill on for the widget it is given.
    m_body->setAutoFillBackground(false); // the backdrop shows through the page
}

HomeLayoutPage::~HomeLayoutPage() = default;

QWidget *HomeLayoutPage::makeStartHere(bool autofocus)
{
    StartHere::Actions start;
    start.watch = startWatchAction(this, m_actions);
    // The panel's action can be called later, so it checks a weak pointer to the page before
    // starting the sign-in task.
    QPointer<HomeLayoutPage> self = this;
    start.addService = [self] {
        if (self)
            detach(addTvService(self), QStringLiteral("Add a TV service"));
    };
    start.children = m_actions.kids;
    return new StartHere(std::move(start), m_actions.profileFocus, autofocus);
}

QWidget *HomeLayoutPage::makeGuideButton(QWidget *parent)
{
    auto *button = new GuideButton(
        [openLive = m_actions.openLive] {
            if (openLive)
                openLive(QStringLiteral("guide"));
        },
        parent);
    return button;
}

// The braces are evaluated left to right, so the tiles are created under `parent` in the order of
// the struct. A subtitle list that is too short gives empty subtitles, as value() does not fail
// out of range. Only the Live TV tile can ask for the first focus.
HomeLayoutPage::DestinationTiles HomeLayoutPage::makeDestinations(QWidget *parent, const QStringList &subtitles,
                                                                  bool liveFirst, bool liveFill, bool filmsFill)
{
    auto tile = [parent](Glyph icon, const QString &title, const QString &subtitle, std::function<void()> tap, bool first,
                         bool fill, const QString &key) {
        BasicDestination::Inputs in;
        in.icon = std::move(icon);
        in.title = title;
        in.subtitle = subtitle;
        in.onTap = std::move(tap);
        in.autofocus = first;
        in.fill = fill;
        in.key = key;
        return new BasicDestination(std::move(in), parent);
    };
    // Returns a ready tap action for one kind, so the Movies and TV Shows tiles share the check
    // for an empty callback.
    auto browse = [b = m_actions.browse](MediaKind kind) {
        return [b, kind] {
            if (b)
                b(kind);
        };
    };
    auto openLive = [open = m_actions.openLive] {
        if (open)
            open(QStringLiteral("saved"));
    };
    return {tile(Glyph{QStringLiteral("live_tv")}, QStringLiteral("Live TV"), subtitles.value(0), openLive, liveFirst, liveFill,
                 QStringLiteral("home-destination-live")),
            tile(Glyph{QStringLiteral("movie")}, QStringLiteral("Movies"), subtitles.value(1), browse(MediaKind::movie), false,
                 filmsFill, QStringLiteral("home-destination-movies")),
            tile(Glyph{QStringLiteral("tv")}, QStringLiteral("TV Shows"), subtitles.value(2), browse(MediaKind::series), false,
                 filmsFill, QStringLiteral("home-destination-shows"))};
}

// The rows get their parent when setSections() adds them to the section's box. `rows` is a
// QPointer, so it turns null by itself when that box is deleted; callers have to check it. A focus
// lost inside the rows is passed on as the page's own signal.
QWidget *HomeLayoutPage::makeRows(QPointer<HomeRows> &rows)
{
    rows = new HomeRows(m_actions.playChannel, m_actions.refreshHome);
    connect(rows, &HomeRows::focusLost, this, &HomeLayoutPage::focusLost);
    return rows.data();
}

QLabel *HomeLayoutPage::heading(const QString &english, double px, int weight, bool muted, const QString &name)
{
    auto *label = new QLabel(Luro::tr(english));
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFont(Layout::textFont(px, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, muted ? N3::muted() : N3::text());
    label->setPalette(palette);
    return label;
}

// Margins, account texts and gap are renewed on every call, but the header widget is built only
// the first time and when showSettings changes. `title` is therefore read only on those builds.
void HomeLayoutPage::placeHeader(AppState &state, const QString &title, bool showSettings, double gapAfter)
{
    const double gutter = Layout::gutter(this);
    m_column->setContentsMargins(int(std::round(gutter)), unitsPx(18), int(std::round(gutter)), unitsPx(40));
    if (!m_header || m_headerSettings != showSettings) {
        // Asked before the delete, because afterwards nothing tells that the focus was in the old
        // header.
        const bool hadFocus = m_header && m_header->isAncestorOf(QApplication::focusWidget());
        delete m_header;
        BasicHeader::Inputs in;
        in.openUsers = m_actions.users;
        in.openSettings = m_actions.settings;
        in.kids = m_actions.kids;
        in.profileFocus = m_actions.profileFocus;
        in.layoutTitle = title;
        in.showSettings = showSettings;
        m_header = new BasicHeader(std::move(in), m_body);
        m_headerSettings = showSettings;
        m_column->insertWidget(0, m_header);
        // Waits for the event loop, when the new header has been laid out. The chip is also the
        // timer's context, so nothing runs if it is deleted first.
        if (hadFocus && m_header->profileChip())
            QTimer::singleShot(0, m_header->profileChip(), [chip = m_header->profileChip()] { chip->setFocus(Qt::OtherFocusReason); });
    }
    m_header->setAccount(homeAccountName(state), homeAccountDetail(state));
    m_header->refresh(state);
    m_afterHeader->setFixedHeight(unitsPx(gapAfter));
}

// Entries found again are taken out of m_placed, so what remains after the loop is what the page
// no longer wants. With a, b and c placed and a and a changed c asked for, a keeps its box, c is
// deleted and built anew, and b is left over and deleted. Ids should be unique, as lookups take
// the first match.
void HomeLayoutPage::setSections(const QList<Section> &sections)
{
    QList<Placed> next;
    bool lostFocus = false;
    for (const Section &s : sections) {
        const auto old = std::find_if(m_placed.begin(), m_placed.end(), [&s](const Placed &p) { return p.id == s.id; });
        QWidget *box = nullptr;
        if (old != m_placed.end() && old->box && old->signature == s.signature) {
            box = old->box;
            m_placed.erase(old);
        } else {
            std::optional<int> focus;
            if (old != m_placed.end()) {
                // The place must be read before the old box is deleted, and the box goes before
                // build() runs, so a pointer set by makeRows() is not tied to two live sections.
                focus = focusedTileIn(old->box);
                delete old->box;
                m_placed.erase(old);
            }
            box = new QWidget(m_body);
            box->setObjectName(QStringLiteral("home-section-") + s.id);
            auto *column = new QVBoxLayout(box);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            // A builder may return null; the section then stays as an empty box that still has its
            // gap.
            if (QWidget *content = s.build())
                column->addWidget(content);
            ++m_sectionBuilds;
            if (focus)
                QTimer::singleShot(0, box, [box, at = *focus] { focusTileIn(box, at); });
        }
        // Set on kept boxes too, as the gap is not part of the signature.
        box->layout()->setContentsMargins(0, 0, 0, unitsPx(s.gapAfter));
        next << Placed{s.id, s.signature, box};
    }
    for (const Placed &gone : std::as_const(m_placed)) {
        if (!gone.box)
            continue;
        // Checked before the delete, since a deleted widget no longer holds the focus.
        lostFocus = lostFocus || gone.box->isAncestorOf(QApplication::focusWidget());
        delete gone.box;
    }
    m_placed = next;
    relayout();
    // Cleared only after the builders have run, so firstBuild() is true for them during the whole
    // first call.
    m_firstBuild = false;
    // Sent last, when the page has its final sections and a listener can look for a new place for
    // the focus.
    if (lostFocus)
        Q_EMIT focusLost();
}

void HomeLayoutPage::relayout()
{
    // The header and its gap stay first; the stretch stays last.
    const int first = m_column->indexOf(m_afterHeader) + 1;
    for (int i = 0; i < m_placed.size(); ++i) {
        QWidget *box = m_placed.at(i).box;
        // Boxes already at their index are left untouched. With the header at 0 and the gap at 1,
        // the first section belongs at 2; a new box has index -1 and so is always inserted.
        if (m_column->indexOf(box) != first + i) {
            m_column->removeWidget(box);
            m_column->insertWidget(first + i, box);
        }
        // A child added to a parent that is already visible stays hidden until it is shown.
        box->show();
    }
    // The sections have their widths before their rows are filled in.
    m_column->activate();
}

// Looks the name up anew on each call, so it finds the control of the present build. An empty name
// or one that no widget bears gives null.
QWidget *HomeLayoutPage::firstFocus() const
{
    return m_firstFocus.isEmpty() ? nullptr : widget()->findChild<QWidget *>(m_firstFocus);
}

QWidget *HomeLayoutPage::section(const QString &id) const
{
    for (const Placed &p : m_placed)
        if (p.id == id)
            return p.box;
    return nullptr;
}

QStringList HomeLayoutPage::sectionIds() const
{
    QStringList out;
    for (const Placed &p : m_placed)
        out << p.id;
    return out;
}
