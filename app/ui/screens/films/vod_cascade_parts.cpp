/*
 * Arranges and paints the fixed parts around the view's lists: header, frame, columns and shelf
 * strip. Header and frame compare a new value with the old one and repaint on a difference, the
 * header limiting that to its trail where it can. Columns and the strip take over widgets handed
 * to them as children, and their setters and resize events lead to place(), which computes the
 * child geometry afresh and does nothing until the children it needs are there. A column needs
 * setContent() before setBrowse(), because the browse widgets become children of the content.
 */
#include "ui/screens/films/vod_cascade_parts.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/virtual_list.h"
#include "ui/screens/films/vod_cascade_faces.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>

#include <algorithm>

// ---- Header ------------------------------------------------------------------------------------

VodHeader::VodHeader(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vod-header"));
}

void VodHeader::set(Look look)
{
    if (look == m_look)
        return;
    // A move among the titles changes the trail alone: only its words are drawn again.
    Look sameButTrail = look;
    // With the old trail put into a copy of the new look, equality means that nothing but the
    // trail differs.
    sameButTrail.trail = m_look.trail;
    const bool trailOnly = !look.phonePortrait && sameButTrail == m_look;
    // Has to be measured before m_look is replaced, since trailBox() reads the stored look. The
    // old and new boxes are then both repainted, or a shorter trail would leave the start of a
    // longer one standing.
    const QRect before = trailOnly ? trailBox().toAlignedRect() : QRect();
    m_look = std::move(look);
    if (trailOnly)
        update(QRegion(before) + trailBox().toAlignedRect());
    else
        update();
}

// Repeats the advances that paintEvent() makes for brand, look name, divider and kind title, so a
// changed gap or font there must be changed here too. The 17 units are the divider's own unit and
// the 16 after it.
qreal VodHeader::trailStart() const
{
    const QFontMetricsF brand(Layout::textFont(28, QFont::Black));
    const qreal x = brand.horizontalAdvance(QStringLiteral("Luro")) + Ui::u(6) + brand.horizontalAdvance(m_look.lookName)
                    + Ui::u(16) + Ui::u(17);
    return x + QFontMetricsF(Layout::textFont(25)).horizontalAdvance(m_look.kindTitle) + 1 + Ui::u(24);
}

QRectF VodHeader::trailBox() const
{
    const QFontMetricsF metrics(Layout::textFont(13));
    const qreal x = trailStart();
    const qreal room = std::max<qreal>(0, width() - x);
    // Measures the trail as it will be drawn, elided to the room, with 2 pixels of slack but no
    // more than the room. In a header 800 wide with the trail starting at 500, words of 120 give a
    // box of 122 at x = 678.
    const qreal wide = std::min(room, metrics.horizontalAdvance(metrics.elidedText(m_look.trail, Qt::ElideRight, room)) + 2);
    const qreal high = metrics.height() + 2;
    return QRectF(width() - wide, (height() - high) / 2, wide, high);
}

int VodHeader::heightFor(bool phonePortrait)
{
    if (!phonePortrait)
        return qRound(Ui::u(96));
    const qreal first = QFontMetricsF(Layout::textFont(18, QFont::Bold)).height();
    const qreal second = QFontMetricsF(Layout::textFont(16)).height();
    // Two lines of text with 10 units above and 10 below; paintEvent() starts its first line at
    // the same 10.
    return qRound(Ui::u(20) + first + second);
}

