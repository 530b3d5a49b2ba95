/*
 * Holds the places of the wall's parts in reference pixels, matches a title list against the
 * titles printed on the photograph, and turns a key, a focus place and the page state into a move.
 * Nothing here touches a widget or keeps state between calls, so the caller carries out the
 * returned move itself. cabinetWallKey splits the work by what holds the focus and leaves the case
 * slots to caseKey, whose arithmetic leans on the numbering of the slot table.
 */
#include "ui/screens/cabinet/cabinet_reference_rules.h"

#include <QSet>

namespace {

QRectF ltrb(double l, double t, double r, double b)
{
    return QRectF(QPointF(l, t), QPointF(r, b));
}

// Left, top, right and bottom of the slots. 0 and 1 stand above 2 and 3 on the left, 4 and 5 above
// 6 and 7 on the right, so within a block +1 is the case to the right and +2 the case below.
// caseKey and landing depend on this numbering.
constexpr double kSlotRects[CabinetReference::kSlots][4] = {
    {177, 185, 328, 408}, {335, 185, 490, 408}, {176, 514, 331, 738}, {337, 514, 490, 738},
    {1004, 183, 1157, 414}, {1165, 173, 1333, 417}, {1004, 514, 1158, 738}, {1165, 514, 1333, 738},
};

CabinetWallMove focusOn(CabinetWallPlace::Kind kind, int index = 0)
{
    CabinetWallMove m;
    m.kind = CabinetWallMove::Kind::focus;
    m.place = {kind, index};
    return m;
}

// Without fromLower the move leaves the remembered row as it is.
CabinetWallMove toCase(int slot, int fallback, std::optional<bool> fromLower = std::nullopt)
{
    CabinetWallMove m;
    m.kind = CabinetWallMove::Kind::toCase;
    m.slot = slot;
    m.fallback = fallback;
    m.fromLower = fromLower;
    return m;
}

CabinetWallMove turn(int delta, int slot)
{
    CabinetWallMove m;
    m.kind = CabinetWallMove::Kind::turnPage;
    m.delta = delta;
    m.slot = slot;
    return m;
}

CabinetWallMove kindOnly(CabinetWallMove::Kind kind)
{
    CabinetWallMove m;
    m.kind = kind;
    return m;
}

// The order of the tests matters: page turns at the outer edges come first, then the ways to the
// soundbar and upwards, and the steps inside a block last.
CabinetWallMove caseKey(int key, int a, const CabinetWallPaging &p)
{
    using Kind = CabinetWallPlace::Kind;
    const bool right = key == Qt::Key_Right, left = key == Qt::Key_Left, up = key == Qt::Key_Up, down = key == Qt::Key_Down;
    const bool upper = a == 0 || a == 1 || a == 4 || a == 5;
    // Leaving by the right edge stays in the same row: 5 lands on 4 and 7 on 6. Leaving by the
    // left edge takes 0 to 1 and 2 to 3.
    if (right && (a == 5 || a == 7) && p.hasNext())
        return turn(+1, a == 5 ? 4 : 6);
    if (left && (a == 0 || a == 2) && p.page > 0)
        return turn(-1, a == 0 ? 1 : 3);
    // Down from the lower row lands on the upper case of the same column on the next page, such as
    // 6 to 4; up does the reverse, 1 to 3.
    if (down && !upper && p.hasNext())
        return turn(+1, a - 2);
    if (up && upper && p.page > 0)
        return turn(-1, a + 2);
    if (right && (a == 1 || a == 3)) {
        // Both blocks meet the soundbar at their inner edge. The row left from is noted, so that
        // Left or Right on the soundbar leads back to the same row.
        CabinetWallMove m = focusOn(Kind::soundbar);
        m.fromLower = a == 3;
        return m;
    }
    if (left && (a == 4 || a == 6)) {
        CabinetWallMove m = focusOn(Kind::soundbar);
        m.fromLower = a == 6;
        return m;
    }
    // Only the first page gets here, since up on a later page has already turned back. The left
    // block leaves from column 0, the right one from 2; the soundbar uses 1.
    if (up && upper) {
        CabinetWallMove m = kindOnly(CabinetWallMove::Kind::up);
        m.column = a < 4 ? 0 : 2;
        return m;
    }
    if (!right && !left && !up && !down)
        return {};
    // Where no step fits, as with Right on 5 on the last page, the target stays the case itself,
    // so the key is used up and the focus does not move.
    int target = a;
    if (right && a % 2 == 0)
        target = a + 1;
    else if (left && a % 2 == 1)
        target = a - 1;
    else if (down && upper)
        target = a + 2;
    else if (up && !upper)
        target = a - 2;
    // An empty slot cannot take the focus: with three titles, Down from 1 aims at 3 and the key is
    // passed on.
    if (target >= p.activeCount)
        return {};
    return focusOn(Kind::slot, target);
}

} // namespace

