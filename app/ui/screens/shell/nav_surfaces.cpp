/*
 * Draws the shell's side rail, bottom bar and top bar, and reports taps on them through callbacks.
 * The rail and the bottom bar receive the full destination list with the chosen index, and pass a
 * position in that list back; the selection itself only changes when setDestinations() is called
 * again. Both keep their buttons while the entries stay the same, because replacing a button would
 * lose the focus on it. Geometry is computed by hand, so it is redone on every resize and whenever
 * entries or sizes change.
 */
#include "ui/screens/shell/nav_surfaces.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/look_icon.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/wordmark.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// A flat button of the bars: a glyph and an optional label under it.
class BarButton final : public QWidget
{
public:
    BarButton(QWidget *parent, std::function<void()> tap) : QWidget(parent), m_tap(std::move(tap)),
        m_icon(new LookIcon(this))
    {
        // A plain QWidget takes no focus by default, and without focus keyPressEvent() would not
        // be called.
        setFocusPolicy(Qt::StrongFocus);
    }

    // All values go in before place(), which reads the icon's size hint and whether there is a
    // label.
    void set(const Glyph &glyph, double size, std::optional<QColor> colour, bool active, QString label)
    {
        m_icon->setIcon(glyph);
        m_icon->setIconSize(size);
        m_icon->setColor(colour);
        m_icon->setActive(active);
        m_label = std::move(label);
        m_colour = colour;
        place();
        update();
    }
    const QString &label() const { return m_label; }
    LookIcon *icon() const { return m_icon; }

protected:
    void resizeEvent(QResizeEvent *) override { place(); }
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (hasFocus()) {
            p.setPen(QPen(N3::accent(), Layout::focusRing()));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(rect()).adjusted(2, 2, -2, -2), 12, 12);
        }
        if (m_label.isEmpty())
            return;
        QFont f = font();
        f.setPixelSize(qRound(Ui::u(12)));
        f.setWeight(QFont::DemiBold);
        p.setFont(f);
        // Without a colour the label is muted, while the icon is handed the empty value and
        // settles its own colour.
        p.setPen(m_colour.value_or(N3::muted()));
        // The text starts at 62 % of the height, below the icon, which place() ends at 56 %: in a
        // button 64 high the icon ends at 35 and the text starts at about 40.
        p.drawText(QRectF(0, height() * 0.62, width(), height() * 0.34), Qt::AlignHCenter | Qt::AlignTop, m_label);
    }
    void keyPressEvent(QKeyEvent *e) override
    {
        // Other keys go to QWidget, which ignores them, so they travel on to the bar that holds
        // the button.
        if (TvKeys::isOkOrSpace(e->key()) && m_tap)
            m_tap();
        else
            QWidget::keyPressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent *) override
    {
        if (m_tap)
            m_tap();
    }

private:
    void place()
    {
        const QSize s = m_icon->sizeHint();
        // Without a label the icon is centred; with one its lower edge is fixed, so icons of
        // different sizes stand on one line.
        const int y = m_label.isEmpty() ? (height() - s.height()) / 2 : int(height() * 0.56) - s.height();
        m_icon->setGeometry((width() - s.width()) / 2, y, s.width(), s.height());
    }

    std::function<void()> m_tap;
    LookIcon *m_icon;
    QString m_label;
    std::optional<QColor> m_colour;
};

} // namespace

// ---- RailItem ----------------------------------------------------------------------------------

RailItem::RailItem(const Destination &dest, QWidget *parent)
    : QWidget(parent), m_dest(dest), m_icon(new LookIcon(this)), m_look(new QVariantAnimation(this))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    // barLabel() keeps line breaks out of the object name: the films entry becomes "rail-Movies".
    setObjectName(QStringLiteral("rail-") + barLabel(dest.label, FormFactor::desktop));
    setToolTip(label());
    // The animation needs a value at both ends; changed() puts in the real ones before each run.
    m_look->setStartValue(0.0);
    m_look->setEndValue(1.0);
    connect(m_look, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        // m_lit runs from 0 to 1 and scales the fill and the glow in paintEvent().
        m_lit = v.toDouble();
        update();
    });
    changed();
}