void VodHeader::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor text = VodPalette::of(VodPalette::kText);
    const QColor accent = VodPalette::of(VodPalette::kAccent);
    if (m_look.phonePortrait) {
        const QFont first = Layout::textFont(18, QFont::Bold);
        const QFont second = Layout::textFont(16);
        const qreal h1 = QFontMetricsF(first).height();
        p.setFont(first);
        p.setPen(accent);
        p.drawText(QRectF(0, Ui::u(10), width(), h1), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Luro ") + m_look.lookName);
        p.setFont(second);
        p.setPen(text);
        p.drawText(QRectF(0, Ui::u(10) + h1, width(), QFontMetricsF(second).height()), Qt::AlignLeft | Qt::AlignVCenter,
                   m_look.kindTitle);
        return;
    }
    const qreal mid = height() / 2.0;
    const QFont brand = Layout::textFont(28, QFont::Black);
    const QFontMetricsF brandMetrics(brand);
    qreal x = 0;
    p.setFont(brand);
    p.setPen(text);
    const QString luro = QStringLiteral("Luro");
    // Text drawn into a rectangle is clipped to it, so one more pixel keeps a rounded width from
    // cutting the last letter. The advance to the next part leaves that pixel out.
    p.drawText(QRectF(x, 0, brandMetrics.horizontalAdvance(luro) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, luro);
    x += brandMetrics.horizontalAdvance(luro) + Ui::u(6);
    p.setPen(accent);
    p.drawText(QRectF(x, 0, brandMetrics.horizontalAdvance(m_look.lookName) + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
               m_look.lookName);
    x += brandMetrics.horizontalAdvance(m_look.lookName) + Ui::u(16);
    p.fillRect(QRectF(x, mid - Ui::u(16), Ui::u(1), Ui::u(32)), VodPalette::of(VodPalette::kDivider));
    x += Ui::u(17);
    const QFont kindFont = Layout::textFont(25);
    p.setFont(kindFont);
    p.setPen(text);
    const qreal kindWidth = QFontMetricsF(kindFont).horizontalAdvance(m_look.kindTitle) + 1;
    p.drawText(QRectF(x, 0, kindWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, m_look.kindTitle);
    x = trailStart(); // the kind title's end and the gap after it
    const QFont trailFont = Layout::textFont(13);
    const QFontMetricsF trailMetrics(trailFont);
    const qreal room = std::max<qreal>(0, width() - x);
    const QString trail = trailMetrics.elidedText(m_look.trail, Qt::ElideRight, room);
    p.setFont(trailFont);
    p.setPen(VodPalette::of(VodPalette::kMuted));
    p.drawText(QRectF(x, 0, room, height()), Qt::AlignRight | Qt::AlignVCenter, trail);
}

// ---- Frame -------------------------------------------------------------------------------------

VodFrame::VodFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vod-frame"));
}

void VodFrame::setDividers(QList<int> xs)
{
    if (xs == m_dividers)
        return;
    m_dividers = std::move(xs);
    update();
}

void VodFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    CascadeDecoration shell = Zodovad::shell();
    shell.radius = Ui::u(17);
    shell.paint(p, QRectF(rect()));
    p.setPen(Qt::NoPen);
    p.setBrush(VodPalette::of(VodPalette::kDivider));
    // Dividers are one logical pixel wide at any scale and stop one unit short of the frame's top
    // and bottom.
    for (int x : m_dividers)
        p.drawRect(QRectF(x, Ui::u(1), 1, height() - 2 * Ui::u(1)));
}

// ---- Column ------------------------------------------------------------------------------------

VodColumn::VodColumn(QString heading, QWidget *parent) : CascadeSurface(parent), m_heading(std::move(heading))
{
    CascadeDecoration decoration = Zodovad::panel(false);
    decoration.radius = Ui::u(14);
    setDecoration(decoration);
    // Under a column lie only the still backdrop and the frame.
    keepUnderlay();
}

// A bare column gets neither heading nor bar, and its content fills it completely. Otherwise both
// are created here, before place() uses them. The bar is a plain widget that eventFilter() paints.
void VodColumn::setContent(QWidget *content, bool bare)
{
    m_bare = bare;
    m_content = content;
    content->setParent(this);
    if (!bare) {
        m_title = Zodovad::heading(m_heading, this);
        m_bar = new QWidget(this);
        m_bar->setObjectName(QStringLiteral("vod-active-column-") + m_heading);
        m_bar->setAutoFillBackground(false);
        m_bar->hide();
        m_bar->installEventFilter(this);
    }
    place();
}

void VodColumn::setBrowse(FocusTile *viewTile, VirtualList *groups)
{
    m_viewTile = viewTile;
    m_groups = groups;
    // The content must be set by now: with a null parent the two would become windows of their
    // own.
    viewTile->setParent(m_content);
    groups->setParent(m_content);
    place();
}

void VodColumn::setActive(bool active)
{
    // Done before the early return, so the bar, which setContent() creates hidden, is put right
    // even when the state itself is unchanged.
    if (m_bar)
        m_bar->setVisible(active);
    if (active == m_active)
        return;
    m_active = active;
    CascadeDecoration decoration = Zodovad::panel(active);
    decoration.radius = Ui::u(14);
    setDecoration(decoration);
    // The heading moves aside for the bar, so a change of state needs a new layout.
    place();
}

void VodColumn::resizeEvent(QResizeEvent *)
{
    place();
}

void VodColumn::place()
{
    if (!m_content)
        return;
    if (m_bare) {
        m_content->setGeometry(rect());
        return;
    }
    const int side = qRound(Ui::u(14));
    const int top = qRound(Ui::u(15));
    const int bottom = qRound(Ui::u(12));
    // At least the bar's 24 units, and more when the heading's font needs it, so larger text
    // pushes the content down.
    const int headingHeight = std::max(qRound(Ui::u(24)), m_title->sizeHint().height());
    int x = side;
    if (m_active) {
        m_bar->setGeometry(x, top + (headingHeight - qRound(Ui::u(24))) / 2, qRound(Ui::u(5)), qRound(Ui::u(24)));
        // With a unit of 1 the heading of an active column starts at 14 + 5 + 9 = 28 instead of
        // 14.
        x += qRound(Ui::u(5)) + qRound(Ui::u(9));
    }
    m_title->setGeometry(x, top, std::max(0, width() - x - side), headingHeight);
    const int y = top + headingHeight + qRound(Ui::u(11));
    // With a unit of 1 and a heading of 24 the content starts at 15 + 24 + 11 = 50, and a column
    // 600 high leaves it 538. Sizes stop at zero when the column is too small.
    m_content->setGeometry(side, y, std::max(0, width() - 2 * side), std::max(0, height() - y - bottom));
    if (m_viewTile && m_groups) {
        // The tile grows with the text scale but does not shrink below 50 units. At a scale of 1.2
        // and a unit of 1 it is 60 high and the list starts at 69. Both are placed in the
        // content's coordinates.
        const int tileHeight = qRound(Ui::u(50) * std::max(1.0, Ui::textScale()));
        m_viewTile->setGeometry(0, 0, m_content->width(), tileHeight);
        const int listTop = tileHeight + qRound(Ui::u(9));
        m_groups->setGeometry(0, listTop, m_content->width(), std::max(0, m_content->height() - listTop));
    }
}

bool VodColumn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar && event->type() == QEvent::Paint) {
        QPainter p(m_bar);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(VodPalette::of(VodPalette::kAccent));
        p.drawRoundedRect(QRectF(m_bar->rect()), Ui::u(3), Ui::u(3));
        // Returning true ends the event here, so the bar's own paint handling does not run. Other
        // events go on to the base class.
        return true;
    }
    return CascadeSurface::eventFilter(watched, event);
}

