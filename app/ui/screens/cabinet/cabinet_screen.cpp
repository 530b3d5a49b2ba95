/*
 * Runs the cabinet page for one media kind, in a full window, a small one or as the page of a
 * drawer. A refresh reads the settings, computes the titles, queues a selection change and picks a
 * layout; the widgets are built again only when that layout, its skin or style changes. New titles
 * otherwise go to the pieces that stand. Focus nodes belong to the page, so the key handlers can
 * name a target whose widget comes and goes. Steps that could disturb an event in progress wait
 * for the next turn of the event loop, and callbacks check that the page still lives.
 */
#include "ui/screens/cabinet/cabinet_screen.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/painted_layer.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/cabinet/cabinet_bar.h"
#include "ui/screens/cabinet/cabinet_centre.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_opened_case.h"
#include "ui/screens/cabinet/cabinet_panel_parts.h"
#include "ui/screens/cabinet/cabinet_phone.h"
#include "ui/screens/cabinet/cabinet_reference_wall.h"
#include "ui/screens/cabinet/cabinet_scenes.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_stage.h"
#include "ui/screens/cabinet/cabinet_wall.h"
#include "ui/screens/home/view_picker.h"
#include "ui/screens/sign_in/add_source_offer.h"
#include "ui/screens/sign_in/sign_in_services.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The layout area: it tells the page when its size changes.
class CabinetArea final : public QWidget
{
public:
    // The callback runs inside the resize event, after the base class has handled it, so it
    // already sees the new size.
    explicit CabinetArea(std::function<void()> resized) : m_resized(std::move(resized))
    {
        setObjectName(QStringLiteral("cabinet-area"));
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        m_resized();
    }

private:
    std::function<void()> m_resized;
};

// The strip the bar stands on in the hologram style.
class HoloStrip final : public QWidget
{
public:
    explicit HoloStrip(QRgb accent) : m_accent(accent) { setObjectName(QStringLiteral("cabinet-holo-strip")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, cabinetColour(0xFF0A0D14));
        g.setColorAt(1, cabinetColour(0xFF06080D));
        p.fillRect(rect(), g);
        QColor line = cabinetColour(m_accent);
        line.setAlphaF(0.4);
        // The line along the bottom is one interface unit high and grows with the interface scale.
        const double u = Ui::scale();
        p.fillRect(QRectF(0, height() - u, width(), u), line);
    }

private:
    QRgb m_accent;
};

// The frame over the shelves layout: a border in the trim colour with a faint glow inside it.
class WallFrame final : public QWidget
{
public:
    // Stands above the cases and the centre unit, so it lets the mouse through to them. It keeps a
    // reference to the skin, which must outlive it.
    explicit WallFrame(const CabinetSkin &skin) : m_skin(skin)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("cabinet-frame"));
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const double u = Ui::scale();
        const double w = (m_skin.isCyber() ? 3 : 7) * u;
        // The border and its glow keep to a band along the edges: a repaint of the middle (a
        // case, the centre unit) leaves them as they are. The band is kept as four strips, drawn
        // once, and a repaint copies the part of them it covers.
        const int band = int(std::ceil(w + 18 * u)) + 2;
        const QRect all = rect();
        // The side strips run only between the top and bottom ones. Strips that overlapped would
        // lay the translucent glow twice in the corners. At scale 1 with a border of 7 the band is
        // 27 pixels, and the glow ends at 23.
        const QRect strips[] = {
            QRect(0, 0, all.width(), band),
            QRect(0, all.height() - band, all.width(), band),
            QRect(0, band, band, all.height() - 2 * band),
            QRect(all.width() - band, band, band, all.height() - 2 * band),
        };
        QPainter p(this);
        // The border is drawn from the whole frame's size and the scale, so both are in the key as
        // well as the strip's own size being passed.
        const QString key = QStringLiteral("%1x%2 %3").arg(all.width()).arg(all.height()).arg(u);
        for (int i = 0; i < 4; ++i) {
            const QRegion part = event->region().intersected(strips[i]);
            if (part.isEmpty() || strips[i].isEmpty())
                continue;
            const QPixmap &strip = m_strips[i].get(key, strips[i].size(), devicePixelRatioF(), [&](QPainter &g, QSizeF) {
                g.setRenderHint(QPainter::Antialiasing, false);
                // Moves the frame's coordinates to the strip's corner, so that each strip is a
                // cut-out of the same full border.
                g.translate(-strips[i].topLeft());
                paintBorder(g, w, u);
            });
            drawPictureIn(p, part, strips[i].topLeft(), strip);
        }
    }

    void paintBorder(QPainter &p, double w, double u) const
    {
        QColor glow = cabinetColour(m_skin.glow);
        glow.setAlphaF(m_skin.isCyber() ? 0.04 : 0.10);
        // Four rings side by side, each 4 units wide, going inwards from the border. With a glow
        // of 0.10 their opacities are 0.10, 0.075, 0.05 and 0.025.
        for (int i = 1; i <= 4; ++i) {
            QColor step = glow;
            step.setAlphaF(glow.alphaF() * (5 - i) / 4.0);
            p.setPen(QPen(step, 4 * u));
            p.drawRect(QRectF(rect()).adjusted(w + i * 4 * u - 2 * u, w + i * 4 * u - 2 * u, -(w + i * 4 * u - 2 * u),
                                               -(w + i * 4 * u - 2 * u)));
        }
        p.setPen(QPen(cabinetColour(m_skin.trim), w));
        // A pen is centred on its path: half its width inwards keeps the whole border inside the
        // widget.
        p.drawRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2));
    }