// Translated before the line breaks go, because the text to look up is the label with its breaks.
QString RailItem::label() const
{
    return Luro::tr(m_dest.label).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

void RailItem::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    changed();
}

void RailItem::setSide(double size)
{
    m_size = size;
    // The width is the same for every square size; only the height follows it. With a unit of 1
    // and a size of 50 the button is 76 by 56.
    setFixedSize(qRound(Ui::u(76)), qRound(size + 2 * Ui::u(3)));
    changed();
}

// Every change of state or size comes through here. It sets the icon at once and fades only the
// light of focus or hover; being selected alone does not light the button.
void RailItem::changed()
{
    const bool lit = m_focused || m_hovered;
    m_icon->setIcon(m_selected ? m_dest.selectedIcon : m_dest.icon);
    m_icon->setIconSize(m_size * (N3::glassy() ? 0.72 : 0.46));
    m_icon->setColor((m_selected || m_focused || m_dest.standOut) ? N3::accent() : N3::muted());
    m_icon->setActive(lit);
    const QSize s = m_icon->sizeHint();
    m_icon->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
    const double target = lit ? 1 : 0;
    // A call in the middle of a fade to the same target, for example from setSide(), leaves the
    // fade running instead of starting it over.
    if (m_look->endValue().toDouble() != target || m_look->state() != QAbstractAnimation::Running) {
        m_look->stop();
        const auto d = N3::anim();
        // With no duration the end value is set directly, and the update() below paints it.
        if (d.count() == 0) {
            m_lit = target;
        } else {
            // Starts from the light reached so far, so a fade turned round halfway does not jump:
            // left at 0.4, it runs from 0.4 to 0.
            m_look->setStartValue(m_lit);
            m_look->setEndValue(target);
            m_look->setDuration(int(d.count()));
            m_look->start();
        }
    }
    update();
}

void RailItem::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF square((width() - m_size) / 2, (height() - m_size) / 2, m_size, m_size);
    const double radius = 0.28 * m_size;
    QColor fill = Qt::transparent;
    if (m_selected)
        fill = N3::withOpacity(N3::accent(), 0.16);
    else
        fill = N3::ink(0.08 * m_lit);
    BorderSide border;
    // One border at most, in order of rank: focus, then selection, then the entry that stands out.
    if (m_focused)
        border = {N3::accent(), Ui::isTv() ? 3.0 : 1.25};
    else if (m_selected)
        border = {N3::withOpacity(N3::accent(), 0.7), 1.5};
    else if (m_dest.standOut)
        border = {N3::line(), 1.5};
    if (m_focused && !N3::flat()) {
        p.setPen(Qt::NoPen);
        // A soft glow of blur 10, kept inside the button's room around the square.
        const double reach = qMin(5.0, (width() - m_size) / 2);
        // Five shapes lie over each other, the widest first, each at a fifth of the glow's
        // strength. With a reach of 5 they grow by 5, 4, 3, 2 and 1, so the glow is densest at the
        // square and thins outwards.
        for (int i = 5; i > 0; --i) {
            const double grow = reach * i / 5;
            p.setBrush(N3::withOpacity(N3::accent(), 0.3 * m_lit / 5));
            p.drawRoundedRect(square.adjusted(-grow, -grow, grow, grow), radius + grow, radius + grow);
        }
    }
    p.setBrush(fill);
    if (border.width > 0)
        p.setPen(QPen(border.color, border.width));
    else
        p.setPen(Qt::NoPen);
    // A pen draws centred on its path, so the path moves in by half the border to keep it inside
    // the square: 1.5 for a border of 3.
    const double inset = border.width / 2;
    p.drawRoundedRect(square.adjusted(inset, inset, -inset, -inset), radius, radius);
}

void RailItem::keyPressEvent(QKeyEvent *e)
{
    if (TvKeys::isOkOrSpace(e->key()) && m_onTap)
        m_onTap();
    else
        QWidget::keyPressEvent(e);
}

void RailItem::mouseReleaseEvent(QMouseEvent *)
{
    if (m_onTap)
        m_onTap();
}

