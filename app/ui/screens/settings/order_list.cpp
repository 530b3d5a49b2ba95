#include "ui/screens/settings/order_list.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

namespace {

QString buttonGlyph(OrderButton button, const OrderRow &row)
{
    switch (button) {
    case OrderButton::tick: return row.ticked.value_or(false) ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank");
    case OrderButton::up: return QStringLiteral("arrow_upward");
    case OrderButton::down: return QStringLiteral("arrow_downward");
    case OrderButton::top: return QStringLiteral("vertical_align_top");
    case OrderButton::channels: return QStringLiteral("low_priority");
    case OrderButton::lock: return row.locked.value_or(false) ? QStringLiteral("lock") : QStringLiteral("lock_open");
    }
    return {};
}

// The face of one row: the tick, the position, the name and the buttons, the chosen button
// lit while the row has the focus.
class OrderRowFace final : public QWidget
{
public:
    explicit OrderRowFace(const OrderList *list) : m_list(list) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    int index = -1;
    bool lit = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (index < 0 || index >= m_list->rows().size())
            return;
        const OrderRow &row = m_list->rows().at(index);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::surface2());
            p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
        }
        const bool rtl = isRightToLeft();
        const qreal side = Ui::u(36);
        const qreal gap = Ui::u(4);
        const qreal top = (height() - side) / 2;
        qreal start = Ui::u(8);
        qreal end = width() - Ui::u(8);
        const auto paintButton = [&](OrderButton button, const QRectF &unflipped) {
            const QRectF box = TilePaint::flip(unflipped, width(), rtl);
            const bool chosen = lit && m_list->chosenButton() == button;
            const bool on = m_list->enabled(index, button);
            if (chosen) {
                p.setPen(QPen(N3::accent(), qMax<qreal>(2, Layout::focusRing())));
                p.setBrush(N3::withOpacity(N3::accent(), 0.2));
                p.drawEllipse(box);
            }
            QColor colour = button == OrderButton::lock && row.locked.value_or(false)
                                ? (N3::colourSafe() ? QColor::fromRgba(0xFF56B4E9) : QColor::fromRgba(0xFFF5B83D))
                                : (button == OrderButton::lock || button == OrderButton::tick ? N3::muted() : N3::text());
            if (button == OrderButton::tick && row.ticked.value_or(false))
                colour = N3::accent();
            if (!on)
                colour = N3::withOpacity(colour, 0.3);
            IconGlyphs::paint(p, box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2),
                              Glyph{buttonGlyph(button, row), GlyphStyle::rounded}, colour);
        };
        const QList<OrderButton> &buttons = m_list->buttons();
        // The tick leads; the others stand at the end in their order.
        QList<OrderButton> trailing;
        for (OrderButton button : buttons) {
            if (button == OrderButton::tick && row.ticked) {
                paintButton(button, QRectF(start, top, side, side));
                start += side + Ui::u(8);
            } else if (button != OrderButton::tick && (button != OrderButton::lock || row.locked)) {
                trailing << button;
            }
        }
        end -= trailing.size() * (side + gap);
        for (int i = 0; i < trailing.size(); ++i)
            paintButton(trailing.at(i), QRectF(end + gap + i * (side + gap), top, side, side));
        if (!row.lead.isEmpty()) {
            const QRectF lead(start, 0, Ui::u(44), height());
            TilePaint::text(p, TilePaint::flip(lead, width(), rtl), row.lead, Layout::textFont(14, 600), N3::muted(), 1, rtl);
            start += Ui::u(48);
        }
        const QRectF name(start, 0, std::max<qreal>(0, end - start - Ui::u(8)), height());
        TilePaint::text(p, TilePaint::flip(name, width(), rtl), row.name, Layout::textFont(16, 600),
                        row.muted ? N3::muted() : N3::text(), 1, rtl);
    }

private:
    const OrderList *m_list;
};

// A row's tile: Left and Right choose among the row's buttons, OK presses the chosen one.
class OrderRowTile final : public FocusTile
{
public:
    explicit OrderRowTile(OrderList *list) : m_list(list) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const int index = m_list->indexOf(this);
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
            const int before = int(m_list->chosenButton());
            m_list->stepButton(event->key() == Qt::Key_Right ? 1 : -1);
            if (int(m_list->chosenButton()) != before) {
                content()->update();
                event->accept();
                return;
            }
        } else if (TvKeys::isOkOrSpace(event->key()) && !event->isAutoRepeat()) {
            m_list->press(index, m_list->chosenButton());
            event->accept();
            return;
        }
        FocusTile::keyPressEvent(event);
    }