private:
    const CabinetSkin &m_skin;
    CabinetPaintCache m_strips[4];
};

// Any other key gives none, which the key handlers answer by leaving the event unused.
std::optional<CabinetArrow> arrowOf(int key)
{
    switch (key) {
    case Qt::Key_Left:
        return CabinetArrow::left;
    case Qt::Key_Right:
        return CabinetArrow::right;
    case Qt::Key_Up:
        return CabinetArrow::up;
    case Qt::Key_Down:
        return CabinetArrow::down;
    default:
        return std::nullopt;
    }
}

// The constructor picks from these by position: 0 for the saved list, 1 for "carry", 2 for any
// other drawer.
const char *kDrawerPageNames[] = {"list", "carry", "new"};

// The node key a case stands at, kept on the case so that it can leave that node.
constexpr const char *caseNodeProperty = "cabinetNode";

// Place 3 is "f3" on the left and "s3" on the right, so the two sides never share a node.
QString caseNodeKey(bool left, int place)
{
    return (left ? QStringLiteral("f") : QStringLiteral("s")) + QString::number(place);
}

} // namespace

CabinetScreen::CabinetScreen(MediaKind kind, std::function<void()> onBack, bool myList, std::optional<QString> drawer,
                             Pickers pickers, QWidget *parent)
    : QWidget(parent), m_kind(kind), m_onBack(std::move(onBack)), m_myList(myList), m_drawer(std::move(drawer)),
      m_pickers(std::move(pickers))
{
    // An empty picker is filled in here, so pickShelf and pickView can call theirs without a
    // check.
    if (!m_pickers.view)
        m_pickers.view = [](QWidget *context, MediaKind k) { return pickVodView(context, k); };
    if (!m_pickers.option)
        m_pickers.option = [](QWidget *context, QList<ChoiceOption> options, QString title, QString current) {
            return pickOption(context, std::move(options), std::move(title), std::move(current));
        };
    const QString kindName = mediaKindName(kind);
    // The drawer's value is read only when this is not the saved list, which is opened without
    // one.
    if (!inDrawer())
        setObjectName(QStringLiteral("cabinet-") + kindName);
    else
        setObjectName(QStringLiteral("cabinet-") + kindName + QLatin1Char('-')
                      + QString::fromLatin1(kDrawerPageNames[m_myList ? 0 : *m_drawer == QLatin1String("carry") ? 1 : 2]));
    setAttribute(Qt::WA_StyledBackground);
}

CabinetScreen::~CabinetScreen()
{
    // The pieces go first: their last focus and selection calls still find the page whole.
    delete m_room;
}

AppState &CabinetScreen::state() const
{
    return AppScope::read(this);
}

// Made at the first call and kept by the page, because the phone layout is handed its address.
SignInServices &CabinetScreen::signIn()
{
    if (!m_signIn)
        m_signIn = std::make_unique<ProgramSignInServices>();
    return *m_signIn;
}

void CabinetScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!AppScope::tryOf(this))
        return;
    // The page can be shown many times; the flag keeps the load from being asked for, and the
    // library signal from being connected, more than once.
    if (!m_loadAsked) {
        m_loadAsked = true;
        if (inDrawer())
            connect(&state().library(), &LibraryStore::changed, this, &CabinetScreen::refresh);
        QPointer<CabinetScreen> self(this);
        QTimer::singleShot(0, this, [self] {
            if (!self || !self->isVisible())
                return;
            detach(self->state().catalogues().ensureLoaded(self->m_kind), QStringLiteral("Cabinet load"));
        });
    }
    refresh();
    // The page stack gives the page itself the focus when it shows it: the first focus follows.
    QPointer<CabinetScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->takeFirstFocus();
    });
}

// Tries the likely targets in order and stops at the first that takes the focus: the add-source
// offer, the stage, the first case on the left, the first on the right, the reference wall, then
// the bar.
void CabinetScreen::takeFirstFocus()
{
    QWidget *focus = QApplication::focusWidget();
    // Focus on a widget inside the page is left alone. Focus on the page itself does not count,
    // since that is only the page stack's hand-over.
    if (!isVisible() || (focus && focus != this && isAncestorOf(focus)))
        return;
    if (m_centre && m_centre->offer()) {
        if (PageButton *button = m_centre->offer()->button())
            button->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (m_stageNode.focus() || node(true, 0).focus() || node(false, 0).focus())
        return;
    if (m_reference) {
        if (!m_reference->focusStart())
            barAction(0);
        return;
    }
    barAction(0);
}

void CabinetScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The room is in no layout and has to follow the page's size by hand.
    if (m_room)
        m_room->setGeometry(rect());
    // Only crossing the limit between the small and the full layout needs a refresh; other size
    // changes reach layoutArea through the area's own resize event. Before the first build there
    // is nothing to switch.
    if (m_shown != Shown::none && !fits() != m_small)
        refresh();
}

// Measures the top-level window rather than the page, so the choice of layout does not depend on
// how much of the window the page gets.
QSizeF CabinetScreen::windowSize() const
{
    return QSizeF(window()->size()) / 1.0;
}

// A test function given to the page replaces the usual rule.
bool CabinetScreen::fits() const
{
    return m_fits ? m_fits(windowSize()) : cabinetFits(windowSize());
}

QString CabinetScreen::room() const
{
    return state().settings().browse().cabinetRoom();
}

std::optional<CabinetScene> CabinetScreen::scene() const
{
    return CabinetScenes::pick(CabinetSkin::byId(state().settings().browse().cabinetSkin()).id, room());
}

