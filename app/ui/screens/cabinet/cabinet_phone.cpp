/*
 * Lays out a scrolling wall of title cases on shelves, with an optional search field above it, and
 * paints the tab bar that goes with it. New inputs or a new size lead to relayout, which measures
 * the wall, clamps the scroll offset and calls layoutRows. That pass keeps widgets just for the
 * rows near the view, binds freed rows to new places and then hands out cases to all their slots
 * together. A generation counter marks rows whose content is out of date. The tab bar is separate:
 * it reports taps and shows whichever index it is told.
 */
#include "ui/screens/cabinet/cabinet_phone.h"

#include "i18n.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/sign_in/add_source_offer.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QWheelEvent>

#include <cmath>

namespace {

// The side is at least one pixel, since a painter cannot begin on an empty pixmap. The fill is
// needed because a new pixmap's contents are undefined.
QPixmap glyphPixmap(const QString &icon, double size, QColor ink)
{
    const int side = std::max(1, qRound(size));
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    IconGlyphs::paint(p, QRectF(picture.rect()), Glyph{icon, GlyphStyle::rounded}, ink);
    return picture;
}

// An ordinary text field whose keyboard's action key reads "search".
class SearchField final : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;
    // Other queries must reach QLineEdit, which answers the input method about the text, cursor
    // and selection.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override
    {
        if (query == Qt::ImEnterKeyType)
            return int(Qt::EnterKeySearch);
        return QLineEdit::inputMethodQuery(query);
    }
};

} // namespace

// Columns are as many 98-unit cases with 14-unit gaps as fit, held between 3 and 6; the cases then
// stretch to use the width up. At u = 1 an area 390 wide leaves c = 362, and 376 / 112 gives 3
// columns of 334 / 3 = 111.3, so a row is 167 + 22 + 14 = 203 high. A height of 700 needs 4 rows
// to fill it, and 10 titles also need 4. With few or no titles the empty shelves still fill the
// area.
CabinetPhoneGeometry CabinetPhoneGeometry::of(QSizeF area, int titles, double u)
{
    CabinetPhoneGeometry g;
    g.gap = 14 * u;
    const double c = area.width() - 2 * g.gap;
    g.columns = std::clamp(int(std::floor((c + g.gap) / ((98 + 14) * u))), 3, 6);
    g.caseWidth = (c - (g.columns - 1) * g.gap) / g.columns;
    g.rowHeight = 1.5 * g.caseWidth + 22 * u + g.gap;
    const int toFill = g.rowHeight > 0 ? int(std::ceil(area.height() / g.rowHeight)) : 0;
    g.rows = std::max(toFill, (titles + g.columns - 1) / g.columns);
    return g;
}

// A reusable shelf with what stands on it. An index of -1 means the row is free: it shows no
// place, its cases have been given up, and it waits in m_all to be bound again.
struct CabinetPhoneLayout::Row
{
    CabinetShelf *shelf = nullptr;
    QWidget *content = nullptr;
    QList<CabinetCase *> cases;
    QLabel *message = nullptr;
    AddSourceOffer *offer = nullptr;
    int index = -1;
    int lastIndex = -1; // the row it showed before, whose painted shelf it still holds
    // The value of m_generation when the row was bound; a row with another value shows old content
    // and is released by the next layoutRows.
    quint64 generation = 0;

    // False when nothing in the application has the focus.
    bool holdsFocus() const { return shelf->isAncestorOf(QApplication::focusWidget()); }
};

// The wheel is watched on the list through the event filter, so a turn over the shelves scrolls
// them.
CabinetPhoneLayout::CabinetPhoneLayout(QWidget *parent) : QWidget(parent), m_list(new QWidget(this))
{
    setObjectName(QStringLiteral("cabinet-phone"));
    m_list->setObjectName(QStringLiteral("cabinet-phone-shelves"));
    m_list->installEventFilter(this);
    // The cases' faces stay inside the list, under the search field and the tab bar.
    FocusTile::markHost(m_list);
}

// Defined here because destroying the rows needs the complete Row type.
CabinetPhoneLayout::~CabinetPhoneLayout() = default;

