/*
 * Scrolls a long list of titles on shelves while keeping widgets just for the rows near the view.
 * setModel(), scrolling and resizing end in layoutRows(), which puts rows outside a band aside,
 * binds spare ones to the rows that came in and places them. bind() stamps a row with its index
 * and the model's generation, and fillBay() gives its two bays their cases. The screen is told of
 * cases as they are attached and detached, and it answers the keys.
 */
#include "ui/screens/cabinet/cabinet_wall.h"

#include "i18n.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_screen.h"
#include "ui/screens/cabinet/cabinet_skin.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QWheelEvent>

#include <cmath>

// A reusable row of widgets. An index of -1 marks it as spare, and a generation other than
// m_generation means that its cases belong to an earlier model.
struct CabinetShelfList::Row
{
    QWidget *widget = nullptr;
    CabinetShelf *bay[2] = {nullptr, nullptr}; // left, right
    QWidget *content[2] = {nullptr, nullptr};
    QList<CabinetCase *> cases[2];
    QLabel *note[2] = {nullptr, nullptr};
    int index = -1;
    quint64 generation = 0;

    bool holdsFocus() const { return widget->isAncestorOf(QApplication::focusWidget()); }
};

CabinetShelfList::CabinetShelfList(CabinetScreen &screen, QWidget *parent) : QWidget(parent), m_screen(screen)
{
    setObjectName(QStringLiteral("cabinet-shelves"));
    setFocusPolicy(Qt::NoFocus);
}

// Defined here because Row is complete in this file only, and the owned rows need its full type to
// be deleted.
CabinetShelfList::~CabinetShelfList() = default;

void CabinetShelfList::setModel(const QList<MediaItem> &items, const CabinetWallGeometry &geometry, const CabinetSkin &skin,
                                const QString &note)
{
    // Compares the address of the shared data, not the titles. m_items holds on to that data, so a
    // list changed elsewhere moves to a buffer of its own and shows up as different; an equal list
    // in another buffer counts as new too.
    const bool same = items.constData() == m_items.constData() && items.size() == m_items.size()
        && geometry.caseWidth == m_geometry.caseWidth && geometry.side == m_geometry.side
        && geometry.rowHeight == m_geometry.rowHeight && geometry.perRow == m_geometry.perRow && &skin == m_skin
        && note == m_note;
    if (same)
        return;
    m_items = items;
    m_geometry = geometry;
    m_skin = &skin;
    m_note = note;
    m_rows = geometry.rows(int(items.size()));
    // Makes every bound row stale, so layoutRows() binds them again even where the index stays the
    // same.
    ++m_generation;
    m_offset = std::clamp(m_offset, 0.0, maxOffset());
    layoutRows();
}

double CabinetShelfList::maxOffset() const
{
    // Ten rows of 200 in a view 700 high scroll up to 1300; rows that fit in the view do not
    // scroll.
    return std::max(0.0, m_rows * m_geometry.rowHeight - height());
}

void CabinetShelfList::jumpTo(double offset)
{
    m_offset = std::clamp(offset, 0.0, maxOffset());
    layoutRows();
}

void CabinetShelfList::reveal(int row)
{
    // Moves as little as needed: with rows of 200 and a view 500 high at offset 0, row 3 ends at
    // 800 and the offset becomes 300. A row fully in view moves nothing.
    const double top = row * m_geometry.rowHeight, bottom = top + m_geometry.rowHeight;
    if (top < m_offset)
        jumpTo(top);
    else if (bottom > m_offset + height())
        jumpTo(bottom - height());
}

int CabinetShelfList::rowsBuilt() const
{
    int n = 0;
    for (const auto &row : m_all)
        n += row->index >= 0 ? 1 : 0;
    return n;
}

CabinetCase *CabinetShelfList::caseAt(bool left, int place) const
{
    // Place 7 with three to a row is slot 1 of row 2. The lower bound of 1 avoids a division by
    // zero before a model is set. A row that is not built, or is stale, gives null.
    const int p = std::max(1, m_geometry.perRow);
    for (const auto &row : m_all) {
        if (row->index == place / p && row->generation == m_generation) {
            const QList<CabinetCase *> &cases = row->cases[left ? 0 : 1];
            const int at = place % p;
            return at < cases.size() ? cases[at] : nullptr;
        }
    }
    return nullptr;
}

