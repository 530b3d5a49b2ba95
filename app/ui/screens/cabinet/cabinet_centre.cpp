/*
 * Assembles the middle of the cabinet page in one of two styles, fixed at construction: a glass
 * wall with a floating panel, or a furniture unit with a telly. Exactly one of panel and telly
 * exists, and the screen's selected title is passed to that one whenever it changes. refresh()
 * compares the app's state with what is on show, adds or removes the offer to add a source, and
 * rebuilds the drawers when their counts differ. There is no layout object: layoutParts() places
 * every child by hand and has to run after each such change.
 */
#include "ui/screens/cabinet/cabinet_centre.h"

#include "i18n.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/cabinet/cabinet_drawer.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_holo_panel.h"
#include "ui/screens/cabinet/cabinet_painters.h"
#include "ui/screens/cabinet/cabinet_panel_parts.h"
#include "ui/screens/cabinet/cabinet_screen.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_soundbar.h"
#include "ui/screens/cabinet/cabinet_telly.h"
#include "ui/screens/sign_in/add_source_offer.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

struct DrawerKind
{
    const char *id;
    const char *name;
    const char *icon;
};
// The position in this table is also the index into the screen's drawerNodes() and drawerCounts(),
// so all three must keep the same order.
const DrawerKind kDrawers[] = {
    {"carry", "Carry on", "history"},
    {"list", "My List", "bookmark"},
    {"new", "Just added", "fiber_new"},
};

// The glass colour mixed 30 % towards white.
QRgb tintOf(QRgb g)
{
    return CabinetPanelRules::mix(g, 0xFFFFFFFF, 0.3);
}

} // namespace

CabinetCentreUnit::CabinetCentreUnit(CabinetScreen &screen, const CabinetSkin &skin, double drawerRoom,
                                     std::optional<QRgb> glass, QWidget *parent)
    : QWidget(parent), m_screen(screen), m_skin(skin), m_room(drawerRoom), m_glass(glass)
{
    setObjectName(QStringLiteral("cabinet-centre"));
    const bool drawerPage = screen.inDrawer();
    if (glass) {
        auto *wall = new CabinetHoloWall(*glass, this);
        wall->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_back = wall;
    } else {
        auto *unit = new CabinetCentre(skin, drawerRoom, drawerRoom <= 0 || drawerPage, this);
        unit->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_back = unit;
    }
    // Made without a parent and handed to whichever of the panel and the telly is built next.
    m_soundbar = new CabinetSoundbar(skin, screen.soundbarNode());
    if (glass)
        m_panel = new CabinetHoloPanel(*glass, tintOf(*glass), screen.actionNodes(), screen.tabNodes(), m_soundbar, this);
    else
        // Inside the furniture's layer, which covers the unit at its origin: the telly's opaque
        // screen face is then left out of the furniture's repaints under it.
        m_telly = new CabinetTelly(m_soundbar, skin, m_back);
    // The signal reports later changes only, so the present selection is shown once by hand.
    // refresh() comes last because its layout needs the back and the panel or telly to exist.
    connect(&screen, &CabinetScreen::selectedChanged, this, &CabinetCentreUnit::showSelection);
    showSelection();
    refresh();
}

void CabinetCentreUnit::showSelection()
{
    if (m_panel)
        m_panel->setItem(m_screen.selected());
    if (m_telly)
        m_telly->setItem(m_screen.selected());
}

AddSourceOffer *CabinetCentreUnit::offer() const
{
    return m_offer;
}

QString CabinetCentreUnit::shownTitle() const
{
    // Relies on the telly being there whenever the panel is not.
    return m_panel ? m_panel->shownTitle() : m_telly->shownTitle();
}

void CabinetCentreUnit::refresh()
{
    const bool drawerPage = m_screen.inDrawer();
    AppState &state = AppScope::read(&m_screen);
    // Offered only while nothing has been added, and not on a drawer's own page.
    const bool offer = state.catalogues().nothingAddedYet() && !drawerPage;
    if (offer && !m_offer) {
        m_offer = new AddSourceOffer(m_screen.signIn(), AddSourceOffer::Options{.buttonOnly = true, .autofocus = true}, this);
        m_offer->setObjectName(QStringLiteral("add-source-offer"));
        m_offer->show();
        m_offer->raise();
    } else if (!offer && m_offer) {
        delete m_offer;
    }
    if (m_room > 0 && !drawerPage) {
        // The drawers are rebuilt only for new counts; otherwise the tiles, and the focus on them,
        // stay untouched.
        const std::array<int, 3> counts = m_screen.drawerCounts();
        if (counts != m_counts)
            makeDrawers(counts);
    }
    // Runs even if nothing was rebuilt, since a new offer or drawer row has no geometry until now.
    layoutParts();
}