void RailItem::focusInEvent(QFocusEvent *e)
{
    QWidget::focusInEvent(e);
    // Set before changed() and the signal, so that both work with the new state; the three
    // handlers below keep the same order.
    m_focused = true;
    changed();
    Q_EMIT litChanged(isLit());
}

void RailItem::focusOutEvent(QFocusEvent *e)
{
    QWidget::focusOutEvent(e);
    m_focused = false;
    changed();
    Q_EMIT litChanged(isLit());
}

void RailItem::enterEvent(QEnterEvent *e)
{
    QWidget::enterEvent(e);
    m_hovered = true;
    changed();
    Q_EMIT litChanged(isLit());
}

void RailItem::leaveEvent(QEvent *e)
{
    QWidget::leaveEvent(e);
    m_hovered = false;
    changed();
    Q_EMIT litChanged(isLit());
}

void RailItem::resizeEvent(QResizeEvent *)
{
    const QSize s = m_icon->sizeHint();
    m_icon->setGeometry((width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height());
}

// ---- SideRail ----------------------------------------------------------------------------------

SideRail::SideRail(QWidget *bubbleHost, QWidget *parent)
    : QWidget(parent), m_scroll(new QScrollArea(this)), m_column(new QWidget), m_pinned(new QWidget(this)),
      m_bubbleHost(bubbleHost), m_bubble(new QLabel(bubbleHost)), m_mark(new Wordmark(18 * Ui::scale(), this))
{
    setObjectName(QStringLiteral("side-rail"));
    // The filter is a child of the widget it watches, so it is deleted with it.
    installEventFilter(new TvFocusPolicy(this));
    // The scroll area would take the arrow keys for scrolling before they reach the rail.
    m_scroll->installEventFilter(new TvFocusPolicy(m_scroll));
    // The column only holds the buttons: it never takes the focus itself, or an arrow key from a
    // page would land on it, out of sight, with the buttons inside out of the arrow keys' reach.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the column, which was made without a parent.
    m_scroll->setWidget(m_column);
    // place() sizes the column itself, from the sum of its buttons and gaps.
    m_scroll->setWidgetResizable(false);
    m_scroll->setStyleSheet(QStringLiteral("background:transparent;"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column->setAutoFillBackground(false);
    // Stays hidden until placeMark() knows from the layout that there is room.
    m_mark->hide();
    m_bubble->setObjectName(QStringLiteral("rail-bubble"));
    // The bubble is a child of the host because a child widget is clipped to its parent, and this
    // one opens beside the rail. It lets the mouse through to what lies under it.
    m_bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bubble->hide();
}

QWidget *SideRail::bubble() const
{
    return m_bubble;
}

void SideRail::setDestinations(const QList<Destination> &dests, int index)
{
    // A rebuild deletes the buttons and the focus with them, so it happens only when the number,
    // order, labels or visibility of the entries differ. A change of icon, page or action alone
    // does not replace the kept list.
    bool same = dests.size() == m_dests.size();
    for (int i = 0; same && i < dests.size(); ++i)
        same = dests[i].label == m_dests[i].label && dests[i].visible == m_dests[i].visible;
    m_index = index;
    if (!same) {
        m_dests = dests;
        rebuild();
    }
    // Each button is found by its label, so an index of -1 leaves none selected.
    for (RailItem *item : std::as_const(m_items))
        item->setSelected(destinationIndex(m_dests, item->destination().label) == m_index);
}

void SideRail::setScreen(QSizeF screen, double topInset, const QList<DisplayFeature> &features)
{
    m_screen = screen;
    m_topInset = topInset;
    m_features = features;
    place();
}

void SideRail::rebuild()
{
    // A button that goes while lit never says so: its label must not stay behind.
    m_bubble->hide();
    qDeleteAll(m_items);
    m_items.clear();
    // Hidden destinations get a button too, so m_items runs parallel to m_dests and place() can
    // use the layout's positions as indexes.
    for (int i = 0; i < m_dests.size(); ++i) {
        auto *item = new RailItem(m_dests[i], m_dests[i].pinned ? m_pinned : m_column);
        // The captured position stays right because the buttons are replaced together with
        // m_dests.
        item->setOnTap([this, i] {
            if (m_onSelect)
                m_onSelect(i);
        });
        connect(item, &RailItem::litChanged, this, [this, item](bool lit) { showBubble(item, lit); });
        m_items.append(item);
    }
    place();
}

// Asks railLayout() for the sizes and the order, then puts the buttons in two holders: the
// scrolling column and the pinned block under it. Runs after a rebuild, a resize and every
// setScreen().
void SideRail::place()
{
    RailInput in;
    in.height = height();
    in.screenHeight = m_screen.height();
    in.topInset = m_topInset;
    in.scale = Ui::scale();
    in.cutout = leftCameraCutout(m_features, m_screen);
    m_layout = railLayout(m_dests, in);
    const double u = Ui::scale();
    const int panel = width();
    const double s = m_layout.size;
    const int left = 0;

    // Only the buttons the layout leaves out are hidden: hiding the focused one, even for a
    // moment, would send the focus on to whatever comes next in the window.
    QSet<RailItem *> placed;
    double y = 0;
    for (const RailSlot &slot : std::as_const(m_layout.steps)) {
        if (slot.isGap()) {
            y += slot.gap;
            continue;
        }
        // Two steps of lookup: slot.item counts within the layout's top list, and that list holds
        // positions in m_dests. With a top list of 0, 1, 3, item 2 is the button at position 3.
        RailItem *item = m_items[m_layout.top[slot.item]];
        item->setSide(s);
        // Centres the button in its step: at a pitch of 60 a button 56 high starts 2 lower.
        item->move(left, qRound(y + (m_layout.pitch - item->height()) / 2));
        item->show();
        placed.insert(item);
        y += m_layout.pitch;
    }
    // Rounded up, so the last button is not cut off by a fraction.
    m_column->resize(panel, qCeil(y));
    placeMark();
    // The scrolling part gets what the mark above and the pinned block below leave. With a height
    // of 720, an edge of 12, a mark of 40, one pinned button at a pitch of 60 and a layout that is
    // not small, it runs from 52 to 648, where the pinned block starts. A rail too low for both
    // gives it a height of 0.
    const double top = m_layout.edge + m_layout.wordmark;
    const double pinnedHeight = m_layout.pinned.size() * m_layout.pitch;
    const double bottomRoom = pinnedHeight + m_layout.edge + (m_layout.small ? 10 : 0);
    m_scroll->setGeometry(0, qRound(top), panel, qMax(0, qRound(height() - top - bottomRoom)));
    m_pinned->setGeometry(0, qRound(height() - m_layout.edge - pinnedHeight), panel, qCeil(pinnedHeight));
    double py = 0;
    for (int pos : std::as_const(m_layout.pinned)) {
        RailItem *item = m_items[pos];
        item->setSide(s);
        item->move(left, qRound(py + (m_layout.pitch - item->height()) / 2));
        item->show();
        placed.insert(item);
        py += m_layout.pitch;
    }
    for (RailItem *item : std::as_const(m_items)) {
        if (!placed.contains(item))
            item->hide();
    }
    Q_UNUSED(u);
    update();
}

// One bubble serves all the buttons. When the focus moves, Qt sends the focus-out before the
// focus-in, so the hide for the old button comes before the show for the new one.
void SideRail::showBubble(RailItem *item, bool lit)
{
    if (!m_bubbleHost)
        return;
    if (!lit) {
        m_bubble->hide();
        return;
    }
    QFont f = m_bubble->font();
    f.setPixelSize(qRound(Ui::u(13)));
    f.setWeight(QFont::ExtraBold);
    m_bubble->setFont(f);
    // The style sheet below takes one flat colour, so the first colour of the panel's fill stands
    // for the whole fill, or the surface colour when there is none. It is written with its alpha,
    // which a plain name() would drop.
    const QColor panel = N3::panel(true, 12).fill.isEmpty() ? N3::surface() : N3::panel(true, 12).fill.first().second;
    m_bubble->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border:1px solid %3;border-radius:12px;"
                                           "padding:%4px %5px;}")
                                .arg(N3::text().name(), panel.name(QColor::HexArgb), N3::line().name())
                                .arg(qRound(Ui::u(7)))
                                .arg(qRound(Ui::u(12))));
    m_bubble->setText(item->label());
    // Sized before it is moved, because the position depends on the bubble's width and height.
    m_bubble->adjustSize();
    // mapTo() requires the host to be an ancestor of the button. The point is the button's left
    // edge at half its height: at scale 1 a bubble starts 88 to the right of it, and right to left
    // one 90 wide starts 102 to the left.
    const QPoint centre = item->mapTo(m_bubbleHost, QPoint(0, item->height() / 2));
    // The square is centred in the rail: its start plus (76 u + size) / 2 + 12 u is the rail end + 12 u.
    // Right to left the rail stands at the right edge and the bubble opens on its left.
    const double start = isRightToLeft() ? -(12 * Ui::scale() + m_bubble->width()) : item->width() + 12 * Ui::scale();
    m_bubble->move(centre.x() + qRound(start), centre.y() - m_bubble->height() / 2);
    m_bubble->show();
    // Brought above the host's other children, which could otherwise cover it.
    m_bubble->raise();
}

void SideRail::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    PanelDecoration panel = N3::panel(false, 24);
    panel.paint(p, QRectF(rect()));
}