namespace CabinetReference {

// The two scales differ slightly, 3840 / 1376 = 2.791 across and 2160 / 768 = 2.8125 down. The
// TV's corner (547, 133) comes out near (1106.5, 114.1) on the canvas.
QRectF at(QRectF r)
{
    const double sx = kPhotoWidth / 1376, sy = kPhotoHeight / 768;
    return QRectF(r.left() * sx + kPhotoLeft, r.top() * sy + kPhotoTop, r.width() * sx, r.height() * sy);
}

QRectF slot(int k)
{
    const double *r = kSlotRects[std::clamp(k, 0, kSlots - 1)];
    return ltrb(r[0], r[1], r[2], r[3]);
}

QRectF tv() { return ltrb(547, 133, 949, 344); }
QRectF soundbar() { return ltrb(618.8, 369.1, 878.3, 400.4); }
QRectF panel() { return ltrb(485, 122, 895, 650); }
QRectF previous() { return ltrb(560, 535, 660, 573); }
QRectF pageLabel() { return ltrb(681, 538, 755, 571); }
QRectF next() { return ltrb(775, 535, 875, 573); }

QRectF drawer(int i)
{
    static const double lefts[3][2] = {{531.4, 664.4}, {682.6, 816.3}, {834.6, 967.9}};
    const auto &x = lefts[std::clamp(i, 0, 2)];
    return ltrb(x[0], 669.5, x[1], 718.9);
}

const QStringList &sampleTitles()
{
    static const QStringList titles{QStringLiteral("Last Light"),    QStringLiteral("Night Shift"),
                                    QStringLiteral("Kitchen Fire"),  QStringLiteral("Starfall"),
                                    QStringLiteral("Paper Crown"),   QStringLiteral("Harbour Street"),
                                    QStringLiteral("Westgate"),      QStringLiteral("The Allotment")};
    return titles;
}

namespace {

// For each sample title the index of the first item whose name contains it, or -1. The search
// stops once every title has a holder, and one item may hold several titles.
QList<int> firstHolders(const QList<MediaItem> &items)
{
    QList<QString> wanted;
    for (const QString &title : sampleTitles())
        wanted << title.toLower();
    QList<int> found(wanted.size(), -1);
    qsizetype missing = wanted.size();
    for (qsizetype i = 0; i < items.size() && missing > 0; ++i) {
        const QString name = items.at(i).name().toLower();
        for (qsizetype t = 0; t < wanted.size(); ++t) {
            if (found[t] < 0 && name.contains(wanted[t])) {
                found[t] = int(i);
                --missing;
            }
        }
    }
    return found;
}

} // namespace

bool matches(const QList<MediaItem> &items)
{
    return !firstHolders(items).contains(-1);
}

QList<MediaItem> ordered(const QList<MediaItem> &items, bool match)
{
    if (!match)
        return items;
    // Looked up again even when the caller reports a match, so a wrong flag gives the list as it
    // was and not an access at index -1.
    const QList<int> holders = firstHolders(items);
    if (holders.contains(-1))
        return items;
    QList<MediaItem> out;
    out.reserve(items.size());
    QSet<QString> keys;
    for (int i : holders) {
        out << items.at(i);
        keys.insert(items.at(i).key());
    }
    // Items are told apart by key, so an item that shares its key with a holder is left out of the
    // rest.
    for (const MediaItem &item : items) {
        if (!keys.contains(item.key()))
            out << item;
    }
    return out;
}

// A slot past the filled ones first falls back to the same position in the left block, then to the
// last filled slot. Wanting 6 with 5 titles gives 2; wanting 3 with 2 titles gives 3 - 4 = -1 and
// so 1. It needs at least one title, as 0 would give -1.
int landing(int wanted, int filled)
{
    int slot = wanted;
    if (slot >= filled)
        slot -= 4;
    if (slot < 0 || slot >= filled)
        slot = filled - 1;
    return slot;
}

} // namespace CabinetReference