// Takes new inputs and rebinds the rows only if something they show has changed. Callbacks are not
// compared, but they are still replaced, and the cases and the field call them through m_in, so
// the newest ones run.
void CabinetPhoneLayout::setInputs(Inputs inputs)
{
    // Compares the lists' shared storage, not their titles: cheap, and dependable because m_in
    // keeps the old storage alive. An equal list built separately counts as changed.
    const bool sameTitles = inputs.items.constData() == m_in.items.constData() && inputs.items.size() == m_in.items.size();
    const bool same = sameTitles && inputs.skin == m_in.skin && inputs.message == m_in.message
        && inputs.offerAddSource == m_in.offerAddSource && inputs.searchField == m_in.searchField && !m_all.empty();
    const bool fieldBefore = m_in.searchField;
    m_in = std::move(inputs);
    if (m_in.searchField && !m_field) {
        auto *field = new SearchField(this);
        m_field = field;
        field->setObjectName(QStringLiteral("cabinet-search"));
        const double u = Ui::scale();
        field->setStyleSheet(QStringLiteral("QLineEdit{background:#CC10141B;color:#F2F4F7;border:1px solid #33FFFFFF;"
                                            "border-radius:%1px;padding:%2px %3px;font-size:%4px;}"
                                            "QLineEdit:focus{border:2px solid %5;}")
                                 .arg(qRound(10 * u))
                                 .arg(qRound(4 * u))
                                 .arg(qRound(8 * u))
                                 .arg(qRound(14 * u))
                                 .arg(cabinetColour(m_in.skin ? m_in.skin->glow : 0xFF5BD6C2).name()));
        field->addAction(QIcon(glyphPixmap(QStringLiteral("search"), 18 * u * devicePixelRatioF(), QColor(0xB4, 0xBB, 0xC8))),
                         QLineEdit::LeadingPosition);
        field->setFixedHeight(qRound(36 * u));
        connect(field, &QLineEdit::textChanged, this, [this](const QString &text) {
            if (m_in.onSearch)
                m_in.onSearch(text);
        });
    } else if (!m_in.searchField && m_field) {
        delete m_field;
        m_field = nullptr;
    }
    if (m_field) {
        m_field->setPlaceholderText(Luro::tr(m_in.kind == MediaKind::series ? QStringLiteral("Search series")
                                                                             : QStringLiteral("Search movies")));
        // Text that already matches is left alone, as setText would move the cursor to the end
        // while the user types. The blocker keeps a text set from outside from coming back as a
        // new search through onSearch.
        if (m_field->text() != m_in.search) {
            const QSignalBlocker quiet(m_field);
            m_field->setText(m_in.search);
        }
        m_field->show();
        // Focus is taken when the field is newly wanted or before the first rows exist, not on
        // every update, which would pull it away from a case.
        if (!fieldBefore || m_all.empty())
            m_field->setFocus(Qt::OtherFocusReason);
    }
    // Makes every bound row out of date at once; the relayout below then binds them again.
    if (!same)
        ++m_generation;
    relayout();
}

// Places the field and the list, measures the wall and lays out the rows. The order matters:
// maxOffset reads both m_geometry and the list's height, so both are set before the offset is
// clamped.
void CabinetPhoneLayout::relayout()
{
    const double u = Ui::scale();
    double top = 0;
    if (m_field) {
        top = 8 * u + m_field->height() + 8 * u;
        m_field->setGeometry(QRectF(14 * u, 8 * u, std::max(0.0, width() - 28 * u), m_field->height()).toAlignedRect());
    }
    const QRect listBox = QRectF(0, top, width(), std::max(0.0, height() - top)).toAlignedRect();
    // The whole widget's height is used, including the strip under the search field, so the number
    // of rows does not depend on whether the field is there.
    const QSizeF space(width(), height());
    const CabinetPhoneGeometry next = CabinetPhoneGeometry::of(space, int(m_in.items.size()), u);
    // Rows bound under another column count or case width hold the wrong titles or sizes, so they
    // are marked out of date.
    if (next.caseWidth != m_geometry.caseWidth || next.rows != m_geometry.rows || next.columns != m_geometry.columns)
        ++m_generation;
    m_geometry = next;
    if (m_list->geometry() != listBox)
        m_list->setGeometry(listBox);
    m_offset = std::clamp(m_offset, 0.0, maxOffset());
    layoutRows();
}

// Zero when all rows fit in the list, which pins the wall to its top.
double CabinetPhoneLayout::maxOffset() const
{
    return std::max(0.0, m_geometry.rows * m_geometry.rowHeight - m_list->height());
}

void CabinetPhoneLayout::jumpTo(double offset)
{
    m_offset = std::clamp(offset, 0.0, maxOffset());
    layoutRows();
}