// Reads m_style, so refresh has to set the style before it asks for the stage's skin. A holo scene
// without an accent of its own gets the default one.
QRgb CabinetScreen::glass() const
{
    if (m_style == QLatin1String("holo")) {
        const std::optional<CabinetScene> picked = scene();
        return picked && picked->accent ? *picked->accent : kCabinetHoloAccent;
    }
    return kCabinetFlipAccent;
}

QString CabinetScreen::note() const
{
    return state().catalogues().stateOf(m_kind) == LoadState::loaded ? QStringLiteral("Nothing here yet")
                                                                     : QStringLiteral("Loading…");
}

// A chosen category that the catalogue does not list is shown as "All".
QString CabinetScreen::shelfName() const
{
    if (m_shelf) {
        for (const Category &category : state().catalogues().categoriesOf(m_kind)) {
            if (category.id == *m_shelf)
                return category.name;
        }
    }
    return Luro::tr(QStringLiteral("All"));
}

void CabinetScreen::refresh()
{
    AppState *st = AppScope::tryOf(this);
    // A hidden page does nothing here, since showEvent refreshes it when it comes back. The flag
    // stops a refresh that is set off by the widgets this one is changing.
    if (!st || m_inRefresh || !isVisible())
        return;
    m_inRefresh = true;
    ++m_rebuilds;
    const BrowsePreferences &browse = st->settings().browse();
    const CabinetSkin &plain = CabinetSkin::byId(browse.cabinetSkin());
    // The order counts: the staged state needs the window size and the style, and the skin needs
    // the staged state and the glass colour. In a small window only tab 0 can be a stage; the
    // other tabs use the phone layout.
    m_small = !fits();
    m_style = browse.cabinetStyle();
    m_staged = m_style != QLatin1String("shelves") && !(m_small && m_tab != 0);
    m_skin = m_staged ? &plain.stage(glass()) : &plain;

    computeItems(*st, m_small);
    // After a shorter list the index falls to the last title, and to 0 for an empty one: index 9
    // with five titles becomes 4. The selection below relies on this.
    if (m_index >= m_items.size())
        m_index = std::max(0, int(m_items.size()) - 1);
    followSelection();

    Shown shown = Shown::shelves;
    // The photograph wall needs a full window, the shelves style and the walnut skin. An empty
    // list rules it out except on a drawer page, where the wall shows its empty note.
    if (!m_small && (!m_items.isEmpty() || inDrawer()) && m_style == QLatin1String("shelves") && plain.isWalnut())
        shown = Shown::reference;
    else if (m_small)
        shown = Shown::small;
    else if (m_staged)
        shown = Shown::stage;
    place(shown, m_small);
    m_inRefresh = false;
}

// Chooses the page's titles and keeps the old list when nothing has changed, so that the widgets
// need not be bound again. The catalogue's version number goes into the caches, which ties their
// results to one state of the catalogue.
void CabinetScreen::computeItems(AppState &st, bool small)
{
    Catalogues &catalogues = st.catalogues();
    const quint64 version = catalogues.catalogVersion(m_kind);
    QList<MediaItem> base;
    QString baseFor;
    if (!m_shelf) {
        base = m_once.of(catalogues.itemsOf(m_kind), version);
    } else {
        baseFor = QStringLiteral("%1|%2").arg(version).arg(*m_shelf);
        // The category's list is made afresh on each call: kept while catalogue and category stay.
        base = baseFor == m_itemsFor && m_tab == 0 && !inDrawer() ? m_items : catalogues.itemsIn(m_kind, m_shelf);
    }
    QList<MediaItem> next;
    // A drawer page and a tab of the small window share the same sources. The tab counts only
    // while the window is small, so a tab chosen there does not filter the full layout.
    if (m_myList || (small && m_tab == 3))
        next = cabinetSaved(st, m_kind, m_shelf);
    else if (m_drawer == QLatin1String("carry") || (small && m_tab == 2))
        next = cabinetCarryOn(st, m_kind, m_shelf);
    else if (m_drawer == QLatin1String("new"))
        next = m_justAdded.of(base, m_kind, m_shelf, version);
    else if (small && m_tab == 1) {
        // Version and category together name the base list; the searched text is passed beside
        // them because it changes with the typing.
        next = m_searchCache.of(base, QStringLiteral("%1|%2").arg(version).arg(m_shelf.value_or(QString())), m_search);
    } else
        next = base;
    m_itemsFor = baseFor;

    // The same titles as before keep the list the page holds, so nothing is bound again.
    if (next.constData() == m_items.constData() && next.size() == m_items.size())
        return;
    // Reached when the two lists do not share their storage. Up to 200 titles are compared key by
    // key and in order; a longer list counts as changed, which bounds the work on the UI thread.
    if (next.size() == m_items.size() && next.size() <= 200) {
        bool same = true;
        for (qsizetype i = 0; i < next.size() && same; ++i)
            same = next.at(i).key() == m_items.at(i).key();
        if (same)
            return;
    }
    m_items = std::move(next);
    // The index holds places in the old list; shows() fills it again when it next needs it.
    m_placeOfId.clear();
}