// Next is preferred while there is one. Page 0 of 1 has neither button, so the middle drawer
// stands in; the last of several pages has Previous alone.
CabinetWallPlace cabinetWallLowerCentre(const CabinetWallPaging &paging)
{
    if (paging.hasNext())
        return {CabinetWallPlace::Kind::next, 0};
    if (paging.page == 0)
        return {CabinetWallPlace::Kind::drawer, 1};
    return {CabinetWallPlace::Kind::previous, 0};
}

// A focus of kind other, such as a row of the sound panel, gets no arrow rule, so the arrows are
// passed on and Escape alone can act.
CabinetWallMove cabinetWallKey(int key, const CabinetWallPlace &focus, const CabinetWallPaging &p, bool soundOpen)
{
    using Kind = CabinetWallPlace::Kind;
    const CabinetWallPlace lower = cabinetWallLowerCentre(p);
    switch (focus.kind) {
    case Kind::soundbar:
        switch (key) {
        case Qt::Key_Left:
            return toCase(p.fromLower ? 3 : 1, 1);
        case Qt::Key_Right:
            return toCase(p.fromLower ? 6 : 4, 4);
        case Qt::Key_Down:
            return focusOn(lower.kind, lower.index);
        case Qt::Key_Up: {
            CabinetWallMove m = kindOnly(CabinetWallMove::Kind::up);
            m.column = 1;
            return m;
        }
        default:
            break;
        }
        break;
    case Kind::previous:
    case Kind::next: {
        const bool onPrevious = focus.kind == Kind::previous;
        switch (key) {
        case Qt::Key_Up:
            return focusOn(Kind::soundbar);
        case Qt::Key_Down:
            return focusOn(Kind::drawer, onPrevious ? 0 : 2);
        case Qt::Key_Right:
            return onPrevious && p.hasNext() ? focusOn(Kind::next) : focusOn(Kind::drawer, 2);
        case Qt::Key_Left:
            if (onPrevious)
                return focusOn(Kind::drawer, 0);
            return p.page >= 1 ? focusOn(Kind::previous) : focusOn(Kind::drawer, 0);
        default:
            break;
        }
        break;
    }
    case Kind::drawer:
        switch (key) {
        case Qt::Key_Up:
            // Without page buttons the lower centre is itself a drawer, and going there would keep
            // the focus in the drawer row; the soundbar is taken instead.
            return lower == CabinetWallPlace{Kind::drawer, 1} ? focusOn(Kind::soundbar) : focusOn(lower.kind, lower.index);
        case Qt::Key_Down:
            return focusOn(Kind::soundbar);
        case Qt::Key_Left:
            // Walking off either end of the drawers enters the lower inner case on that side, 3 or
            // 6, with the upper one as the fallback.
            return focus.index == 0 ? toCase(3, 1) : focusOn(Kind::drawer, focus.index - 1);
        case Qt::Key_Right:
            return focus.index == 2 ? toCase(6, 4) : focusOn(Kind::drawer, focus.index + 1);
        default:
            break;
        }
        break;
    case Kind::slot:
        return caseKey(key, focus.index, p);
    case Kind::other:
        break;
    }
    // Reached by keys the cases above broke out on. A focus on a slot has returned before this, so
    // its Escape goes to the screen.
    if (key == Qt::Key_Escape && soundOpen)
        return kindOnly(CabinetWallMove::Kind::closePanel);
    return {};
}