// Scrolls just far enough to show a row and its spare margin, and not at all if they are in view.
// With a list 700 high and rows of 203, the spare is 203; row 2 then needs 203 to 812, so from
// offset 0 the wall moves to 112. A list no taller than a row gets no spare.
void CabinetPhoneLayout::reveal(int row)
{
    // A row's worth to spare where the view has room, so the next row is there for the arrow
    // keys to move into rather than the tab bar under the list.
    const double spare = std::clamp((m_list->height() - m_geometry.rowHeight) / 2, 0.0, m_geometry.rowHeight);
    const double top = row * m_geometry.rowHeight - spare, bottom = (row + 1) * m_geometry.rowHeight + spare;
    if (top < m_offset)
        jumpTo(top);
    else if (bottom > m_offset + m_list->height())
        jumpTo(bottom - m_list->height());
}

// Counts the rows bound to a place; free ones kept for reuse are left out.
int CabinetPhoneLayout::rowsBuilt() const
{
    int n = 0;
    for (const auto &row : m_all)
        n += row->index >= 0 ? 1 : 0;
    return n;
}

// Brings the built rows in line with the offset: releases those out of the band, binds free ones
// to the places not yet shown, fills their slots and moves the shelves. Needs a skin and a
// measured geometry, and does nothing before it has them.
void CabinetPhoneLayout::layoutRows()
{
    const double h = m_geometry.rowHeight;
    if (h <= 0 || !m_in.skin || m_laying)
        return;
    // Moving cases can change the focus, which can come back here through reveal and jumpTo. Such
    // a call still sets the offset but must not start a second pass while the rows are half
    // sorted.
    m_laying = true;
    const double H = m_list->height();
    // The rows in view and one more at each edge, for the arrow keys to move into.
    const int first = std::max(0, int(std::floor(m_offset / h)) - 1);
    // With an offset of 300, rows of 203 and a list 700 high, the view touches rows 1 to 4, so the
    // band is 0 to 5, cut to the last row there is.
    const int last = std::min(m_geometry.rows - 1, int(std::floor((m_offset + H) / h)) + 1);
    std::vector<Row *> spare;
    for (const auto &row : m_all) {
        const bool current = row->generation == m_generation && row->index < m_geometry.rows;
        const bool inBand = row->index >= first && row->index <= last && current;
        // A row with the focus outlives the band, so scrolling by wheel does not destroy the
        // focused case. An out-of-date row is released even then, and fillWanting decides what
        // becomes of its focused case.
        if (row->index >= 0 && !inBand && !(row->holdsFocus() && current)) {
            row->lastIndex = row->index;
            row->index = -1;
        }
        if (row->index < 0) {
            spare.push_back(row.get());
            // Its cases may show the same titles elsewhere: a new search mostly moves titles.
            for (CabinetCase *c : std::as_const(row->cases))
                m_loose.push_back(c);
            row->cases.clear();
        }
    }
    for (int index = first; index <= last; ++index) {
        Row *at = nullptr;
        // The generation is compared too, so only a row bound to the present content counts as
        // already there.
        for (const auto &row : m_all) {
            if (row->index == index && row->generation == m_generation)
                at = row.get();
        }
        if (at)
            continue;
        if (spare.empty()) {
            auto made = std::make_unique<Row>();
            made->content = new QWidget;
            made->shelf = new CabinetShelf(*m_in.skin, index, true, made->content, m_list);
            spare.push_back(made.get());
            m_all.push_back(std::move(made));
        }
        // A row that showed this place before keeps its painted shelf.
        auto same = std::find_if(spare.begin(), spare.end(), [index](const Row *r) { return r->lastIndex == index; });
        // No free row showed this place, so any will do; the last is taken. There is at least one,
        // as an empty list was given a new row above.
        if (same == spare.end())
            same = spare.end() - 1;
        at = *same;
        spare.erase(same);
        bind(*at, index);
    }
    // Runs after the last bind, so a case can go to whichever row wants its title, and before the
    // shelves are shown, so none appears with empty slots.
    fillWanting((last - first + 1) * m_geometry.columns);
    for (const auto &row : m_all) {
        if (row->index < 0) {
            row->shelf->hide();
            continue;
        }
        // Rows sit at their place on the wall less the offset; the ones kept for their focus may
        // lie outside the list.
        row->shelf->setGeometry(QRectF(0, row->index * h - m_offset, m_list->width(), h).toAlignedRect());
        row->shelf->show();
    }
    m_laying = false;
}