// Brings the selected title in line with the list, but on the next turn of the event loop, so that
// selectedChanged is not emitted in the middle of a refresh. The flag lets one change wait at a
// time.
void CabinetScreen::followSelection()
{
    if (m_selectionQueued)
        return;
    // The outer optional says whether to change anything, the inner one what to select: an empty
    // inner one clears the selection.
    const auto wanted = [this]() -> std::optional<std::optional<MediaItem>> {
        // On a stage the selection follows the index. On the shelves it stays while its title is
        // still shown, and otherwise goes to the first title.
        if (m_staged) {
            if (!m_items.isEmpty() && (!m_selected || m_selected->key() != m_items.at(m_index).key()))
                return std::optional<MediaItem>(m_items.at(m_index));
            return std::nullopt;
        }
        if (m_items.isEmpty())
            return m_selected ? std::optional<std::optional<MediaItem>>(std::optional<MediaItem>()) : std::nullopt;
        if (m_selected && m_selected->kind() == m_kind && shows(*m_selected))
            return std::nullopt;
        return std::optional<MediaItem>(m_items.constFirst());
    };
    if (!wanted())
        return;
    m_selectionQueued = true;
    QPointer<CabinetScreen> self(this);
    // What is wanted is worked out again when the timer fires, since the titles or the selection
    // may have changed while it waited.
    QTimer::singleShot(0, this, [self, wanted] {
        if (!self)
            return;
        self->m_selectionQueued = false;
        if (!self->isVisible())
            return;
        if (const auto next = wanted())
            self->select(*next);
    });
}

// Goes from the cheapest test to the dearest: the place last focused, then the catalogue, then an
// index of ids over the whole list.
bool CabinetScreen::shows(const MediaItem &item)
{
    // Where the focus last was holds it as a rule.
    const CabinetSides s = sides();
    if (m_caseAt < s.count(m_onLeft)) {
        const int at = s.itemAt(m_onLeft, m_caseAt);
        if (at >= 0 && at < m_items.size() && m_items.at(at).id() == item.id())
            return true;
    }
    // Every title shown is one of the catalogue's: one it no longer has is not among them.
    if (!state().catalogues().byKey(item.key()))
        return false;
    // Every title of the page is of its kind: the id alone finds it.
    if (m_placeOfId.isEmpty()) {
        // Built once for each list the page holds, so later calls need no walk through all titles.
        m_placeOfId.reserve(m_items.size());
        for (qsizetype i = 0; i < m_items.size(); ++i)
            m_placeOfId.insert(m_items.at(i).id(), int(i));
    }
    return m_placeOfId.contains(item.id());
}

// Emits even when the same title is selected again, so listeners can be called without a real
// change.
void CabinetScreen::select(std::optional<MediaItem> item)
{
    m_selected = std::move(item);
    Q_EMIT selectedChanged();
}

// Builds the room when the layout, the skin, the style or the window class differs from the one
// standing, then hands over the current data.
void CabinetScreen::place(Shown shown, bool small)
{
    // The titles are left out on purpose: a new list goes into the standing widgets and does not
    // cost the focus or the scroll position by a rebuild.
    const QString signature = QStringLiteral("%1|%2|%3|%4")
                                  .arg(int(shown))
                                  .arg(quintptr(m_skin))
                                  .arg(m_style)
                                  .arg(small);
    if (signature != m_builtFor) {
        // Asked before the delete, because the focused widget goes with the room.
        const bool hadFocus = m_room && m_room->isAncestorOf(QApplication::focusWidget());
        // The room owns the bar, the area and all pieces in them. Their pointers are cleared at
        // once, as the code below and the key handlers test them to see which layout stands.
        delete m_room;
        m_room = nullptr;
        m_bar = nullptr;
        m_shelves = nullptr;
        m_centre = nullptr;
        m_stage = nullptr;
        m_reference = nullptr;
        m_phone = nullptr;
        m_tabs = nullptr;
        m_area = nullptr;
        m_lamps.clear();
        m_frame = nullptr;
        m_builtFor = signature;
        m_shown = shown;

        auto *content = new QWidget;
        FocusTile::markHost(content);
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        if (shown == Shown::reference) {
            m_bar = new CabinetBar(*this, false, inDrawer(), false);
            column->addWidget(m_bar);
            m_reference = new CabinetReferenceWall;
            column->addWidget(m_reference, 1);
        } else {
            m_bar = new CabinetBar(*this, small, true, true);
            if (!small && m_staged && m_style == QLatin1String("holo")) {
                const std::optional<CabinetScene> picked = scene();
                auto *strip = new HoloStrip(picked && picked->accent ? *picked->accent : kCabinetHoloAccent);
                auto *inside = new QVBoxLayout(strip);
                inside->setContentsMargins(0, 0, 0, 0);
                inside->addWidget(m_bar);
                column->addWidget(strip);
            } else {
                column->addWidget(m_bar);
            }
            QPointer<CabinetScreen> self(this);
            // Every new size of the area runs the layout again, including the first one it gets
            // from the column. The stage, shelves and phone pieces made below have no geometry
            // until then.
            m_area = new CabinetArea([self] {
                if (self)
                    self->layoutArea();
            });
            column->addWidget(m_area, 1);
            if (shown == Shown::shelves) {
                m_shelves = new CabinetShelfList(*this, m_area);
            } else if (m_staged) {
                m_stage = new CabinetStage({}, m_stageNode, m_area);
            } else {
                m_phone = new CabinetPhoneLayout(m_area);
            }
            if (small && !inDrawer()) {
                m_tabs = new CabinetTabBar(*m_skin, m_tab, [self](int tab) {
                    if (self)
                        self->chooseTab(tab);
                });
                column->addWidget(m_tabs);
            }
        }
        // The wall is a photograph of walnut, so its room takes the walnut skin by name and not
        // the skin in use.
        m_room = new CabinetRoom(shown == Shown::reference ? CabinetSkin::byId(QStringLiteral("walnut")) : *m_skin,
                                 content, this);
        m_room->setObjectName(shown == Shown::reference ? QStringLiteral("cabinet-reference-room")
                                                        : QStringLiteral("cabinet-") + m_skin->id);
        m_room->setGeometry(rect());
        m_room->show();
        // The old focused widget is gone; the bar takes over once the new room is in place. With
        // the page as the timer's context the call is dropped if the page goes first.
        if (hadFocus && shown == Shown::reference)
            QTimer::singleShot(0, this, [this] { barAction(0); });
    }
    m_bar->refresh();
    // The wall does its own layout and has no area, so it gets its inputs here and layoutArea is
    // not called.
    if (m_reference) {
        QPointer<CabinetScreen> self(this);
        m_reference->setInputs({
            .items = m_items,
            .onOpen = [self](const MediaItem &item) { if (self) self->open(item); },
            .onDrawer = [self](const QString &id) { if (self) self->openDrawer(id); },
            .emptyText = m_items.isEmpty() ? std::optional<QString>(Luro::tr(QStringLiteral("Nothing here yet"))) : std::nullopt,
            .onUp = [self](int first) { if (self) self->barAction(first); },
        });
        return;
    }
    // Needed even when the area keeps its size, since this also passes the new titles and settings
    // to the pieces.
    layoutArea();
}