void SideRail::placeMark()
{
    m_mark->setVisible(!m_layout.small);
    if (m_layout.small)
        return;
    // The mark at 18, made smaller where it would not fit a box 32 high with 8 of room beside it.
    const double u = Ui::scale();
    const QRectF box(8 * u, m_layout.edge, width() - 16 * u, 32 * u);
    // Back to full size first, so the size hint is measured there and not at the size an earlier
    // call shrank it to.
    m_mark->setMarkHeight(18 * u);
    const QSizeF natural = m_mark->sizeHint();
    // Never above 1, so the mark only shrinks. In a box of 60 by 32 a mark of 80 by 18 gets 0.75
    // from the width and ends 13.5 high.
    const double fit = std::min({1.0, box.width() / natural.width(), box.height() / natural.height()});
    m_mark->setMarkHeight(18 * u * fit);
    m_mark->move(qRound(box.center().x() - m_mark->width() / 2.0), qRound(box.center().y() - m_mark->height() / 2.0));
}

void SideRail::resizeEvent(QResizeEvent *)
{
    place();
}

// ---- BottomBar ---------------------------------------------------------------------------------

BottomBar::BottomBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("bottom-bar"));
    installEventFilter(new TvFocusPolicy(this));
}

void BottomBar::setDestinations(const QList<Destination> &dests, int index, FormFactor form)
{
    m_dests = dests;
    m_form = form;
    const QList<int> entries = barList(dests, form);
    // The buttons hold positions, so they can stay while the positions do; the loop below fills in
    // their icons and texts on every call.
    if (entries != m_entries || m_buttons.size() != entries.size()) {
        qDeleteAll(m_buttons);
        m_buttons.clear();
        m_entries = entries;
        for (int pos : std::as_const(m_entries)) {
            auto *b = new BarButton(this, [this, pos] {
                if (m_onSelect)
                    m_onSelect(pos);
            });
            b->setObjectName(QStringLiteral("bar-") + barLabel(dests[pos].label, form));
            // A child added to a parent that is already visible stays hidden until it is shown.
            b->show();
            m_buttons.append(b);
        }
    }
    // Is -1 when the chosen destination is not in the bar, as with Settings: then no button is
    // marked and no pill is painted.
    m_selected = int(m_entries.indexOf(index));
    const bool glassy = N3::glassy();
    for (int i = 0; i < m_entries.size(); ++i) {
        const Destination &d = dests[m_entries[i]];
        const bool chosen = i == m_selected;
        // The cast holds because m_buttons is filled only above, with BarButton objects.
        auto *b = static_cast<BarButton *>(m_buttons[i]);
        b->set(chosen ? d.selectedIcon : d.icon, chosen ? (glassy ? 32 : 24) : (glassy ? 30 : 24),
               chosen ? std::optional<QColor>(N3::accent()) : std::nullopt, chosen,
               Luro::tr(barLabel(d.label, form)));
    }
    place();
    update();
}