void CabinetShelfList::layoutRows()
{
    const double R = m_geometry.rowHeight;
    // Hiding or rebinding a row can move the focus, whose case then asks for its row again.
    if (R <= 0 || !m_skin || m_laying)
        return;
    m_laying = true;
    const double H = height();
    // The band reaches one view height beyond the view on both sides: at offset 1000, with a
    // height of 600 and rows of 200, it runs from row 2 to row 11 at most.
    const int first = std::max(0, int(std::floor((m_offset - H) / R)));
    const int last = std::min(m_rows - 1, int(std::floor((m_offset + 2 * H) / R)));
    // Rows outside the band go aside, unless one holds the focus.
    std::vector<Row *> spare;
    for (const auto &row : m_all) {
        const bool inBand = row->index >= first && row->index <= last && row->generation == m_generation;
        // The focused row stays bound outside the band so that the focus is not lost by scrolling.
        // A row from an earlier model is put aside even so, which means that every row still bound
        // after this loop is of the current generation.
        if (row->index >= 0 && !inBand && !(row->holdsFocus() && row->index < m_rows && row->generation == m_generation)) {
            row->index = -1;
            row->widget->hide();
            for (const QList<CabinetCase *> &cases : row->cases) {
                for (CabinetCase *c : cases)
                    m_screen.detachCase(c);
            }
        }
        if (row->index < 0)
            spare.push_back(row.get());
    }
    for (int index = first; index <= last; ++index) {
        Row *at = nullptr;
        for (const auto &row : m_all) {
            if (row->index == index) {
                at = row.get();
                break;
            }
        }
        if (!at) {
            if (spare.empty()) {
                auto made = std::make_unique<Row>();
                made->widget = new QWidget(this);
                for (int side = 0; side < 2; ++side) {
                    made->content[side] = new QWidget;
                    made->bay[side] = new CabinetShelf(*m_skin, index, side == 0, made->content[side], made->widget);
                }
                // The plain pointer stays good when m_all grows, because the vector moves the
                // owners and not the rows.
                spare.push_back(made.get());
                m_all.push_back(std::move(made));
            }
            at = spare.back();
            spare.pop_back();
            bind(*at, index);
        }
    }
    const double S = m_geometry.side, C = m_geometry.centre;
    for (const auto &row : m_all) {
        // The bays' kept pictures are for the rows in view only: a row beyond the view's edges
        // paints its bays again when it comes in, so scrolling leaves no picture behind per row.
        const double top = row->index * R - m_offset;
        if (row->index < 0 || top >= H || top + R <= 0) {
            for (CabinetShelf *bay : row->bay)
                bay->dropLayer();
        }
        if (row->index < 0)
            continue;
        row->widget->setGeometry(QRectF(0, top, width(), R).toAlignedRect());
        row->bay[0]->setGeometry(QRectF(0, 0, S, R).toAlignedRect());
        row->bay[1]->setGeometry(QRectF(S + C, 0, S, R).toAlignedRect());
        row->widget->show();
    }
    m_laying = false;
    // Comes after the binding, when cases reused in this pass have been attached again.
    m_screen.forgetDetachedNodes();
}

void CabinetShelfList::bind(Row &row, int index)
{
    // Index and generation are set first, as fillBay() works out its places from row.index.
    row.index = index;
    row.generation = m_generation;
    for (int side = 0; side < 2; ++side) {
        ShelfPainter painter = row.bay[side]->painter();
        painter.skin = m_skin;
        painter.row = index;
        painter.u = Ui::scale();
        row.bay[side]->setPainter(painter);
        fillBay(row, side == 0);
    }
}