// Places the pieces of the standing layout and gives them the titles, the skin and their
// callbacks. It runs after a refresh and on each resize of the area, so it makes the missing
// pieces and reuses the rest.
void CabinetScreen::layoutArea()
{
    // Moving the pieces must not start a second layout inside this one.
    if (!m_area || m_inLayout)
        return;
    m_inLayout = true;
    const double u = Ui::scale();
    const QSizeF space = m_area->size();
    const bool drawerPage = inDrawer();
    if (m_shelves) {
        const CabinetWallGeometry g = CabinetWallGeometry::of(space, m_skin->isWalnut(), u);
        // Kept for the focus code, which turns a case's place into a row and a scroll offset.
        m_perRow = g.perRow;
        m_rowHeight = g.rowHeight;
        m_shelves->setGeometry(QRect(QPoint(0, 0), space.toSize()));
        m_shelves->setModel(m_items, g, *m_skin, note());
        bool made = false;
        // The lamps are made once per room, and the cyber skin has none.
        if (m_lamps.isEmpty() && !m_skin->isCyber()) {
            m_lamps << new CabinetLamp(*m_skin, false, m_area) << new CabinetLamp(*m_skin, false, m_area);
            for (QWidget *lamp : m_lamps)
                lamp->show();
            made = true;
        }
        // At scale 1 an area 300 high gives lamps of 90, and one 600 high stops at 110.
        const double lampH = std::min(0.3 * space.height(), 110 * u);
        if (m_lamps.size() == 2) {
            m_lamps[0]->setGeometry(QRectF(0, 0, g.side, lampH).toAlignedRect());
            m_lamps[1]->setGeometry(QRectF(g.side + g.centre, 0, g.side, lampH).toAlignedRect());
        }
        // The centre unit takes its drawer room when it is made, so another value needs a new
        // unit; otherwise a refresh is enough.
        if (!m_centre || m_centre->drawerRoom() != g.drawerRoom) {
            delete m_centre;
            m_centre = new CabinetCentreUnit(*this, *m_skin, g.drawerRoom, std::nullopt, m_area);
            m_centre->show();
            made = true;
        } else {
            m_centre->refresh();
        }
        m_centre->setGeometry(QRectF(g.side, 0, g.centre, space.height()).toAlignedRect());
        if (!m_frame) {
            m_frame = new WallFrame(*m_skin);
            m_frame->setParent(m_area);
            m_frame->show();
            made = true;
        }
        m_frame->setGeometry(QRect(QPoint(0, 0), space.toSize()));
        // Bottom to top: the shelves, the lamps, the centre unit, the frame.
        if (made) {
            // A new child widget lands on top of its siblings, so the order has to be restored
            // after any piece was made, and only then.
            for (QWidget *lamp : m_lamps)
                lamp->raise();
            m_centre->raise();
            m_frame->raise();
        }
    } else if (m_stage) {
        // In the small window the stage fills the area alone and leaves Down to the arrow-key movement.
        const CabinetStageGeometry g = m_small ? CabinetStageGeometry{} : CabinetStageGeometry::of(space, u);
        const QRgb glassColour = glass();
        if (!m_small && (!m_centre || m_centre->drawerRoom() != g.drawerRoom)) {
            delete m_centre;
            m_centre = new CabinetCentreUnit(*this, *m_skin, g.drawerRoom, glassColour, m_area);
            m_centre->show();
        } else if (m_centre) {
            m_centre->refresh();
        }
        // With an area 1200 wide and a centre unit of 300 the stage gets 900. From left to right
        // it starts at 0 and the unit at 900; from right to left the unit starts at 0 and the
        // stage at 300.
        const double stageW = space.width() - g.centre;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        m_stage->setGeometry(QRectF(rtl ? g.centre : 0, 0, stageW, space.height()).toAlignedRect());
        if (m_centre)
            m_centre->setGeometry(QRectF(rtl ? 0 : stageW, 0, g.centre, space.height()).toAlignedRect());
        QPointer<CabinetScreen> self(this);
        CabinetStage::Inputs in;
        in.style = m_style;
        in.room = room();
        in.items = m_items;
        in.index = m_index;
        in.skin = m_skin;
        in.onIndex = [self](int position) {
            if (self)
                self->setIndex(position);
        };
        in.onOpen = [self](const MediaItem &item) {
            if (self)
                self->open(item);
        };
        in.note = note();
        // Down goes to the first action button, or to the soundbar when that button cannot take
        // the focus.
        in.onDown = [self] {
            if (!self)
                return;
            if (!self->m_actionNodes[0].focus())
                self->m_soundbarNode.focus();
        };
        if (m_small)
            in.onDown = {};
        in.onUp = [self] {
            if (self)
                self->toBar(&self->m_shelfNode);
        };
        m_stage->setInputs(std::move(in));
        m_stage->show();
    } else if (m_phone) {
        QPointer<CabinetScreen> self(this);
        // The phone layout shows a text only when there are no titles. On the search tab with
        // nothing typed it asks for a name; otherwise it is the page's note.
        const bool message = m_items.isEmpty();
        const bool searching = !drawerPage && m_tab == 1;
        m_phone->setGeometry(QRect(QPoint(0, 0), space.toSize()));
        m_phone->setInputs({
            .items = m_items,
            .skin = m_skin,
            .kind = m_kind,
            .searchField = searching,
            .search = m_search,
            .onSearch = [self](const QString &text) {
                if (!self)
                    return;
                // Stored before the refresh, which filters the titles by it.
                self->m_search = text;
                self->refresh();
            },
            .message = !message ? std::nullopt
                : std::optional<QString>(searching && m_search.trimmed().isEmpty() ? QStringLiteral("Type a name to find it") : note()),
            .offerAddSource = message && !drawerPage && state().catalogues().nothingAddedYet(),
            .signIn = &signIn(),
            .onOpen = [self](const MediaItem &item) {
                if (self)
                    self->open(item);
            },
        });
        m_phone->show();
    }
    if (m_tabs)
        m_tabs->setSelected(m_tab);
    m_inLayout = false;
}

