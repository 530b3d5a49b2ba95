/*
 * A virtual list whose rows carry buttons for ticking, locking and reordering. m_rows holds the
 * rows and m_index maps each key to its place; tiles are reused, and a face paints whatever row
 * its index names. Left and Right change one chosen column shared by all rows, and OK or a tap
 * goes through press to the m_press callback. The press itself moves nothing: the order changes
 * through setRows, moveRow or reorder, which keep rows, index and current row in step.
 */
#include "ui/screens/settings/order_list.h"

#include "i18n.h"
#include "platform/release_over_turns.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QHashFunctions>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

#include <utility>
#include <vector>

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

// A button's glyph: the same few glyphs stand on every row, so each is shaped once for its colour
// and size and kept in the pixmap cache.
void paintGlyph(QPainter &painter, const QRectF &box, const Glyph &glyph, const QColor &colour)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The pixmap is kept in device pixels: a 20 by 20 box at a ratio of 1.5 is stored as 30 by 30
    // and still drawn 20 wide.
    const QSize size = (box.size() * dpr).toSize();
    // The key has to name everything that alters the picture. The colour goes in with its alpha as
    // eight hex digits, so a faded glyph and a full one are kept apart.
    const QString key = QStringLiteral("luro-order-glyph:%1:%2:%3:%4x%5@%6")
                            .arg(glyph.name)
                            .arg(int(glyph.style))
                            .arg(colour.rgba(), 8, 16, QLatin1Char('0'))
                            .arg(size.width())
                            .arg(size.height())
                            .arg(dpr);
    QPixmap kept;
    if (!QPixmapCache::find(key, &kept)) {
        kept = QPixmap(size);
        kept.setDevicePixelRatio(dpr);
        kept.fill(Qt::transparent);
        QPainter p(&kept);
        IconGlyphs::paint(p, QRectF(QPointF(0, 0), box.size()), glyph, colour);
        p.end();
        QPixmapCache::insert(key, kept);
    }
    painter.drawPixmap(box.topLeft(), kept);
}

// The face of one row: the tick, the position, the name and the buttons, the chosen button
// lit while the row has the focus.
class OrderRowFace final : public QWidget
{
public:
    // Mouse events pass through to the tile beneath, which handles the tap.
    explicit OrderRowFace(const OrderList *list) : m_list(list) { setAttribute(Qt::WA_TransparentForMouseEvents); }
    int index = -1;
    bool lit = false;

protected:
    // A page over a long list paints each shown row again whenever it is drawn whole (shown
    // again, or a row moved): a row that shows the same is copied from its last drawing.
    void paintEvent(QPaintEvent *) override
    {
        // The index is -1 until the binder sets it, and it can lie past the end when the rows have
        // become fewer.
        if (index < 0 || index >= m_list->rows().size())
            return;
        const OrderRow &row = m_list->rows().at(index);
        const qreal dpr = devicePixelRatioF();
        const size_t stamp = stampOf(row, dpr);
        if (m_drawn.isNull() || stamp != m_stamp) {
            // The pixmap is allocated again only when the size or the pixel ratio differs;
            // otherwise the old one is cleared and reused.
            if (m_drawn.size() != size() * dpr || m_drawn.devicePixelRatio() != dpr) {
                m_drawn = QPixmap(size() * dpr);
                m_drawn.setDevicePixelRatio(dpr);
            }
            m_drawn.fill(Qt::transparent);
            QPainter face(&m_drawn);
            paintRow(face, row);
            m_stamp = stamp;
        }
        QPainter p(this);
        p.drawPixmap(0, 0, m_drawn);
    }

private:
    // Everything the drawing of the row depends on.
    size_t stampOf(const OrderRow &row, qreal dpr) const
    {
        // One base-4 digit per button: 1 for enabled, plus 2 for chosen. With up, down, top on the
        // first of several rows and down chosen, the digits are 0, 3, 0, which gives 12. Whatever
        // else paintRow comes to depend on must join this stamp, or the row keeps its old drawing.
        int buttons = 0;
        for (OrderButton button : m_list->buttons())
            buttons = buttons * 4 + (m_list->enabled(index, button) ? 1 : 0) + (m_list->chosenButton() == button ? 2 : 0);
        // Three values, so that a row without a tick (0) differs from an unticked one (1) and a
        // ticked one (2).
        const auto flag = [](const std::optional<bool> &b) { return b ? (*b ? 2 : 1) : 0; };
        return qHashMulti(0, row.key, row.name, row.lead, flag(row.ticked), flag(row.locked), row.muted, lit, buttons,
                          width(), height(), dpr, isRightToLeft(), Ui::scale(), Ui::textScale(), N3::surface2().rgba(),
                          N3::accent().rgba(), N3::text().rgba(), N3::muted().rgba(), N3::colourSafe());
    }