// Points a free row at a place on the wall: its shelf, its note or offer, and the slots it wants
// filled. The cases themselves come later, so row.cases holds null pointers until fillWanting has
// run.
void CabinetPhoneLayout::bind(Row &row, int index)
{
    row.index = index;
    row.lastIndex = index;
    row.generation = m_generation;
    ShelfPainter painter = row.shelf->painter();
    painter.skin = m_in.skin;
    painter.row = index;
    painter.u = Ui::scale();
    row.shelf->setPainter(painter);

    const double u = Ui::scale();
    const CabinetPhoneGeometry &g = m_geometry;
    const int n = g.columns;
    const bool message = m_in.message.has_value() && m_in.items.isEmpty();
    // The last row may be short: 10 titles in 3 columns give row 3 the range 9 to 10, one case.
    // For a row past the titles the range is negative, and count below turns it into none.
    const int from = index * n, to = message && index == 0 ? from : std::min(int(m_in.items.size()), from + n);
    const double width = m_list->width();
    // The cases are given in fillWanting, once every row knows its titles.
    qDeleteAll(row.cases);
    const int count = std::max(0, to - from);
    row.cases = QList<CabinetCase *>(count, nullptr);
    for (int slot = 0; slot < count; ++slot)
        m_wanting.push_back({&row, slot});

    const bool showMessage = message && index == 0;
    // The offer stands in for the message and needs a sign-in object to work with; without one the
    // message is shown.
    const bool offer = showMessage && m_in.offerAddSource && m_in.signIn;
    if (offer && !row.offer) {
        row.offer = new AddSourceOffer(*m_in.signIn, AddSourceOffer::Options{.buttonOnly = true, .compact = true}, row.content);
        row.offer->setObjectName(QStringLiteral("add-source-offer"));
    }
    // Runs for an offer built earlier as well, which must be hidden when its row now shows another
    // place.
    if (row.offer) {
        row.offer->setVisible(offer);
        const QSize hint = row.offer->sizeHint();
        row.offer->setGeometry(QRectF((width - hint.width()) / 2, (g.rowHeight - 14 * u - hint.height()) / 2,
                                      hint.width(), hint.height()).toAlignedRect());
    }
    if (showMessage && !offer && !row.message) {
        row.message = new QLabel(row.content);
        row.message->setObjectName(QStringLiteral("cabinet-empty-note"));
        row.message->setAlignment(Qt::AlignCenter);
        row.message->setWordWrap(true);
        row.message->setStyleSheet(QStringLiteral("color:#B4BBC8;font-size:%1px;background:transparent;").arg(qRound(15 * u)));
    }
    if (row.message) {
        row.message->setVisible(showMessage && !offer);
        row.message->setText(showMessage ? Luro::tr(*m_in.message) : QString());
        row.message->setGeometry(QRectF(14 * u, 0, std::max(0.0, width - 28 * u), g.rowHeight - 14 * u).toAlignedRect());
    }
}

// The position of a slot within its row, mirrored for right-to-left layouts, with the case's foot
// 14 units above the row's bottom. With cases 111.3 wide at u = 1, slot 1 starts at 14 + 125.3,
// rounded to 139. fillWanting compares these rounded positions exactly, so cases must be placed by
// this method alone.
QPoint CabinetPhoneLayout::placeOf(int slot, QSize caseSize) const
{
    const double u = Ui::scale();
    const CabinetPhoneGeometry &g = m_geometry;
    const double x = 14 * u + slot * (g.caseWidth + 14 * u);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    return QPoint(qRound(rtl ? m_list->width() - x - caseSize.width() : x), qRound(g.rowHeight - 14 * u - caseSize.height()));
}

// The callback keeps a pointer to the row, which stays valid as m_all grows because each row is
// allocated on its own. It is set anew at each placing, so a case moved to another row reveals
// that one. The index check covers a row released in the meantime.
void CabinetPhoneLayout::place(Row &row, int slot, CabinetCase *c)
{
    c->setOnFocused([this, r = &row] {
        if (r->index >= 0)
            reveal(r->index);
    });
    c->move(placeOf(slot, c->size()));
    c->show();
}