// Makes the node on first use, so a place can be asked for before its case exists. The reference
// holds until detachCase or forgetDetachedNodes drops the entry, so it should not be kept across
// those.
CabinetFocusNode &CabinetScreen::node(bool left, int place)
{
    std::shared_ptr<CabinetFocusNode> &slot = m_caseNodes[caseNodeKey(left, place)];
    if (!slot)
        slot = std::make_shared<CabinetFocusNode>();
    return *slot;
}

void CabinetScreen::attachCase(bool left, int place, QWidget *widget)
{
    const QString key = caseNodeKey(left, place);
    // A case widget reused for another place leaves its old node first, otherwise two places would
    // lead to the same widget.
    if (widget->property(caseNodeProperty).toString() != key)
        detachCase(widget);
    widget->setProperty(caseNodeProperty, key);
    node(left, place).attach(widget);
}

void CabinetScreen::detachCase(QWidget *widget)
{
    const QString before = widget->property(caseNodeProperty).toString();
    if (before.isEmpty())
        return;
    const auto at = m_caseNodes.constFind(before);
    // The node goes only while it still belongs to this widget. If another case has been attached
    // at "f3" since, the one leaving "f3" must not take the new one's node with it.
    if (at != m_caseNodes.cend() && at.value()->widget() == widget)
        m_caseNodes.erase(at);
    widget->setProperty(caseNodeProperty, QVariant());
}

void CabinetScreen::forgetDetachedNodes()
{
    // A node whose case has gone is the same as a new one: only the attached ones are kept, so
    // scrolling through the whole catalogue leaves no node behind for every place passed.
    m_caseNodes.removeIf([](const auto &entry) { return !entry.value()->widget(); });
}

// Focuses the case at once when it can, and otherwise scrolls to its row and tries again on the
// next turn of the event loop, when the list may have a case there.
void CabinetScreen::focusCase(bool left, int place)
{
    CabinetFocusNode &target = node(left, place);
    if (target.focus())
        return;
    // With three cases in a row, place 7 is in row 2, so the list jumps to twice the row height.
    // The lower bound of 1 avoids a division by zero before the first layout.
    if (m_shelves)
        m_shelves->jumpTo((place / std::max(1, m_perRow)) * m_rowHeight);
    QPointer<CabinetScreen> self(this);
    QTimer::singleShot(0, this, [self, left, place] {
        if (self && self->isVisible())
            self->node(left, place).focus();
    });
}

// Tries the given node and then the bar's nodes in a fixed order; a null first node is passed
// over, and one that is tried twice does no harm. False means that nothing took the focus.
bool CabinetScreen::toBar(CabinetFocusNode *first)
{
    for (CabinetFocusNode *n : {first, &m_viewNode, &m_myListNode, &m_shelfNode}) {
        if (n && n->focus())
            return true;
    }
    return false;
}

// The number is the column the focus comes from: 0 starts at the shelf button, 1 at my list, 2 at
// the view button. The others follow as fallbacks, and numbers outside the range are clamped.
void CabinetScreen::barAction(int first)
{
    const std::array<std::array<CabinetFocusNode *, 3>, 3> orders{{
        {&m_shelfNode, &m_myListNode, &m_viewNode},
        {&m_myListNode, &m_shelfNode, &m_viewNode},
        {&m_viewNode, &m_myListNode, &m_shelfNode},
    }};
    for (CabinetFocusNode *n : orders[std::clamp(first, 0, 2)]) {
        if (n->focus())
            return;
    }
}