    void paintRow(QPainter &p, const OrderRow &row) const
    {
        p.setRenderHint(QPainter::Antialiasing);
        if (lit) {
            p.setPen(Qt::NoPen);
            p.setBrush(N3::surface2());
            p.drawRoundedRect(QRectF(rect()), Ui::u(10), Ui::u(10));
        }
        // All places are worked out from left to right and mirrored only at the moment of drawing,
        // so start and end keep their meaning in both directions.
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
            paintGlyph(p, box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2),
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
        // Each trailing button takes its side plus a gap. Where Ui::u(x) equals x, a row 600 wide
        // with three of them has end at 592 - 120 = 472 and the buttons at 476, 516 and 556, the
        // last ending at 592.
        end -= trailing.size() * (side + gap);
        for (int i = 0; i < trailing.size(); ++i)
            paintButton(trailing.at(i), QRectF(end + gap + i * (side + gap), top, side, side));
        if (!row.lead.isEmpty()) {
            const QRectF lead(start, 0, Ui::u(44), height());
            TilePaint::text(p, TilePaint::flip(lead, width(), rtl), row.lead, Layout::textFont(14, 600), N3::muted(), 1, rtl);
            start += Ui::u(48);
        }
        // The name gets what is left between the leading parts and the buttons; the width stops at
        // 0 when they leave no room.
        const QRectF name(start, 0, std::max<qreal>(0, end - start - Ui::u(8)), height());
        TilePaint::text(p, TilePaint::flip(name, width(), rtl), row.name, Layout::textFont(16, 600),
                        row.muted ? N3::muted() : N3::text(), 1, rtl);
    }

    const OrderList *m_list;
    QPixmap m_drawn;
    size_t m_stamp = 0;
};

// A row's tile: Left and Right choose among the row's buttons, OK presses the chosen one.
class OrderRowTile final : public FocusTile
{
public:
    explicit OrderRowTile(OrderList *list) : m_list(list) {}

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Tiles are reused for other rows, so the place is looked up at each key press.
        const int index = m_list->indexOf(this);
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
            // Comparing before and after shows whether the step found a button. If it did not, the
            // key falls through to FocusTile, which is how Left or Right can get past the row's
            // last button.
            const int before = int(m_list->chosenButton());
            m_list->stepButton(event->key() == Qt::Key_Right ? 1 : -1);
            if (int(m_list->chosenButton()) != before) {
                content()->update();
                event->accept();
                return;
            }
        } else if (TvKeys::isOkOrSpace(event->key()) && !event->isAutoRepeat()) {
            // Reached only by the first press of a held key; its repeats go on to FocusTile, so
            // holding OK does not move a row again and again.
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
        // The face shows the focus itself, with a filled background and a ring around the chosen
        // button, so the tile neither grows nor draws its own ring.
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
        // The cast holds because the factory above gives each tile an OrderRowFace as its content.
        auto *face = static_cast<OrderRowFace *>(tile->content());
        face->index = index;
        face->update();
        const OrderRow &row = m_rows.at(index);
        tile->setObjectName(QStringLiteral("order-row-") + row.key);
        tile->setAccessibleName(row.name);
        // The handler asks for the tile's place when tapped instead of keeping the index it was
        // bound with, which a later move could make wrong.
        tile->setOnTap([this, tile] { press(indexOf(tile), chosenButton()); });
    });
}

// A channel order page holds ten thousand rows and more: they are let go of over a few turns.
// The index only refers to the rows' keys, and goes at once.
OrderList::~OrderList()
{
    m_index.clear();
    releaseOverTurns(std::exchange(m_rows, {}));
}

void OrderList::setRows(QList<OrderRow> rows, const QString &key)
{
    // Read before anything changes, since rebuilding the tiles may take the focus away from the
    // one that has it.
    const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
    const int before = currentIndex();
    ++m_generation;
    m_index.clear();
    releaseOverTurns(std::exchange(m_rows, std::move(rows)));
    m_index.reserve(m_rows.size());
    for (int i = 0; i < m_rows.size(); ++i)
        m_index.insert(m_rows.at(i).key, i);
    // Comes after the rows and the index are replaced, because binding a tile reads m_rows at its
    // index.
    setCount(int(m_rows.size()));
    follow(before, key, hadFocus);
}