void CabinetPhoneLayout::fillWanting(int bandSlots)
{
    // The cases of the rows bound afresh. A case stays where it stands and shows that place's
    // title: it keeps its layers and only its face is painted again, the face another case
    // showed for the title if there is one. A case with the focus keeps its title; places
    // left take a case by its title, then any, then a new one.
    const int width = qRound(m_geometry.caseWidth);
    std::vector<CabinetCase *> free;
    QHash<QString, NetImage::Shown> faces;
    m_loose.insert(m_loose.end(), m_waiting.begin(), m_waiting.end());
    m_waiting.clear();
    for (CabinetCase *c : std::exchange(m_loose, {})) {
        // A case of another width is from an earlier geometry and is dropped, not resized.
        if (c->width() != width) {
            delete c;
            continue;
        }
        free.push_back(c);
        // Faces are collected before any case is given a new title, since setItem changes what a
        // case's item and cover answer.
        if (auto face = c->cover()->shown())
            faces.insert(c->item().key(), std::move(*face));
    }
    const auto itemOf = [this](const Row &row, int slot) -> const MediaItem & {
        return m_in.items.at(row.index * m_geometry.columns + slot);
    };
    // Takes the first match out of the free cases, so no case can be given to two slots.
    const auto take = [&free](auto &&match) -> CabinetCase * {
        auto found = std::find_if(free.begin(), free.end(), match);
        if (found == free.end())
            return nullptr;
        CabinetCase *c = *found;
        free.erase(found);
        return c;
    };
    const QSize caseSize(width, qRound(m_geometry.caseWidth * 1.5));
    std::vector<std::pair<Row *, int>> left;
    // First round: a case already standing in exactly this place. A focused one qualifies only if
    // its title is the one wanted, so the focus does not slip to another title.
    for (const auto &[row, slot] : m_wanting) {
        const QString key = itemOf(*row, slot).key();
        const QPoint at = placeOf(slot, caseSize);
        CabinetCase *c = take([&](CabinetCase *c) {
            return c->parentWidget() == row->content && c->pos() == at && (c->item().key() == key || !c->hasFocus());
        });
        if (c)
            row->cases[slot] = c;
        else
            left.push_back({row, slot});
    }
    // Second round, once all cases that can stay have been claimed; otherwise a match by title
    // could take a case another slot would have kept in place.
    for (const auto &[row, slot] : left) {
        const QString key = itemOf(*row, slot).key();
        CabinetCase *c = take([&](CabinetCase *c) { return c->item().key() == key; });
        if (!c)
            c = take([](CabinetCase *c) { return !c->hasFocus(); });
        // Qt hides a widget when its parent changes; place shows it again.
        if (c && c->parentWidget() != row->content)
            c->setParent(row->content);
        row->cases[slot] = c;
    }
    for (const auto &[row, slot] : m_wanting) {
        const MediaItem &item = itemOf(*row, slot);
        // The closure copies the item and guards the layout pointer, so it depends neither on the
        // list it came from nor on the layout still existing.
        QPointer<CabinetPhoneLayout> self(this);
        auto open = [self, item] {
            if (self && self->m_in.onOpen)
                self->m_in.onOpen(item);
        };
        // A reference, so a case made below is stored in the row as well.
        CabinetCase *&c = row->cases[slot];
        if (c) {
            const auto face = faces.constFind(item.key());
            c->setItem(item, std::move(open), face == faces.cend() ? nullptr : &*face);
        } else {
            c = new CabinetCase(item, m_geometry.caseWidth, *m_in.skin, std::move(open), row->content);
            c->setAutofocus(false);
        }
        c->setObjectName(QStringLiteral("cabinet-case-") + mediaKindName(item.kind()) + QLatin1Char(':') + item.id());
        place(*row, slot, c);
    }
    m_wanting.clear();
    // Cases no place wants wait hidden with their faces, at most a band's worth, for the places
    // of a later answer (a search rubbed out and typed again).
    for (CabinetCase *c : free) {
        // The limit is one band of slots, say 6 rows of 3 columns for 18 cases, which keeps long
        // searching from piling up widgets. A focused case left over is deleted, as hiding it
        // would leave the focus to a title no longer shown.
        if (int(m_waiting.size()) < bandSlots && !c->hasFocus()) {
            c->hide();
            // Without a name, a waiting case is not found by a lookup for the title it used to
            // show.
            c->setObjectName(QString());
            m_waiting.push_back(c);
        } else {
            delete c;
        }
    }
}