void CabinetScreen::caseFocused(bool left, int place, const MediaItem &item)
{
    // The case may go while the list scrolls: its title is taken first.
    MediaItem chosen = item;
    const int p = std::max(1, m_perRow);
    // The column is remembered for a move along a row or to the other side, not for one between
    // rows. With four in a row, going from 6 to 5 sets column 1; going on to 8 in a short next row
    // keeps 1, so later moves can return to it. The test needs the old side and place, so both are
    // stored after it.
    if ((left != m_onLeft || place != m_caseAt) && (left != m_onLeft || place / p == m_caseAt / p))
        m_column = place % p;
    m_onLeft = left;
    m_caseAt = place;
    select(std::move(chosen));
    if (m_shelves)
        m_shelves->reveal(place / p);
}

// Handles an arrow only while the case last focused really has the focus. False hands the key back
// to the caller, which is different from a move that stays put and still uses the key.
bool CabinetScreen::shelfKey(QKeyEvent *event)
{
    const std::optional<CabinetArrow> arrow = arrowOf(event->key());
    if (!arrow || !node(m_onLeft, m_caseAt).hasFocus())
        return false;
    const CabinetShelfMove move = cabinetShelfKey(*arrow, sides(), m_onLeft, m_caseAt, m_column);
    switch (move.kind) {
    case CabinetShelfMove::Kind::pass:
        return false;
    case CabinetShelfMove::Kind::stay:
        return true;
    case CabinetShelfMove::Kind::focus:
        // Set before the focus moves, because caseFocused leaves the column alone when the row
        // changes.
        if (move.column)
            m_column = *move.column;
        focusCase(move.left, move.place);
        return true;
    case CabinetShelfMove::Kind::toBar:
        // From the left shelves the bar is entered at the shelf button, from the right ones at the
        // view button.
        return toBar(move.left ? &m_shelfNode : &m_viewNode);
    }
    return false;
}

// Builds a grid of the centre unit's nodes that are present, finds the focused one and lets
// cabinetCentreKey decide on the move.
bool CabinetScreen::centreKey(QKeyEvent *event)
{
    const std::optional<CabinetArrow> arrow = arrowOf(event->key());
    if (!arrow)
        return false;
    QList<QList<CabinetFocusNode *>> rows;
    const auto addRow = [&rows](QList<CabinetFocusNode *> row) {
        // Absent nodes are taken out and empty rows dropped, so row and place numbers refer to
        // targets that exist.
        row.removeIf([](CabinetFocusNode *n) { return !n->present(); });
        if (!row.isEmpty())
            rows << row;
    };
    addRow({&m_actionNodes[0], &m_actionNodes[1], &m_actionNodes[2]});
    addRow({&m_soundbarNode});
    addRow({&m_tabNodes[0], &m_tabNodes[1], &m_tabNodes[2]});
    // The drawers are the last row only if any of them is present; comparing the sizes tells
    // whether their row was added.
    const qsizetype before = rows.size();
    addRow({&m_drawerNodes[0], &m_drawerNodes[1], &m_drawerNodes[2]});
    const bool lastIsDrawers = rows.size() > before;
    int e = -1, f = -1;
    for (qsizetype r = 0; r < rows.size() && e < 0; ++r) {
        for (qsizetype c = 0; c < rows[r].size(); ++c) {
            if (rows[r][c]->hasFocus()) {
                e = int(r);
                f = int(c);
                break;
            }
        }
    }
    if (e < 0)
        return false;
    QList<int> counts;
    for (const auto &row : rows)
        counts << int(row.size());
    const bool stage = m_stageNode.present();
    // Three actions, the soundbar, no tabs and three drawers give the counts 3, 1, 3, and the
    // second drawer is row 2, place 1. The answer uses the same numbering, so the counts must come
    // from these very rows.
    const CabinetCentreMove move = cabinetCentreKey(*arrow, counts, e, f, lastIsDrawers, stage,
                                                    layoutDirection() == Qt::RightToLeft);
    switch (move.kind) {
    case CabinetCentreMove::Kind::pass:
        return false;
    case CabinetCentreMove::Kind::stay:
        return true;
    case CabinetCentreMove::Kind::focus:
        rows[move.row][move.place]->focus();
        return true;
    case CabinetCentreMove::Kind::toTitles:
        toTitles(move.left);
        return true;
    case CabinetCentreMove::Kind::toBar:
        return toBar(&m_viewNode);
    }
    return false;
}

// A stage has one target for all its titles and is taken first. On the shelves the remembered side
// and place are passed along, and without a matching title the focus stays where it is.
void CabinetScreen::toTitles(bool left)
{
    if (m_stageNode.present()) {
        m_stageNode.focus();
        return;
    }
    if (const std::optional<int> place = cabinetToTitles(sides(), left, m_onLeft, m_caseAt))
        focusCase(left, *place);
}

void CabinetScreen::open(const MediaItem &item)
{
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    const BrowsePreferences &browse = state().settings().browse();
    // The skin is read from the settings again, as m_skin may be the variant made for the stage.
    openCabinetCase(this, item, CabinetSkin::byId(browse.cabinetSkin()), browse.cabinetStyle() == QLatin1String("holo"),
                    browse.cabinetRoom());
}

// Looks through the whole kind, whatever category is chosen. True means the message was asked for
// and the caller should stop.
bool CabinetScreen::nothingToCarryOn()
{
    if (!cabinetCarryOn(state(), m_kind).isEmpty())
        return false;
    SnackBar::hide(this);
    SnackBar *bar = SnackBar::show(this, Luro::tr(QStringLiteral("Continue watching")) + QStringLiteral(": ")
                                             + Luro::tr(QStringLiteral("Nothing in progress yet")));
    if (bar)
        bar->setProperty("elementKey", QStringLiteral("carry-on-empty"));
    return true;
}