void CabinetShelfList::fillBay(Row &row, bool left)
{
    const int side = left ? 0 : 1;
    const double u = Ui::scale();
    const CabinetSides sides{int(m_items.size()), m_geometry.perRow};
    const int count = sides.count(left);
    const int p = m_geometry.perRow;
    QWidget *content = row.content[side];
    QList<CabinetCase *> &cases = row.cases[side];
    QList<CabinetCase *> kept;
    // With four to a row and ten titles on this side, row 2 covers places 8 and 9. A side that has
    // run out gives an empty range, and its old cases are deleted below.
    const int from = row.index * p, to = std::min(count, from + p);
    const double w = m_geometry.caseWidth, R = m_geometry.rowHeight, S = m_geometry.side;
    for (int place = from; place < to; ++place) {
        const MediaItem &item = m_items.at(sides.itemAt(left, place));
        const int slot = place - from;
        // A case is kept for its slot as long as its width still fits; after a change of size a
        // new one is made and the old one deleted.
        CabinetCase *c = slot < cases.size() && cases[slot] && cases[slot]->width() == qRound(w) ? cases[slot] : nullptr;
        // Holds its own copy of the title and a guarded pointer to the screen, so it stays valid
        // when m_items is replaced or the screen is gone.
        std::function<void()> open = [page = QPointer<CabinetScreen>(&m_screen), item] {
            if (page)
                page->open(item);
        };
        if (c) {
            // A row bound to other titles gives its cases the new ones rather than making them again.
            c->setItem(item, std::move(open));
            c->setObjectName(QStringLiteral("cabinet-case-") + item.key());
        } else if (!c) {
            c = new CabinetCase(item, w, *m_skin, std::move(open), content);
            c->setObjectName(QStringLiteral("cabinet-case-") + item.key());
        }
        // One place at most qualifies: the first on the left, or the first on the right if the
        // left side is empty.
        c->setAutofocus(place == 0 && (left || sides.count(true) == 0));
        // Set again on each bind, since a reused case now stands for another place and title.
        c->setOnFocused([page = QPointer<CabinetScreen>(&m_screen), left, place, item] {
            if (page)
                page->caseFocused(left, place, item);
        });
        m_screen.attachCase(left, place, c);
        // Cases stand on the shelf with their lower edge 14 units above the row's end. At a scale
        // of 1 and a width of 100, slot 2 starts at 22 + 2 * 118 = 258.
        c->move(qRound(22 * u + slot * (w + 18 * u)), qRound(R - 14 * u - c->height()));
        c->show();
        kept << c;
    }
    for (CabinetCase *c : cases) {
        if (!kept.contains(c))
            delete c;
    }
    cases = kept;
    // The label is made when first needed and then stays with the row, so it has to be hidden
    // again when the row is bound to another index or the side gets titles.
    const bool showNote = row.index == 0 && count == 0;
    if (showNote && !row.note[side]) {
        row.note[side] = new QLabel(content);
        row.note[side]->setAlignment(Qt::AlignCenter);
        row.note[side]->setObjectName(QStringLiteral("cabinet-empty-note"));
        row.note[side]->setStyleSheet(
            QStringLiteral("color:#B4BBC8;font-size:%1px;background:transparent;").arg(qRound(15 * u)));
    }
    if (row.note[side]) {
        row.note[side]->setVisible(showNote);
        row.note[side]->setText(Luro::tr(m_note));
        row.note[side]->setGeometry(QRectF(22 * u, 0, S - 44 * u, R - 14 * u).toAlignedRect());
    }
}

void CabinetShelfList::keyPressEvent(QKeyEvent *event)
{
    if (m_screen.shelfKey(event))
        event->accept();
    else
        event->ignore();
}

void CabinetShelfList::wheelEvent(QWheelEvent *event)
{
    // Turning the wheel up gives a positive delta and lowers the offset; jumpTo() keeps it in
    // range. The event is accepted even at the ends, so a parent does not scroll instead.
    jumpTo(m_offset - event->angleDelta().y());
    event->accept();
}

void CabinetShelfList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A taller view lowers maxOffset(), so the old offset could leave empty space under the last
    // row.
    m_offset = std::clamp(m_offset, 0.0, maxOffset());
    layoutRows();
}