// Chooses the current row after a change: the row with the key, or the former place if the key is
// empty or unknown, clamped to the rows. If place 5 was current and three rows remain, place 2
// becomes current; a former place of -1 becomes 0. An empty list is left without a choice.
void OrderList::follow(int before, const QString &key, bool giveFocus)
{
    int next = key.isEmpty() ? before : indexOf(key);
    if (next < 0)
        next = before;
    if (!m_rows.isEmpty())
        setCurrentIndex(std::clamp(next, 0, int(m_rows.size()) - 1), giveFocus);
}

void OrderList::updateRow(int index, const OrderRow &row)
{
    if (index < 0 || index >= m_rows.size())
        return;
    // m_index is not updated here, so the new row must carry the same key as the one it replaces.
    m_rows[index] = row;
    rebind(index);
}

// Moves one row while the leads stay with their places. With leads 1 2 3 4 on A B C D, moving A to
// place 2 gives B C A D, still led by 1 2 3 4. Only the places from the lower to the higher end
// are indexed and bound again; here D is untouched. An unknown key changes nothing.
void OrderList::moveRow(const QString &key, int to)
{
    const int from = indexOf(key);
    if (from < 0)
        return;
    // A found key means there is at least one row, so the upper bound cannot fall below 0.
    to = std::clamp(to, 0, int(m_rows.size()) - 1);
    const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
    // A second move begun on the rows before this one no longer matches what is shown.
    ++m_generation;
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

// Puts the rows in the order of keys, then makes the row named by key current. It returns false,
// with nothing changed, unless keys names each row exactly once: for A B C, the list C A B gives
// the places 2, 0, 1, while C A A fails at the second A. Equal sizes with no unknown or repeated
// key prove that none is left out.
bool OrderList::reorder(const QStringList &keys, const QString &key)
{
    if (keys.size() != m_rows.size())
        return false;
    std::vector<int> from;
    from.reserve(size_t(keys.size()));
    std::vector<bool> taken(size_t(m_rows.size()), false);
    for (const QString &key : keys) {
        // Inside this loop key is the loop's own variable and hides the parameter, which follow
        // uses further down.
        const int at = indexOf(key);
        if (at < 0 || taken[size_t(at)])
            return false;
        taken[size_t(at)] = true;
        from.push_back(at);
    }
    const bool hadFocus = hasFocus() || isAncestorOf(QApplication::focusWidget());
    const int before = currentIndex();
    ++m_generation;
    // The leads belong to the places, so they are taken off before the rows are moved and put back
    // in their old sequence.
    QList<QString> leads;
    leads.reserve(m_rows.size());
    for (OrderRow &row : m_rows)
        leads << std::exchange(row.lead, {});
    QList<OrderRow> rows;
    rows.reserve(m_rows.size());
    for (int i = 0; i < int(from.size()); ++i) {
        rows << std::move(m_rows[from[size_t(i)]]);
        rows.back().lead = std::move(leads[i]);
    }
    m_rows = std::move(rows);
    // The same keys: only the places they point to change.
    for (int i = 0; i < m_rows.size(); ++i)
        m_index[m_rows.at(i).key] = i;
    // The same count: the built tiles stay and are bound to their rows again.
    setCount(int(m_rows.size()));
    follow(before, key, hadFocus);
    return true;
}

QString OrderList::currentKey() const
{
    const int index = currentIndex();
    return index >= 0 && index < m_rows.size() ? m_rows.at(index).key : QString();
}

void OrderList::chooseButton(OrderButton button)
{
    const int column = int(m_buttons.indexOf(button));
    // A button this list does not have leaves the column as it was.
    if (column >= 0)
        m_column = column;
    if (FocusTile *tile = tileAt(currentIndex()))
        tile->content()->update();
}

// Walks from the chosen column in steps of by until it meets a button the row has; running off
// either end leaves the choice unchanged. With tick, up, down on a row without a tick, a step left
// from up skips the tick, passes the start and stays on up. Buttons that are merely disabled, such
// as up on the first row, are still stopped on. by must not be 0, or a skipped button would be
// tried for ever.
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

// Both the drawing and press ask this, so a faded button is also one that does nothing. The first
// row cannot go up or to the top, the last cannot go down, and a single row can do neither.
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
    // The chosen column is shared, so it may stand on a lock or tick this row lacks; enabled then
    // says no and the press is dropped. It is dropped as well while no callback is set.
    if (enabled(index, button) && m_press)
        m_press(index, button);
}