void CabinetScreen::openDrawer(const QString &id)
{
    // Checked before anything is pushed, so an empty drawer gives the message instead of an empty
    // page.
    if (id == QLatin1String("carry") && nothingToCarryOn())
        return;
    Navigator *nav = Navigator::of(this);
    if (!nav)
        return;
    // The back callback needs the page, which does not exist yet when the callback is written. It
    // shares this holder, which is filled right after the page is made and turns null when the
    // page goes.
    auto holder = std::make_shared<QPointer<QWidget>>();
    const bool list = id == QLatin1String("list");
    auto *page = new CabinetScreen(m_kind, [holder] {
        if (*holder)
            Navigator::popIfTop(*holder);
    }, list, list ? std::nullopt : std::optional<QString>(id), m_pickers);
    *holder = page;
    detach(nav->push(page, fadeRoute(QStringLiteral("CabinetScreen"))), QStringLiteral("Cabinet drawer"));
}

// Lets the user choose a category and starts its list from the top.
QCoro::Task<void> CabinetScreen::pickShelf()
{
    // The page can go while the picker is open, so nothing of it is touched after the wait until
    // this has been tested.
    QPointer<CabinetScreen> self(this);
    // The empty id stands for all categories and becomes no category below.
    QList<ChoiceOption> options{{QString(), QStringLiteral("All")}};
    for (const Category &category : state().catalogues().categoriesOf(m_kind))
        options << ChoiceOption{category.id, category.name};
    auto picking = m_pickers.option(this, std::move(options), Luro::tr(QStringLiteral("Categories")), m_shelf.value_or(QString()));
    const std::optional<QString> answer = co_await std::move(picking);
    if (!self || !answer)
        co_return;
    m_shelf = answer->isEmpty() ? std::nullopt : answer;
    // The old place belongs to the old list. It is reset before the refresh, which looks at the
    // last focused place when it checks the selection.
    m_onLeft = true;
    m_caseAt = 0;
    m_column = 0;
    refresh();
    if (m_shelves)
        m_shelves->jumpTo(0);
}

QCoro::Task<void> CabinetScreen::pickView()
{
    QPointer<CabinetScreen> self(this);
    auto picking = m_pickers.view(this, m_kind);
    const std::optional<QString> answer = co_await std::move(picking);
    if (!self || !answer || !answer->startsWith(QLatin1String("style:")))
        co_return;
    // "style:shelves:x" gives "shelves:x", and anything that starts with "style:holo" gives
    // "holo". The value only decides about the focus below; the refresh takes the style from the
    // settings.
    const QString style = answer->startsWith(QLatin1String("style:holo")) ? QStringLiteral("holo") : answer->mid(6);
    m_index = 0;
    refresh();
    // The stage gets its node attached by the rebuild, so the focus waits for the next turn of the
    // event loop.
    if (style != QLatin1String("shelves") && !style.startsWith(QLatin1String("shelves:")))
        QTimer::singleShot(0, this, [self] {
            if (self && self->isVisible())
                self->m_stageNode.focus();
        });
}

// The refresh comes first, as it can replace the list and clamp the index, and the given index is
// then checked against the new list. Selecting here at once saves waiting for the queued change.
void CabinetScreen::setIndex(int index)
{
    m_index = index;
    refresh();
    if (index < m_items.size())
        select(m_items.at(index));
}

void CabinetScreen::chooseTab(int tab)
{
    // The tab stays as it was when there is nothing to carry on.
    if (tab == 2 && nothingToCarryOn())
        return;
    // A change between the stage and the grid builds the tab bar afresh, the chosen tab too: the
    // page changes after the tab's own key or tap has ended, and the focus stays on the tab.
    QPointer<CabinetScreen> self(this);
    QTimer::singleShot(0, this, [self, tab] {
        if (!self || !self->isVisible())
            return;
        // Asked before the refresh, which may delete the tab bar together with its focus.
        const bool tabHadFocus = self->m_tabs && self->m_tabs->isAncestorOf(QApplication::focusWidget());
        self->m_tab = std::clamp(tab, 0, 3);
        self->m_index = 0;
        self->refresh();
        // Read again after the refresh, because the bar may be a new one.
        CabinetTabBar *tabs = self->m_tabs;
        // The focus returns to the chosen tab only if the bar had it and lost it. The search tab
        // of the phone layout is left out, so the focus is not pulled away from there.
        if (tabHadFocus && tabs && !tabs->isAncestorOf(QApplication::focusWidget()) && !(self->m_tab == 1 && self->m_phone)) {
            if (QWidget *chosen = tabs->findChild<QWidget *>(QStringLiteral("cabinet-tab-") + QString::number(self->m_tab)))
                chosen->setFocus(Qt::OtherFocusReason);
        }
    });
}

// The counts come in the order carry on, saved, just added, and cover the whole kind rather than
// the chosen category. The just-added result has its own holder, as computeItems asks the other
// one with the chosen category.
std::array<int, 3> CabinetScreen::drawerCounts()
{
    AppState &st = state();
    Catalogues &catalogues = st.catalogues();
    const int fresh = int(m_drawerJustAdded.of(catalogues.itemsOf(m_kind), m_kind, std::nullopt,
                                               catalogues.catalogVersion(m_kind)).size());
    return {int(cabinetCarryOn(st, m_kind).size()), int(cabinetSaved(st, m_kind).size()), fresh};
}