void CabinetPhoneLayout::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// Qt reports a turn towards the user as negative, usually -120 a notch, so subtracting it moves
// the wall 120 pixels further down. The event is consumed here.
bool CabinetPhoneLayout::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::Wheel) {
        jumpTo(m_offset - static_cast<QWheelEvent *>(event)->angleDelta().y());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- The tab bar ----

namespace {

// Plain character pointers keep the table constexpr; labels are translated where they are used.
struct TabSpec
{
    const char *icon;
    const char *label;
};

// The order is the meaning of the index that onChoose receives and setSelected takes. The
// constructor's loop counts on four entries.
constexpr TabSpec kTabs[] = {{"grid_view", "Cabinet"}, {"search", "Search"}, {"play_arrow", "Carry on"}, {"bookmark", "My List"}};

} // namespace

class CabinetTabBar::Tab final : public FocusTile
{
public:
    Tab(CabinetTabBar &bar, int index) : m_bar(bar), m_index(index)
    {
        setObjectName(QStringLiteral("cabinet-tab-") + QString::number(index));
        setContent(new Face(*this));
        setFocusedScale(1.03);
        setRadius(Ui::u(12));
        setRing(true);
        setAutofocus(false);
        setMinimumHeight(qRound(Ui::u(52)));
        setAccessibleName(Luro::tr(QString::fromLatin1(kTabs[index].label)));
        // The face paints itself and is told to repaint when the tile's focus changes. Using it as
        // the connection's context ends the connection with it.
        connect(this, &FocusTile::focusChanged, content(), [this] { content()->update(); });
    }

    void refresh() { content()->update(); }

private:
    class Face final : public QWidget
    {
    public:
        // Mouse events pass through the face to the tile, which handles the tap.
        explicit Face(Tab &tab) : m_tab(tab) { setAttribute(Qt::WA_TransparentForMouseEvents); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            const double u = Ui::scale();
            const bool selected = m_tab.m_bar.m_selected == m_tab.m_index;
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            const QColor glow = cabinetColour(m_tab.m_bar.m_skin.glow);
            if (selected) {
                QColor fill = glow;
                fill.setAlphaF(0.16);
                QPainterPath shape;
                shape.addRoundedRect(QRectF(rect()), 12 * u, 12 * u);
                p.fillPath(shape, fill);
            }
            const QColor ink = selected ? glow : cabinetColour(0xFFB4BBC8);
            QFont f;
            f.setPixelSize(std::max(1, qRound(11.5 * u)));
            f.setWeight(QFont::ExtraBold);
            const QFontMetricsF fm(f);
            const double icon = 22 * u, gap = 2 * u;
            // Centres icon, gap and label as one block in the tile's height.
            const double top = (height() - (icon + gap + fm.height())) / 2;
            IconGlyphs::paint(p, QRectF((width() - icon) / 2, top, icon, icon),
                              Glyph{QString::fromLatin1(kTabs[m_tab.m_index].icon), GlyphStyle::rounded}, ink);
            p.setFont(f);
            p.setPen(ink);
            const QRectF label(4 * u, top + icon + gap, width() - 8 * u, fm.height());
            p.drawText(label, Qt::AlignCenter,
                       fm.elidedText(Luro::tr(QString::fromLatin1(kTabs[m_tab.m_index].label)), Qt::ElideRight, label.width()));
        }

    private:
        Tab &m_tab;
    };

    CabinetTabBar &m_bar;
    int m_index;
};

// Each tab gets an equal share of the width. A tap only calls onChoose; the highlight stays where
// it is until the owner calls setSelected.
CabinetTabBar::CabinetTabBar(const CabinetSkin &skin, int selected, std::function<void(int)> onChoose, QWidget *parent)
    : QWidget(parent), m_skin(skin), m_selected(selected)
{
    setObjectName(QStringLiteral("cabinet-tabs"));
    const int margin = qRound(Ui::u(6));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(margin, margin, margin, margin);
    row->setSpacing(0);
    for (int i = 0; i < 4; ++i) {
        m_tabs[i] = new Tab(*this, i);
        m_tabs[i]->setOnTap([onChoose, i] {
            if (onChoose)
                onChoose(i);
        });
        row->addWidget(m_tabs[i], 1);
    }
}

// Changes the highlight without calling onChoose, so an owner can call it from that callback
// without a loop.
void CabinetTabBar::setSelected(int index)
{
    if (index == m_selected)
        return;
    m_selected = index;
    for (Tab *tab : m_tabs)
        tab->refresh();
}

void CabinetTabBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), cabinetColour(0xF010141B));
    // A line one design unit high along the top edge sets the bar off from what is above it.
    p.fillRect(QRectF(0, 0, width(), Ui::scale()), cabinetColour(0x33FFFFFF));
}