private:
    OrderList *m_list;
};

} // namespace

OrderList::OrderList(QList<OrderButton> buttons, QWidget *parent) : VirtualList(Qt::Vertical, parent), m_buttons(std::move(buttons))
{
    setUniformExtent(qRound(Ui::u(56)));
    setSpacing(qRound(Ui::u(2)));
    // The remote moves through the rows; a bar would only cover the buttons.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFactory([this] {
        auto *tile = new OrderRowTile(this);
        tile->setFocusedScale(1);
        tile->setRadius(Ui::u(10));
        tile->setRing(false);
        auto *face = new OrderRowFace(this);
        tile->setContent(face);
        tile->setOnFocus([face](bool on) {
            face->lit = on;
            face->update();
        });
        return tile;
    });
    setBinder([this](FocusTile *tile, int index) {
        auto *face = static_cast<OrderRowFace *>(tile->content());
        face->index = index;
        face->update();
        const OrderRow &row = m_rows.at(index);
        tile->setObjectName(QStringLiteral("order-row-") + row.key);
        tile->setAccessibleName(row.name);
        tile->setOnTap([this, tile] { press(indexOf(tile), chosenButton()); });
    });
}

void OrderList::setRows(QList<OrderRow> rows, const QString &follow)
{
    const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
    const int before = currentIndex();
    ++m_generation;
    m_rows = std::move(rows);
    m_index.clear();
    m_index.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows.at(i).key, i);
    setCount(int(m_rows.size()));
    int next = follow.isEmpty() ? before : indexOf(follow);
    if (next < 0)
        next = before;
    if (!m_rows.isEmpty())
        setCurrentIndex(std::clamp(next, 0, int(m_rows.size()) - 1), hadFocus);
}

void OrderList::updateRow(int index, const OrderRow &row)
{
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows[index] = row;
    rebind(index);
}

void OrderList::moveRow(const QString &key, int to)
{
    const int from = indexOf(key);
    if (from < 0)
        return;
    to = std::clamp(to, 0, int(m_rows.size()) - 1);
    const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
    if (to != from) {
        const int low = std::min(from, to);
        const int high = std::max(from, to);
        QList<QString> leads;
        leads.reserve(high - low + 1);
        for (int i = low; i <= high; ++i)
            leads << m_rows.at(i).lead;
        m_rows.move(from, to);
        for (int i = low; i <= high; ++i) {
            m_rows[i].lead = leads.at(i - low);
            m_index.insert(m_rows.at(i).key, i);
            rebind(i);
        }
    }
    setCurrentIndex(to, hadFocus);
}

QString OrderList::currentKey() const
{
    const int index = currentIndex();
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).key : QString();
}

void OrderList::chooseButton(OrderButton button)
{
    const int column = int(m_buttons.indexOf(button));
    if (column >= 0)
        m_column = column;
    if (FocusTile *tile = tileAt(currentIndex()))
        tile->content()->update();
}

void OrderList::stepButton(int by)
{
    int column = m_column;
    const OrderRow *row = currentIndex() >= 0 && currentIndex() < m_rows.size() ? &m_rows.at(currentIndex()) : nullptr;
    for (;;) {
        column += by;
        if (column < 0 || column >= m_buttons.size())
            return;
        const OrderButton button = m_buttons.at(column);
        // A row without a tick or a lock has no such button to stop on.
        if (row && ((button == OrderButton::tick && !row->ticked) || (button == OrderButton::lock && !row->locked)))
            continue;
        m_column = column;
        return;
    }
}

bool OrderList::enabled(int index, OrderButton button) const
{
    if (index < 0 || index >= m_rows.size())
        return false;
    switch (button) {
    case OrderButton::up:
    case OrderButton::top: return index > 0;
    case OrderButton::down: return index + 1 < m_rows.size();
    case OrderButton::tick: return m_rows.at(index).ticked.has_value();
    case OrderButton::lock: return m_rows.at(index).locked.has_value();
    case OrderButton::channels: return true;
    }
    return false;
}

void OrderList::press(int index, OrderButton button)
{
    if (enabled(index, button) && m_press)
        m_press(index, button);
}