QStringList BottomBar::labels() const
{
    QStringList out;
    for (QWidget *b : m_buttons)
        out.append(static_cast<BarButton *>(b)->label());
    return out;
}

void BottomBar::place()
{
    // The width below is divided by the number of buttons.
    if (m_buttons.isEmpty())
        return;
    const double w = double(width()) / m_buttons.size();
    // Each width is the difference of two rounded edges, so there are no gaps or overlaps: 100 for
    // three buttons gives the edges 0, 33, 67 and 100.
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setGeometry(qRound(i * w), 0, qRound((i + 1) * w) - qRound(i * w), height());
}

void BottomBar::resizeEvent(QResizeEvent *)
{
    place();
}

void BottomBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), N3::surface());
    if (m_selected < 0 || m_buttons.isEmpty())
        return;
    // The pill is painted by the bar and so lies under the buttons, which are its children. In a
    // bar 64 high it spans about 8 to 40, round the icon that ends at 35, and in narrow buttons it
    // shrinks to leave 4 on each side.
    const QRect b = m_buttons[m_selected]->geometry();
    const double pillW = qMin(64.0, b.width() - 8.0);
    const double pillH = 32;
    const QRectF pill(b.center().x() - pillW / 2, height() * 0.56 - pillH + 4, pillW, pillH);
    p.setPen(Qt::NoPen);
    p.setBrush(N3::withOpacity(N3::accent(), 0.18));
    p.drawRoundedRect(pill, pillH / 2, pillH / 2);
}

