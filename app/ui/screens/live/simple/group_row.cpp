/*
 * Shows channel groups as a line of painted chips and reports taps and focus through two
 * callbacks. A new list is matched with the existing chips by group id, which reuses, creates or
 * deletes tiles, and then the chips are placed side by side; a resize repeats only the placing.
 * What a chip shows is stored in its painted body: the list update writes the group and whether it
 * is shown, the tile's focus callback writes the focus, and both ask for a repaint.
 */
#include "ui/screens/live/simple/group_row.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/live/live_views.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QPainter>
#include <QScrollBar>
#include <QtMath>

namespace {

// The painted face of one chip: padlock, label, fill and border.
class ChipBody final : public QWidget
{
public:
    using QWidget::QWidget;
    LiveGroup group;
    bool shown = false;
    bool focused = false;

    // Has to add up the same parts as paintEvent(): padding of 18 at each side, and 15 plus 6 for
    // a padlock. At scale 1 a locked group whose label measures 60 needs 36 + 21 + 60 = 117.
    static qreal widthFor(const LiveGroup &group)
    {
        const qreal lock = group.locked ? Ui::u(15 + 6) : 0;
        return Ui::u(18) * 2 + lock + QFontMetricsF(Layout::textFont(15, 700)).horizontalAdvance(liveGroupLabel(group));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Focus alone lights the border and the label. The fill is kept for the shown group, so
        // the two states can be told apart.
        const bool lit = shown || focused;
        const qreal border = lit ? 2 : 1;
        const qreal radius = Ui::u(24);
        p.setPen(QPen(lit ? N3::accent() : N3::line(), border));
        p.setBrush(shown ? N3::accentDeep() : N3::surface());
        p.drawRoundedRect(QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2), radius, radius);
        const bool rtl = isRightToLeft();
        qreal x = Ui::u(18);
        if (group.locked) {
            const QRectF lock(x, height() / 2.0 - Ui::u(7.5), Ui::u(15), Ui::u(15));
            IconGlyphs::paint(p, TilePaint::flip(lock, width(), rtl), Glyph{QStringLiteral("lock"), GlyphStyle::rounded},
                              N3::muted());
            x += Ui::u(15 + 6);
        }
        const QRectF label(x, 0, std::max<qreal>(0, width() - x - Ui::u(18)), height());
        TilePaint::text(p, TilePaint::flip(label, width(), rtl), liveGroupLabel(group), Layout::textFont(15, 700),
                        lit ? N3::text() : N3::muted(), 1, rtl);
    }
};

// The cast is unchecked and relies on setGroups() giving each chip a ChipBody as its content.
ChipBody *chipBody(FocusTile *tile)
{
    return static_cast<ChipBody *>(tile->content());
}

} // namespace

SimpleGroupRow::SimpleGroupRow(QWidget *parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("simple-groups"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    // The scroll area would take the arrow keys for scrolling before they reach the view: Up
    // from a chip would never get to the buttons above.
    installEventFilter(new TvFocusPolicy(this));
    // The content keeps the size placeChips() gives it, which may be wider than the viewport.
    setWidgetResizable(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("background:transparent;"));
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    inner->setAttribute(Qt::WA_TranslucentBackground);
    setWidget(inner);
}

void SimpleGroupRow::setActions(std::function<void(const QString &)> chosen, std::function<void(const QString &)> focused)
{
    m_chosen = std::move(chosen);
    m_focused = std::move(focused);
}

void SimpleGroupRow::setGroups(const QList<LiveGroup> &groups, const QString &shown, int height)
{
    m_groups = groups;
    m_shown = shown;
    QHash<QString, FocusTile *> kept;
    for (const LiveGroup &group : groups) {
        // Taking the chip out of m_chips leaves behind just those whose group is no longer listed,
        // which are deleted after the loop.
        FocusTile *tile = m_chips.take(group.id);
        if (!tile) {
            tile = new FocusTile(widget());
            tile->setObjectName(QStringLiteral("simple-group-") + group.id);
            tile->setContent(new ChipBody);
            tile->setFocusedScale(1);
            tile->setRadius(Ui::u(24));
            tile->setRing(true);
            const QString id = group.id;
            // The callback is looked up at the moment of the tap, so one set later by setActions()
            // also reaches the chips already made.
            tile->setOnTap([this, id] {
                if (m_chosen)
                    m_chosen(id);
            });
            tile->setOnFocus([this, tile, id](bool on) {
                chipBody(tile)->focused = on;
                chipBody(tile)->update();
                if (on && m_focused)
                    m_focused(id);
            });
            tile->show();
        }
        ChipBody *body = chipBody(tile);
        body->group = group;
        body->shown = group.id == shown;
        body->update();
        kept.insert(group.id, tile);
    }
    for (FocusTile *gone : std::as_const(m_chips))
        delete gone;
    m_chips = kept;
    setFixedHeight(height);
    placeChips(height);
}

void SimpleGroupRow::placeChips(int height)
{
    const int gutter = qRound(Layout::gutter(this));
    const int gap = qRound(Ui::u(8));
    const int chipHeight = std::max(1, height - qRound(Ui::u(8)));
    const int top = (height - chipHeight) / 2;
    const int viewWidth = viewport()->width();
    int x = gutter;
    QList<QPair<FocusTile *, QRect>> boxes;
    for (const LiveGroup &group : std::as_const(m_groups)) {
        FocusTile *tile = m_chips.value(group.id);
        const int w = qCeil(ChipBody::widthFor(group));
        boxes.append({tile, QRect(x, top, w, chipHeight)});
        x += w + gap;
    }
    // The gap after the last chip is exchanged for the gutter. The content is at least as wide as
    // the viewport, so that mirrored chips begin at its right edge even when they are few.
    const int total = std::max(viewWidth, x - gap + gutter);
    widget()->resize(total, height);
    // QRect::right() is the last pixel inside the box, hence the extra 1. In a total of 400, a box
    // at 20 with width 100 ends at 119 and is mirrored to 280, again 20 from the edge.
    for (const auto &[tile, box] : std::as_const(boxes))
        tile->setGeometry(isRightToLeft() ? QRect(total - box.right() - 1, box.top(), box.width(), box.height()) : box);
}

void SimpleGroupRow::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    placeChips(height());
}