// ---- Shelf strip -------------------------------------------------------------------------------

void VodShelfStrip::setParts(QWidget *list, QWidget *plank)
{
    m_list = list;
    m_plank = plank;
    list->setParent(this);
    plank->setParent(this);
    place();
}

void VodShelfStrip::setCoverHeight(qreal height)
{
    m_coverHeight = height;
    place();
}

void VodShelfStrip::resizeEvent(QResizeEvent *)
{
    place();
}

void VodShelfStrip::place()
{
    // A cover height or a resize may come before the parts do; setParts() then places them with
    // the stored height.
    if (!m_list || !m_plank)
        return;
    const int left = qRound(Ui::u(14));
    // The 12 units above the cover height leave room for a cover to grow: one of 150 at 1.07 needs
    // 10.5 more. The list keeps its left margin but runs to the right edge.
    m_list->setGeometry(left, 0, std::max(0, width() - left), qRound(Ui::u(12) + m_coverHeight));
    const int inset = qRound(Ui::u(8));
    // The plank hangs from the strip's bottom, not from the list: its top is 17 units up and it is
    // 7 high, which leaves 10 below it.
    m_plank->setGeometry(inset, height() - qRound(Ui::u(17)), std::max(0, width() - 2 * inset), qRound(Ui::u(7)));
}