// ---- TopBar ------------------------------------------------------------------------------------

TopBar::TopBar(QWidget *parent) : QWidget(parent), m_title(new QLabel(this))
{
    setObjectName(QStringLiteral("top-bar"));
    installEventFilter(new TvFocusPolicy(this));
    m_title->setObjectName(QStringLiteral("top-bar-title"));
    auto *mic = new BarButton(this, [this] {
        if (m_onSearch)
            m_onSearch();
    });
    // The empty label makes the button centre its icon.
    mic->set(Glyph{QStringLiteral("mic"), GlyphStyle::rounded}, 24, N3::text(), false, {});
    mic->setToolTip(Luro::tr(QStringLiteral("Search / voice")));
    mic->setObjectName(QStringLiteral("top-bar-search"));
    m_mic = mic;
    auto *settings = new BarButton(this, [this] {
        if (m_onSettings)
            m_onSettings();
    });
    settings->set(Glyph{QStringLiteral("settings"), GlyphStyle::outlined}, 24, N3::text(), false, {});
    settings->setToolTip(Luro::tr(QStringLiteral("Settings")));
    settings->setObjectName(QStringLiteral("top-bar-settings"));
    m_settings = settings;
}

void TopBar::setTitle(const std::optional<QString> &title)
{
    m_title->setText(title.value_or(QString()));
    m_title->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:800;")
                               .arg(N3::text().name())
                               .arg(qRound(Ui::u(18))));
    // Goes by whether there is a title at all: an empty text still shows the settings button, no
    // value hides it.
    m_settings->setVisible(title.has_value());
    // Showing or hiding that button moves the search button, and the bar's own size has not
    // changed, so the layout is run by hand. The handler does not read its event, so null will do.
    resizeEvent(nullptr);
}

QString TopBar::title() const
{
    return m_title->text();
}

void TopBar::resizeEvent(QResizeEvent *)
{
    const int h = height();
    const int pad = 12;
    int right = width() - pad;
    // Also true while the bar itself is not on screen yet, where isVisible() would be false and
    // the button would get no place.
    if (m_settings->isVisibleTo(this)) {
        m_settings->setGeometry(right - h, 0, h, h);
        right -= h;
    }
    // The square buttons are placed from the right: in a bar of 400 by 56 settings starts at 332
    // and search at 276, or search at 332 when settings is hidden.
    m_mic->setGeometry(right - h, 0, h, h);
    m_title->setGeometry(pad + 4, 0, qMax(0, right - h - pad), h);
}

void TopBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), N3::withOpacity(N3::bg(), 0.6));
}