void CabinetCentreUnit::makeDrawers(const std::array<int, 3> &counts)
{
    // Remembers which drawer has the focus, because deleting the tiles loses it; -1 means none of
    // them.
    int focused = -1;
    for (int i = 0; i < 3; ++i) {
        if (m_screen.drawerNodes()[i].hasFocus())
            focused = i;
    }
    // Takes the old tiles with it, as they are its children.
    delete m_drawers;
    m_counts = counts;
    m_drawers = new QWidget(this);
    m_drawers->setObjectName(QStringLiteral("cabinet-drawers"));
    QPointer<CabinetScreen> page(&m_screen);
    for (int i = 0; i < 3; ++i) {
        const QString id = QString::fromLatin1(kDrawers[i].id);
        const QString label = Luro::tr(QString::fromLatin1(kDrawers[i].name));
        const auto open = [page, id] {
            if (page)
                page->openDrawer(id);
        };
        FocusTile *drawer = nullptr;
        if (m_glass)
            drawer = new CabinetGlassDrawer(*m_glass, Glyph{QString::fromLatin1(kDrawers[i].icon), GlyphStyle::rounded},
                                            label, counts[i], open, m_drawers);
        else
            drawer = new CabinetDrawer(m_skin, label, counts[i], open, m_drawers);
        drawer->setObjectName(QStringLiteral("cabinet-drawer-") + id);
        // The screen's focus nodes outlast the tiles: each rebuild attaches the same node to the
        // new tile.
        m_screen.drawerNodes()[i].attach(drawer);
        drawer->show();
    }
    // A child added to a parent that is already visible stays hidden until it is shown.
    m_drawers->show();
    m_drawers->raise();
    // Comes after attaching and showing, since a hidden widget cannot take the focus at once.
    if (focused >= 0)
        m_screen.drawerNodes()[focused].focus();
}

// F is the height kept for the drawers, already in pixels, whereas the bare numbers are design
// units multiplied by u.
void CabinetCentreUnit::layoutParts()
{
    const double u = Ui::scale();
    const double W = width(), H = height(), F = m_room;
    m_back->setGeometry(rect());
    QWidget *screen = m_panel ? static_cast<QWidget *>(m_panel) : m_telly;
    // With u = 1 and a unit of 600 by 400 with F = 90, the panel is 568 by 286 and ends at 300.
    // The glass drawers below start at 312 and are 78 high, which leaves 10 under them.
    if (m_glass)
        screen->setGeometry(QRectF(16 * u, 14 * u, W - 32 * u, H - 14 * u - (10 * u + F)).toAlignedRect());
    else
        screen->setGeometry(QRectF(22 * u, 26 * u, W - 44 * u, H - 26 * u - (8 * u + F)).toAlignedRect());
    if (m_offer) {
        const QRectF area(40 * u, 26 * u, W - 80 * u, H - 26 * u - (8 * u + F));
        const QSize hint = m_offer->sizeHint();
        // The offer sits in the upper 60 % of the area, with 0.55 as a position on a scale from -1
        // (top) to 1 (bottom), so 77.5 % of the free height lies above it. In an area 276 high, a
        // button of 40 has 125.6 free and starts about 97 below the area's top.
        const double upper = 0.6 * area.height();
        const double y = area.top() + (upper - hint.height()) * (0.55 + 1) / 2;
        m_offer->setGeometry(QRectF(area.left() + (area.width() - hint.width()) / 2, y, hint.width(), hint.height()).toAlignedRect());
    }
    if (m_drawers) {
        QRectF row;
        if (m_glass) {
            row = QRectF(12 * u, H - 10 * u - (F - 12 * u), W - 24 * u, F - 12 * u);
        } else {
            // The foot shortens the drawers but does not move their top edge, which stays at H - F
            // + 10 units: 320 in the same example, 18 below the telly.
            const double U = cabinetUnitFoot(F, u);
            const double h = F - 18 * u - U;
            row = QRectF(10 * u, H - (8 * u + U) - h, W - 20 * u, h);
        }
        m_drawers->setGeometry(row.toAlignedRect());
        const double each = row.width() / 3;
        // Children come in the order they were made, which gives the drawers their order from left
        // to right. Raising a single one would move it to the end.
        const QList<QWidget *> drawers = m_drawers->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        int i = 0;
        for (QWidget *d : drawers) {
            if (!qobject_cast<FocusTile *>(d))
                continue;
            // Four units are left free on either side of a tile, so neighbours stand 8 apart.
            d->setGeometry(QRectF(i * each + 4 * u, 0, each - 8 * u, row.height()).toAlignedRect());
            ++i;
        }
    }
}

void CabinetCentreUnit::keyPressEvent(QKeyEvent *event)
{
    // The screen decides about keys that the children left unhandled; one it does not use goes on
    // to the parent widget.
    if (m_screen.centreKey(event))
        event->accept();
    else
        event->ignore();
}

void CabinetCentreUnit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutParts();
}
