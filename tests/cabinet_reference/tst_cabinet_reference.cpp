/*
 * Tests the walnut reference wall in two halves: first its rules for geometry, title order,
 * landing slots and keys as plain values, then the live wall driven by keys over a real state.
 * WallRig puts the wall into a page, feeds it titles through setInputs and records its callbacks
 * for the tests to compare. A page has slots 0 to 7 in two blocks of two by two, 0 to 3 left of
 * the soundbar and 4 to 7 right of it. The wall keeps its page and slot between inputs, so the
 * steps within a test build on one another and their order matters. The last test shows the wall
 * inside the full cabinet page and checks pixels in saved pictures.
 */
#include "cabinet/cabinet_panel_rig.h"

#include "support/manual_animation_clock.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/motion_preference.h"
#include "services/settings/settings_store.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/screens/cabinet/cabinet_reference_panel.h"
#include "ui/screens/cabinet/cabinet_reference_rules.h"
#include "ui/screens/cabinet/cabinet_reference_wall.h"

#include <QScreen>
#include <QTest>

using namespace std::chrono_literals;
namespace R = CabinetReference;

namespace {

// The number becomes the id, so callers keep their ranges apart: samples from 1, the plain title
// at 100, extras from 200, and 300 and up for mixed lists. All items share one category.
MediaItem titled(int n, const QString &name, MediaKind kind = MediaKind::series)
{
    return MediaItem({.id = QString::number(n), .kind = kind, .name = name, .categoryId = QStringLiteral("c1")});
}

// The sample titles in another order, with years and in capitals, and then `extra` more.
QList<MediaItem> withSamples(int extra = 0)
{
    QList<MediaItem> out;
    // An item that is no sample comes first on purpose: ordering has to move it behind all the
    // samples.
    out << titled(100, QStringLiteral("Plain One"));
    const QStringList samples = R::sampleTitles();
    // Walks the samples from the last to the first. Sample 5 is given in small letters with a year
    // and the others in capitals, so a comparison by exact text would fail on them.
    for (int i = samples.size() - 1; i >= 0; --i)
        out << titled(i + 1, i == 5 ? QStringLiteral("harbour street (2019)") : samples[i].toUpper());
    for (int i = 0; i < extra; ++i)
        out << titled(200 + i, QStringLiteral("Extra %1").arg(i));
    return out;
}

// Films named "Title 1" up to "Title count". None is a sample title, so the wall keeps the given
// order and draws its cases live instead of using the printed page.
QList<MediaItem> plain(int count)
{
    QList<MediaItem> out;
    for (int i = 0; i < count; ++i)
        out << titled(i + 1, QStringLiteral("Title %1").arg(i + 1), MediaKind::movie);
    return out;
}

// The wall on its own over a real state, with what it calls recorded.
struct WallRig
{
    // Declared before the pointer and the records. The members are destroyed in reverse order, so
    // the page, which holds the wall, goes last.
    CabinetPageRig page{QSize(1920, 1080)};
    // Guarded, as the wall is handed to the page's navigation and not deleted here; the pointer
    // turns null if the wall is deleted.
    QPointer<CabinetReferenceWall> wall;
    QStringList opened, drawers;
    QList<int> ups;

    WallRig() = default;

    // The order matters: a widget can hold keyboard focus only in a visible, active window, so the
    // page is shown and activated first. The titles follow and are laid out, and only then can
    // focusStart find a filled case. With an empty list focusStart has nothing to take and focus
    // stays elsewhere.
    CabinetReferenceWall *show(const QList<MediaItem> &items)
    {
        wall = new CabinetReferenceWall;
        page.nav->setRoot(wall);
        page.scope->show();
        KitTest::activate(page.scope.get());
        give(items);
        CabinetPageRig::settle();
        wall->focusStart();
        CabinetPageRig::settle();
        return wall;
    }

    void give(const QList<MediaItem> &items, std::optional<QString> empty = std::nullopt)
    {
        // Replaces the whole set of inputs, callbacks included. The callbacks keep this rig's
        // address, so a rig must stay where it was made for as long as the wall can call back.
        // Without an empty text the wall falls back to its own note.
        wall->setInputs({
            .items = items,
            .onOpen = [this](const MediaItem &item) { opened << item.name(); },
            .onDrawer = [this](const QString &id) { drawers << id; },
            .emptyText = empty,
            .onUp = [this](int column) { ups << column; },
        });
        CabinetPageRig::settle();
    }

    QWidget *find(const QString &key) const { return wall->findChild<QWidget *>(key); }
    // False for a part that does not exist as well as for a hidden one, so a negative check holds
    // whether the wall deletes a part or hides it. A part inside a hidden parent counts as hidden
    // too.
    bool shown(const QString &key) const
    {
        QWidget *w = find(key);
        return w && w->isVisible();
    }
    // Gives -1 when the focus is on no case, for example on the soundbar or a drawer.
    int focusedSlot() const
    {
        for (int k = 0; k < 8; ++k) {
            if (wall->caseFocus()[k].hasFocus())
                return k;
        }
        return -1;
    }
    // Read through the property system, so the caller need not know the widget's class. A missing
    // or hidden part gives the same empty string as an empty text; where that difference matters,
    // the test looks for the widget as well.
    QString text(const QString &key) const
    {
        QWidget *w = find(key);
        return w && w->isVisible() ? w->property("text").toString() : QString();
    }
};

QImage shoot(CabinetPageRig &rig, const QString &name)
{
    CabinetPageRig::settle();
    const QImage shot = rig.scope->grab().toImage();
    // The size in the name is the picture's own, so the rows of shots() write separate files, such
    // as cabinet-wall-printed-1280x720.png at a pixel ratio of 1.
    const QString file = Screenshots::dir() + QStringLiteral("/cabinet-wall-%1-%2x%3.png").arg(name).arg(shot.width()).arg(shot.height());
    // A picture that cannot be written is only a warning: the pixel checks work on the returned
    // image and not on the file.
    if (!shot.save(file))
        qWarning("could not write %s", qPrintable(file));
    return shot;
}

} // namespace

// The walnut reference wall: its rules as values, then the wall itself over a real state.
class TestCabinetReference : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void geometry()
    {
        // The photograph's reference grid onto the canvas.
        const QRectF slot0 = R::at(R::slot(0));
        // A position is scaled and then shifted, a size only scaled. Slot 0 starts at 177 in the
        // photograph's grid: 177 * 2.7907 - 420 is about 73.95 on the canvas, and 185 * 2.8125 -
        // 260 is about 260.31 from the top.
        QVERIFY(qAbs(slot0.left() - (177 * 3840.0 / 1376 - 420)) < 1e-6);
        QVERIFY(qAbs(slot0.top() - (185 * 2.8125 - 260)) < 1e-6);
        QVERIFY(qAbs(slot0.width() - 151 * 3840.0 / 1376) < 1e-6);
        QVERIFY(qAbs(slot0.height() - 223 * 2.8125) < 1e-6);
        // Every part lies on the canvas.
        const QRectF canvas(0, 0, R::kCanvasWidth, R::kCanvasHeight);
        for (int k = 0; k < 8; ++k)
            QVERIFY(canvas.contains(R::at(R::slot(k))));
        for (const QRectF &r : {R::tv(), R::soundbar(), R::panel(), R::previous(), R::pageLabel(), R::next(), R::drawer(0),
                                R::drawer(2)})
            QVERIFY(canvas.contains(R::at(r)));
    }

    void matching()
    {
        // Titles besides the samples do no harm, but every sample has to be present: the list with
        // one removed and the empty list both fail.
        QVERIFY(R::matches(withSamples()));
        QList<MediaItem> missing = withSamples();
        // Index 0 is "Plain One" and the samples follow from 7 downwards, so index 3 is sample 5,
        // the one with the year.
        missing.removeAt(3);
        QVERIFY(!R::matches(missing));
        QVERIFY(!R::matches({}));
        const QList<MediaItem> ordered = R::ordered(withSamples(2), true);
        // Eight samples, "Plain One" and two extras make 11. The samples take 0 to 7 in their own
        // order and the rest follow as they were given. The items keep their own names, so
        // capitals and the year are still there.
        QCOMPARE(ordered.size(), 11);
        QCOMPARE(ordered.at(0).name(), QStringLiteral("LAST LIGHT"));
        QCOMPARE(ordered.at(5).name(), QStringLiteral("harbour street (2019)"));
        QCOMPARE(ordered.at(7).name(), QStringLiteral("THE ALLOTMENT"));
        QCOMPARE(ordered.at(8).name(), QStringLiteral("Plain One"));
        QCOMPARE(ordered.at(10).name(), QStringLiteral("Extra 1"));
        // With false the list is passed through in its given order.
        QCOMPARE(R::ordered(plain(3), false).at(2).name(), QStringLiteral("Title 3"));
    }

    // A filled slot is taken as wanted. Otherwise the expected values fit the same place in the
    // left block, 4 lower, and after that the last filled slot: 6 with 5 filled gives 2, while 7
    // with 2 filled gives 3, which is empty too, and so 1.
    void landing_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("filled");
        QTest::addColumn<int>("slot");
        QTest::newRow("fits") << 4 << 8 << 4;
        QTest::newRow("up a row") << 6 << 5 << 2;
        QTest::newRow("three titles") << 4 << 3 << 0;
        QTest::newRow("one title") << 5 << 1 << 0;
        QTest::newRow("still past") << 7 << 2 << 1;
        QTest::newRow("slot 0") << 0 << 1 << 0;
    }
    void landing()
    {
        QFETCH(int, wanted);
        QFETCH(int, filled);
        // QTEST compares the result with the column named here, so "slot" has to match the name
        // given in landing_data.
        QTEST(R::landing(wanted, filled), "slot");
    }

    // The key tables, row by row: focus, key, paging, what happens.
    void keyTable_data()
    {
        using P = CabinetWallPlace;
        using K = P::Kind;
        using M = CabinetWallMove::Kind;
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("active");
        QTest::addColumn<bool>("fromLower");
        QTest::addColumn<int>("move");
        QTest::addColumn<QList<int>>("values"); // place kind and index, or slot and fallback, or delta and slot, or column
        const auto row = [](const char *name, K kind, int index, int key, int page, int pages, int active, bool lower, M move,
                            QList<int> values) {
            // Kinds go into the table as int, as an int column needs no metatype for the wall's
            // own enums; keyTable() casts the place back before the call.
            QTest::newRow(name) << int(kind) << index << key << page << pages << active << lower << int(move) << values;
        };
        // The soundbar remembers the row it was entered from. From the upper row Left leads to 1
        // and Right to 4, from the lower row to 3 and 6. The second value, the fallback, is the
        // upper case of the same column in all of these rows.
        row("soundbar left", K::soundbar, 0, Qt::Key_Left, 0, 1, 8, false, M::toCase, {1, 1});
        row("soundbar left from lower", K::soundbar, 0, Qt::Key_Left, 0, 1, 8, true, M::toCase, {3, 1});
        row("soundbar right", K::soundbar, 0, Qt::Key_Right, 0, 1, 8, false, M::toCase, {4, 4});
        row("soundbar right from lower", K::soundbar, 0, Qt::Key_Right, 0, 1, 8, true, M::toCase, {6, 4});
        // Down prefers the next button, then the previous one, and goes to the middle drawer when
        // there is a single page. On page index 1 of 2 there is no next page, so previous is
        // taken.
        row("soundbar down, next page", K::soundbar, 0, Qt::Key_Down, 0, 2, 8, false, M::focus, {int(K::next), 0});
        row("soundbar down, one page", K::soundbar, 0, Qt::Key_Down, 0, 1, 8, false, M::focus, {int(K::drawer), 1});
        row("soundbar down, last page", K::soundbar, 0, Qt::Key_Down, 1, 2, 1, false, M::focus, {int(K::previous), 0});
        row("soundbar up", K::soundbar, 0, Qt::Key_Up, 0, 1, 8, false, M::up, {1});
        row("previous up", K::previous, 0, Qt::Key_Up, 1, 3, 8, false, M::focus, {int(K::soundbar), 0});
        row("previous down", K::previous, 0, Qt::Key_Down, 1, 3, 8, false, M::focus, {int(K::drawer), 0});
        row("previous right, next page", K::previous, 0, Qt::Key_Right, 1, 3, 8, false, M::focus, {int(K::next), 0});
        // Where the other paging button is missing, the move goes on to the drawer on that side: 2
        // to the right, 0 to the left.
        row("previous right, last page", K::previous, 0, Qt::Key_Right, 2, 3, 8, false, M::focus, {int(K::drawer), 2});
        row("previous left", K::previous, 0, Qt::Key_Left, 1, 3, 8, false, M::focus, {int(K::drawer), 0});
        row("next down", K::next, 0, Qt::Key_Down, 0, 2, 8, false, M::focus, {int(K::drawer), 2});
        row("next right", K::next, 0, Qt::Key_Right, 0, 2, 8, false, M::focus, {int(K::drawer), 2});
        row("next left, page 2", K::next, 0, Qt::Key_Left, 1, 3, 8, false, M::focus, {int(K::previous), 0});
        row("next left, page 1", K::next, 0, Qt::Key_Left, 0, 2, 8, false, M::focus, {int(K::drawer), 0});
        row("drawer up to next", K::drawer, 0, Qt::Key_Up, 0, 2, 8, false, M::focus, {int(K::next), 0});
        // With one page there are no paging buttons, so Up from a drawer reaches the soundbar.
        // Down gets there too, which closes the circle.
        row("drawer up past my list", K::drawer, 2, Qt::Key_Up, 0, 1, 8, false, M::focus, {int(K::soundbar), 0});
        row("drawer down", K::drawer, 1, Qt::Key_Down, 0, 1, 8, false, M::focus, {int(K::soundbar), 0});
        row("drawer left", K::drawer, 2, Qt::Key_Left, 0, 1, 8, false, M::focus, {int(K::drawer), 1});
        // The outer drawers lead to the lower row, 3 on the left and 6 on the right, even though
        // fromLower is false here.
        row("carry on left", K::drawer, 0, Qt::Key_Left, 0, 1, 8, false, M::toCase, {3, 1});
        row("just added right", K::drawer, 2, Qt::Key_Right, 0, 1, 8, false, M::toCase, {6, 4});
        // The values are the page step and the wanted slot. Right from 5 or 7 stays in its row and
        // wants 4 or 6 on the next page; Left from 0 or 2 wants 1 or 3 on the page before.
        row("case 5 right, next page", K::slot, 5, Qt::Key_Right, 0, 2, 8, false, M::turnPage, {1, 4});
        row("case 7 right, next page", K::slot, 7, Qt::Key_Right, 0, 2, 8, false, M::turnPage, {1, 6});
        row("case 0 left, page 2", K::slot, 0, Qt::Key_Left, 1, 2, 3, false, M::turnPage, {-1, 1});
        row("case 2 left, page 2", K::slot, 2, Qt::Key_Left, 1, 2, 3, false, M::turnPage, {-1, 3});
        // Vertical turns stay in their column: Down from the lower case 6 wants the upper case 4,
        // and Up from the upper case 1 wants the lower case 3.
        row("case 6 down, next page", K::slot, 6, Qt::Key_Down, 0, 2, 8, false, M::turnPage, {1, 4});
        row("case 1 up, page 2", K::slot, 1, Qt::Key_Up, 1, 2, 3, false, M::turnPage, {-1, 3});
        row("case 3 right", K::slot, 3, Qt::Key_Right, 0, 1, 8, false, M::focus, {int(K::soundbar), 0});
        row("case 6 left", K::slot, 6, Qt::Key_Left, 0, 1, 8, false, M::focus, {int(K::soundbar), 0});
        // On the first page Up leaves the wall with a column: 0 for the left block, 1 for the
        // soundbar and 2 for the right block.
        row("case 1 up, page 1", K::slot, 1, Qt::Key_Up, 0, 1, 8, false, M::up, {0});
        row("case 4 up, page 1", K::slot, 4, Qt::Key_Up, 0, 1, 8, false, M::up, {2});
        row("case 0 right", K::slot, 0, Qt::Key_Right, 0, 1, 8, false, M::focus, {int(K::slot), 1});
        row("case 5 down", K::slot, 5, Qt::Key_Down, 0, 1, 8, false, M::focus, {int(K::slot), 7});
        row("case 7 up", K::slot, 7, Qt::Key_Up, 0, 1, 8, false, M::focus, {int(K::slot), 5});
        // At the far edge of the last page the answer is focus on the same case, not pass: the key
        // is used up and the focus stays.
        row("case 7 right, last page", K::slot, 7, Qt::Key_Right, 0, 1, 8, false, M::focus, {int(K::slot), 7});
        // Slot 2 is below slot 0 but only two slots are filled, so the key is passed on and no
        // move is made.
        row("case 0 down to empty", K::slot, 0, Qt::Key_Down, 0, 1, 2, false, M::pass, {});
        row("case enter passes", K::slot, 0, Qt::Key_Return, 0, 1, 2, false, M::pass, {});
        // Escape closes the panel from a drawer but passes from a case, even with the panel open.
        row("escape with panel", K::drawer, 0, Qt::Key_Escape, 0, 1, 2, false, M::closePanel, {});
        row("escape without", K::other, 0, Qt::Key_Escape, 0, 1, 2, false, M::pass, {});
        row("escape on a case", K::slot, 0, Qt::Key_Escape, 0, 1, 2, false, M::pass, {});
    }
    void keyTable()
    {
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(int, key);
        QFETCH(int, page);
        QFETCH(int, pages);
        QFETCH(int, active);
        QFETCH(bool, fromLower);
        QFETCH(int, move);
        QFETCH(QList<int>, values);
        // Whether the panel is open has no column of its own and is taken from the row's name, so
        // renaming one of these two rows changes what it tests.
        const bool panel = QByteArray(QTest::currentDataTag()) == "escape with panel" || QByteArray(QTest::currentDataTag()) == "escape on a case";
        const CabinetWallMove m = cabinetWallKey(key, {CabinetWallPlace::Kind(kind), index}, {page, pages, active, fromLower}, panel);
        QCOMPARE(int(m.kind), move);
        // A move fills only the fields of its own kind, so only those are compared. Pass and
        // closePanel carry no values, and checking their kind above is enough.
        switch (m.kind) {
        case CabinetWallMove::Kind::focus:
            QCOMPARE((QList<int>{int(m.place.kind), m.place.index}), values);
            break;
        case CabinetWallMove::Kind::toCase:
            QCOMPARE((QList<int>{m.slot, m.fallback}), values);
            break;
        case CabinetWallMove::Kind::turnPage:
            QCOMPARE((QList<int>{m.delta, m.slot}), values);
            break;
        case CabinetWallMove::Kind::up:
            QCOMPARE(QList<int>{m.column}, values);
            break;
        default:
            break;
        }
    }

    // No titles: one page, the note, no frame, TV or case targets; the drawers and the soundbar work.
    void empty()
    {
        WallRig rig;
        CabinetReferenceWall *wall = rig.show({});
        QCOMPARE(wall->pageCount(), 1);
        QCOMPARE(wall->activeCount(), 0);
        QCOMPARE(wall->emptyNote(), QStringLiteral("Nothing here yet"));
        rig.give({}, QStringLiteral("Nothing to carry on"));
        // The text given with the inputs replaces the wall's own note.
        QCOMPARE(wall->emptyNote(), QStringLiteral("Nothing to carry on"));
        QVERIFY(!rig.shown(QStringLiteral("cabinet-reference-frame")));
        QVERIFY(!rig.shown(QStringLiteral("cabinet-wall-tv")));
        QVERIFY(!rig.shown(QStringLiteral("cabinet-reference-hit-0")));
        QVERIFY(!rig.shown(QStringLiteral("cabinet-reference-previous")));
        QVERIFY(!rig.shown(QStringLiteral("cabinet-reference-next")));
        QVERIFY(!rig.shown(QStringLiteral("cabinet-reference-page")));
        // The empty case is still drawn; what is missing is its target, the part that takes focus.
        QVERIFY(rig.shown(QStringLiteral("cabinet-live-case-0")));
        // False tells the caller that the wall had no case to focus, so the test sets the focus by
        // hand from here on.
        QVERIFY(!wall->focusStart());
        wall->drawerFocus()[1].focus();
        CabinetPageRig::key(Qt::Key_Return);
        QCOMPARE(rig.drawers, QStringList{QStringLiteral("list")});
        // A key towards a case does nothing, and stays with the wall.
        wall->drawerFocus()[0].focus();
        CabinetPageRig::key(Qt::Key_Left);
        QVERIFY(wall->drawerFocus()[0].hasFocus());
        wall->soundFocus().focus();
        CabinetPageRig::key(Qt::Key_Return);
        QVERIFY(wall->soundOpen());
        QVERIFY(rig.shown(QStringLiteral("cabinet-wall-sound-panel")));
        // The open panel stands in for the soundbar, which is hidden meanwhile and has to be back
        // before it can take the focus again.
        QVERIFY(!rig.shown(QStringLiteral("cabinet-reference-soundbar")));
        // The panel's first row has the focus, Down walks its rows, Back closes it alone and the
        // soundbar has the focus again.
        auto *panel = wall->findChild<CabinetWallPanel *>();
        // Up on the first row neither wraps round nor leaves the panel, and Left on a row does
        // nothing.
        QVERIFY(panel->row(CabinetWallPanel::clear)->hasFocus());
        CabinetPageRig::key(Qt::Key_Up);
        QVERIFY(panel->row(CabinetWallPanel::clear)->hasFocus());
        CabinetPageRig::key(Qt::Key_Down);
        QVERIFY(panel->row(CabinetWallPanel::mono)->hasFocus());
        CabinetPageRig::key(Qt::Key_Left);
        QVERIFY(panel->row(CabinetWallPanel::mono)->hasFocus());
        CabinetPageRig::key(Qt::Key_Escape);
        QVERIFY(!wall->soundOpen());
        QVERIFY(wall->soundFocus().hasFocus());
        // So does Back from its Close row.
        CabinetPageRig::key(Qt::Key_Return);
        rig.find(QStringLiteral("cabinet-wall-sound-close"))->setFocus();
        CabinetPageRig::key(Qt::Key_Escape);
        QVERIFY(!wall->soundOpen());
        QVERIFY(wall->soundFocus().hasFocus());
    }

    // Eight titles: one page; nine: two, the second with one filled case and "2 / 2".
    void pages()
    {
        WallRig rig;
        CabinetReferenceWall *wall = rig.show(plain(8));
        QCOMPARE(wall->pageCount(), 1);
        QVERIFY(!rig.shown(QStringLiteral("cabinet-reference-next")));
        QCOMPARE(rig.focusedSlot(), 0);
        QVERIFY(rig.shown(QStringLiteral("cabinet-wall-tv")));
        rig.give(plain(9));
        QCOMPARE(wall->pageCount(), 2);
        QVERIFY(rig.shown(QStringLiteral("cabinet-reference-next")));
        QVERIFY(!rig.shown(QStringLiteral("cabinet-reference-previous")));
        // Page 2 has one title, so slot 0 is the only one that can take the focus. The seven
        // others keep their drawn cases but lose their targets, as the checks on target 1 and case
        // 7 show.
        wall->turnPage(+1);
        CabinetPageRig::settle();
        QCOMPARE(wall->page(), 1);
        QCOMPARE(wall->activeCount(), 1);
        QCOMPARE(rig.focusedSlot(), 0);
        QCOMPARE(rig.text(QStringLiteral("cabinet-reference-page")), QStringLiteral("2 / 2"));
        QVERIFY(rig.shown(QStringLiteral("cabinet-reference-previous")));
        QVERIFY(!rig.shown(QStringLiteral("cabinet-reference-next")));
        QVERIFY(rig.shown(QStringLiteral("cabinet-reference-hit-0")));
        QVERIFY(!rig.shown(QStringLiteral("cabinet-reference-hit-1")));
        QVERIFY(rig.shown(QStringLiteral("cabinet-live-case-7")));
        CabinetPageRig::key(Qt::Key_Return);
        // Slot 0 of page index 1 is item 1 * 8 + 0 = 8 counted from zero, the ninth title.
        QCOMPARE(rig.opened, QStringList{QStringLiteral("Title 9")});
        // The order is worked out once per list.
        const int orderings = wall->orderings();
        // Handing back equal inputs must not sort again, so the counter stays where it was.
        for (int i = 0; i < 3; ++i)
            wall->setInputs(wall->inputs());
        QCOMPARE(wall->orderings(), orderings);
    }

    // The example catalogue's series: the printed page, slot 5 first, no TV over slot 5; page 2
    // holds the other series in their order.
    void printedPage()
    {
        WallRig rig;
        // The examples have to be active before their series can be loaded, and both tasks are
        // awaited so that the list is complete when it is read.
        QVERIFY(awaitTask(rig.page.state->sources().activateExamples()).ok());
        awaitTask(rig.page.state->catalogues().ensureLoaded(MediaKind::series));
        const QList<MediaItem> series = rig.page.state->catalogues().itemsOf(MediaKind::series);
        // More than eight are needed for a second page, and item 8 is read at the end.
        QVERIFY(series.size() > 8);
        CabinetReferenceWall *wall = rig.show(series);
        QVERIFY(wall->hasReferenceTitles());
        QVERIFY(wall->printedPage());
        QCOMPARE(wall->slot(), 5);
        QCOMPARE(rig.focusedSlot(), 5);
        QCOMPARE(wall->item(5)->name(), QStringLiteral("Harbour Street"));
        QVERIFY(!rig.shown(QStringLiteral("cabinet-wall-tv")));
        // On the printed page the cases are part of the picture, so the live case widgets stay
        // hidden until a page without the samples is shown.
        QVERIFY(!rig.shown(QStringLiteral("cabinet-live-case-0")));
        QVERIFY(rig.shown(QStringLiteral("cabinet-harbour-neutral-edge")));
        CabinetPageRig::key(Qt::Key_Left);
        QCOMPARE(wall->slot(), 4);
        QVERIFY(rig.shown(QStringLiteral("cabinet-wall-tv")));
        wall->turnPage(+1);
        CabinetPageRig::settle();
        QVERIFY(!wall->printedPage());
        QVERIFY(rig.shown(QStringLiteral("cabinet-live-case-0")));
        // The wall puts the samples first, so slot 0 of page 2 is the first series that is no
        // sample. That equals item 8 of the given list only while the catalogue lists its eight
        // samples first.
        QCOMPARE(wall->item(0)->name(), series.at(8).name());
    }

    // The Part's moves, by the keys.
    void keyScript()
    {
        // Declared before the rig, so the wall's slide runs on this clock and stands still between
        // the advance() calls.
        ManualAnimationClock clock;
        MotionPreference motion(MotionPreference::Source::none); // the slide moves here
        WallRig rig;
        // Sixteen titles fill two pages, so no landing is changed by an empty slot until a shorter
        // list is given.
        CabinetReferenceWall *wall = rig.show(plain(16));
        // Slot 0 to 1 slides for 180 ms.
        const QRect at0 = rig.find(QStringLiteral("cabinet-reference-frame"))->geometry();
        CabinetPageRig::key(Qt::Key_Right);
        QCOMPARE(rig.focusedSlot(), 1);
        QVERIFY(!wall->jump());
        clock.advance(90ms);
        const QRect half = rig.find(QStringLiteral("cabinet-reference-frame"))->geometry();
        const QRect at1 = wall->findChild<QWidget *>(QStringLiteral("cabinet-reference-hit-1"))->geometry();
        // Half way through the time the frame must lie strictly between the two cases. The exact
        // place is left open, as it depends on the easing.
        QVERIFY2(half.left() > at0.left() && half.left() < at1.left(), qPrintable(QString::number(half.left())));
        // 90 + 100 ms passes the slide's 180 ms, so the frame has arrived.
        clock.advance(100ms);
        QCOMPARE(rig.find(QStringLiteral("cabinet-reference-frame"))->geometry().left(), at1.left());
        // Right on 1 to the soundbar, which dims the frame; Left returns to 1.
        CabinetPageRig::key(Qt::Key_Right);
        QVERIFY(wall->soundFocus().hasFocus());
        QVERIFY(wall->inMiddle());
        // Slot 1 is in the upper row, which is why Left leads back to 1; the same trip from slot 3
        // sets the flag and leads back to 3.
        QVERIFY(!wall->fromLower());
        CabinetPageRig::key(Qt::Key_Left);
        QCOMPARE(rig.focusedSlot(), 1);
        // Down to 3, Right to the soundbar, Left back to 3.
        CabinetPageRig::key(Qt::Key_Down);
        QCOMPARE(rig.focusedSlot(), 3);
        CabinetPageRig::key(Qt::Key_Right);
        QVERIFY(wall->fromLower());
        CabinetPageRig::key(Qt::Key_Left);
        QCOMPARE(rig.focusedSlot(), 3);
        // Soundbar to slot 4 jumps across the blocks.
        CabinetPageRig::key(Qt::Key_Up);
        CabinetPageRig::key(Qt::Key_Right);
        CabinetPageRig::key(Qt::Key_Right);
        // From 3, Up goes to 1, so the soundbar is entered from the upper row and the next Right
        // gives 4 and not 6.
        QCOMPARE(rig.focusedSlot(), 4);
        QVERIFY(wall->jump());
        const QRect at4 = wall->findChild<QWidget *>(QStringLiteral("cabinet-reference-hit-4"))->geometry();
        // The clock was not advanced after the key, so the frame can be at slot 4 only by jumping.
        QCOMPARE(rig.find(QStringLiteral("cabinet-reference-frame"))->geometry().left(), at4.left());
        // Up on 4 of the first page leaves with column 2; Up on the soundbar with column 1.
        CabinetPageRig::key(Qt::Key_Up);
        QCOMPARE(rig.ups, QList<int>{2});
        wall->soundFocus().focus();
        CabinetPageRig::key(Qt::Key_Up);
        // The list keeps all calls in order, so the 2 of the step before is still in front.
        QCOMPARE(rig.ups, (QList<int>{2, 1}));
        // Right on 5 turns to page 2 and lands on 4.
        wall->caseFocus()[5].focus();
        CabinetPageRig::key(Qt::Key_Right);
        // The page changes with the key itself, and no slot is lost, since page 2 is full and 4 is
        // filled.
        QCOMPARE(wall->page(), 1);
        QCOMPARE(rig.focusedSlot(), 4);
        // Back with Left on 0 lands on 1; a page of 3 titles turns the landing to 0.
        rig.give(plain(11));
        // Eleven titles still make two pages, so the wall stays on the second, which now has three
        // filled slots.
        wall->caseFocus()[0].focus();
        CabinetPageRig::key(Qt::Key_Left);
        QCOMPARE(wall->page(), 0);
        QCOMPARE(rig.focusedSlot(), 1);
        wall->caseFocus()[5].focus();
        CabinetPageRig::key(Qt::Key_Right);
        QCOMPARE(wall->page(), 1);
        // Slot 4 was wanted but three are filled, so the landing goes to 0, the same place in the
        // left block.
        QCOMPARE(rig.focusedSlot(), 0);
        // Down on 7 towards a page with one title lands on 0.
        rig.give(plain(9));
        // With nine titles the wall is still on page 2, where slot 7 is empty, so it goes back to
        // the full page first.
        wall->turnPage(-1);
        CabinetPageRig::settle();
        wall->caseFocus()[7].focus();
        CabinetPageRig::key(Qt::Key_Down);
        QCOMPARE(wall->page(), 1);
        QCOMPARE(rig.focusedSlot(), 0);
        // A repeat is left to the screen.
        wall->caseFocus()[0].focus();
        // The second argument marks the key as a repeat. A first press of Left on slot 0 would
        // turn back to page 0, so a held key does not race through the pages.
        CabinetPageRig::key(Qt::Key_Left, true);
        QCOMPARE(wall->page(), 1);
    }

    // What the window holds after slides, jumps, page turns between films and series and a new
    // size is what a whole fresh paint of the wall draws: no part of the photograph, a case or
    // the frame is left stale where only the changed places were painted again.
    void freshPixels()
    {
        ManualAnimationClock clock;
        MotionPreference motion(MotionPreference::Source::none); // the frame slides
        WallRig rig;
        // Eight films fill the first page and six series begin the second, so turning the page
        // changes the kind of every case.
        QList<MediaItem> items = plain(8);
        for (int i = 0; i < 6; ++i)
            items << titled(300 + i, QStringLiteral("Series %1").arg(i));
        CabinetReferenceWall *wall = rig.show(items);
        QWidget *scope = rig.page.scope.get();
        // The picture is ready when it exists and has the canvas's size in device pixels. An older
        // picture of another size does not count, which matters after the resize at the end.
        const auto fits = [&] {
            return !wall->picture().isNull()
                && wall->picture().size() == (QSizeF(wall->canvas()->size()) * wall->devicePixelRatioF()).toSize();
        };
        QTRY_VERIFY_WITH_TIMEOUT(fits(), 20000);
        // The pixels where the window and a fresh paint of the wall differ.
        const auto stale = [&] {
            CabinetPageRig::settle();
            const QRect box(wall->mapTo(scope, QPoint()), wall->size());
            // The screen grab shows what is in the window after partial repaints, while grab()
            // below has the wall paint itself anew; a place left out of an update shows up as a
            // difference.
            const QImage shown = scope->screen()->grabWindow(scope->winId()).toImage().copy(box).convertToFormat(QImage::Format_RGB32);
            const QImage fresh = scope->grab(box).toImage().convertToFormat(QImage::Format_RGB32);
            // -1 and not 0, so that pictures which cannot be compared fail the check instead of
            // passing as equal.
            if (shown.size() != fresh.size())
                return -1;
            int differ = 0;
            for (int y = 0; y < shown.height(); ++y) {
                for (int x = 0; x < shown.width(); ++x)
                    differ += Screenshots::near(shown.pixelColor(x, y), fresh.pixelColor(x, y), 2) ? 0 : 1;
            }
            return differ;
        };
        QCOMPARE(stale(), 0);
        QWidget *frame = rig.find(QStringLiteral("cabinet-reference-frame"));
        // The four keys go round the left block, 0 to 1, 3, 2 and back to 0, so the frame slides
        // in all four directions. Half way and at the end nothing may be left behind.
        for (const int key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
            CabinetPageRig::key(key);
            clock.advance(90ms); // half way
            QCOMPARE(stale(), 0);
            clock.advance(100ms);
            QCOMPARE(frame->geometry(), rig.find(QStringLiteral("cabinet-reference-hit-%1").arg(rig.focusedSlot()))->geometry());
            QCOMPARE(stale(), 0);
        }
        wall->caseFocus()[5].focus();
        CabinetPageRig::key(Qt::Key_Right); // to the series' page
        QCOMPARE(wall->page(), 1);
        QCOMPARE(stale(), 0);
        wall->turnPage(-1);
        QCOMPARE(stale(), 0);
        // Between pages of films a case keeps its face and paints its cover and title again;
        // the last page's empty slots show the bare box.
        rig.give(plain(20));
        // Twenty films make pages of 8, 8 and 4: two turns forward reach the half-empty last page
        // and two back return to the first.
        for (const int delta : {+1, +1, -1, -1}) {
            wall->turnPage(delta);
            QCOMPARE(stale(), 0);
        }
        // A new size needs a newly scaled picture, so the comparison waits until fits() holds
        // again.
        scope->resize(1280, 720);
        QTRY_VERIFY_WITH_TIMEOUT(fits(), 20000);
        QCOMPARE(stale(), 0);
    }

    // A shorter list under the slot: the last filled slot is taken and nothing past the end is read.
    void shrink()
    {
        WallRig rig;
        CabinetReferenceWall *wall = rig.show(plain(12));
        wall->caseFocus()[7].focus();
        CabinetPageRig::settle();
        QCOMPARE(wall->slot(), 7);
        rig.give(plain(5));
        QCOMPARE(wall->page(), 0);
        // Five titles fill slots 0 to 4, so the slot moves from 7 to 4, the last filled one.
        QCOMPARE(wall->slot(), 4);
        // A slot past the end gives no item and not the one that was there before.
        QVERIFY(!wall->item(7));
        QVERIFY(!rig.shown(QStringLiteral("cabinet-reference-hit-5")));
        QVERIFY(rig.shown(QStringLiteral("cabinet-wall-tv")));
        // Past the page count the wall goes back to page 1.
        wall->setInputs(wall->inputs());
        // Twelve titles bring back a second page. Three leave one page, so page index 1 no longer
        // exists when the list shrinks.
        rig.give(plain(12));
        wall->turnPage(+1);
        CabinetPageRig::settle();
        rig.give(plain(3));
        QCOMPARE(wall->page(), 0);
        QCOMPARE(wall->slot(), 0);
    }

    // The TV's facts line: the year and the rating's star, each only when there is one.
    void tvFacts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<double>>("rating");
        QTest::addColumn<QString>("facts");
        // The year comes from the brackets in the title. 7.25 lies exactly between two tenths and
        // is expected to go up, to 7.3.
        QTest::newRow("year and rating") << QStringLiteral("Orbit (2025)") << std::optional<double>(7.25) << QStringLiteral("2025  ·  ★ 7.3");
        // A rating of 0 counts as no rating, just like a missing one, so the star and the
        // separator are left out.
        QTest::newRow("rating 0") << QStringLiteral("Orbit (2025)") << std::optional<double>(0) << QStringLiteral("2025");
        QTest::newRow("neither") << QStringLiteral("Orbit") << std::optional<double>() << QString();
    }
    void tvFacts()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<double>, rating);
        WallRig rig;
        MediaItem item({.id = QStringLiteral("1"), .kind = MediaKind::movie, .name = name, .categoryId = QStringLiteral("c1"),
                        .rating = rating, .plot = QStringLiteral("  A plot.  ")});
        rig.show({item});
        // The text helper gives an empty string for a missing widget too, so the row without facts
        // would pass even with no facts line at all.
        QVERIFY(rig.find(QStringLiteral("cabinet-wall-tv-facts")));
        QTEST(rig.text(QStringLiteral("cabinet-wall-tv-facts")), "facts");
        // The spaces around the plot are trimmed before it is shown.
        QCOMPARE(rig.find(QStringLiteral("cabinet-wall-tv-about"))->property("text").toString(), QStringLiteral("A plot."));
    }

    // Sound balance steps through the names; with mono sound on it stays.
    void balance()
    {
        WallRig rig;
        CabinetReferenceWall *wall = rig.show(plain(3));
        PlaybackPreferences &prefs = rig.page.state->settings().playback();
        // Sets a known start, since the steps are counted from the stored value.
        awaitTask(prefs.setAudioBalance(0.0));
        wall->openSound(true);
        CabinetPageRig::settle();
        auto *panel = wall->findChild<CabinetWallPanel *>();
        QCOMPARE(panel->balanceText(), QStringLiteral("Even"));
        QWidget *row = panel->row(CabinetWallPanel::balance);
        row->setFocus();
        CabinetPageRig::key(Qt::Key_Return);
        QTRY_COMPARE(panel->balanceText(), QStringLiteral("A little right"));
        QCOMPARE(prefs.audioBalance(), 0.25);
        awaitTask(prefs.setAudioBalance(0.75));
        // The preference was changed behind the panel's back, so the panel is told to read it
        // again before the next step.
        panel->refresh();
        CabinetPageRig::key(Qt::Key_Return);
        // After 0.75 the steps start again on the left at -0.75.
        QTRY_COMPARE(panel->balanceText(), QStringLiteral("Mostly left"));
        // The panel is not refreshed by hand here: the press itself must respect mono sound and
        // leave both the name and the stored value alone.
        awaitTask(prefs.setMonoAudio(true));
        CabinetPageRig::key(Qt::Key_Return);
        CabinetPageRig::settle();
        QCOMPARE(panel->balanceText(), QStringLiteral("Mostly left"));
        QCOMPARE(prefs.audioBalance(), -0.75);
    }
    void shots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("720") << QSize(1280, 720);
        QTest::newRow("1080") << QSize(1920, 1080);
    }
    // The wall on the cabinet page: the printed page, a drawn page, the sound panel and an
    // empty drawer page.
    void shots()
    {
        QFETCH(QSize, size);
        MotionPreference motion(MotionPreference::Source::none);
        // With motion off the shots show finished states and not a slide or fade half way.
        motion.set(true);
        // The scale follows the width against 1920: 1 for the 1080 row and about 0.67 for the 720
        // row.
        CabinetPanelRig rig(size, size.width() / 1920.0);
        CabinetPageRig &pageRig = *rig.page;
        pageRig.addSource();
        pageRig.set(QStringLiteral("walnut"));
        QList<MediaItem> items;
        const QStringList samples = R::sampleTitles();
        // The first eight items carry the sample names and give the printed page; "Deep Field 8"
        // to "Deep Field 11" make a second page that is drawn live.
        for (int n = 0; n < 12; ++n)
            items << MediaItem({.id = QString::number(n + 1),
                                .kind = MediaKind::series,
                                .name = n < 8 ? samples[n] : QStringLiteral("Deep Field %1").arg(n),
                                .categoryId = QStringLiteral("c1"),
                                .icon = rig.cover(n),
                                .rating = 7.4,
                                .year = QStringLiteral("2024"),
                                .plot = QStringLiteral("The crew of a research ship lose a year in a single night.")});
        pageRig.put(MediaKind::series, items);
        CabinetScreen *page = pageRig.open(MediaKind::series);
        QTRY_VERIFY(page->referenceWall());
        CabinetReferenceWall *wall = page->referenceWall();
        // The picture arrives some time after the wall, and a shot taken earlier would lack the
        // photograph.
        QTRY_VERIFY_WITH_TIMEOUT(!wall->picture().isNull(), 20000);
        QVERIFY(wall->printedPage());
        QTRY_VERIFY(wall->caseFocus()[5].hasFocus());
        QWidget *scope = pageRig.scope.get();
        QImage shot = shoot(pageRig, QStringLiteral("printed"));
        // Outside the canvas the dark fill; the frame's gold on slot 5's edge.
        const QRectF box = wall->canvasBox();
        const QPoint outside = wall->mapTo(scope, QPoint(2, wall->height() / 2));
        // The probe is 2 pixels from the wall's left edge, so it is meaningful only when the
        // canvas leaves a wider strip there. Where the canvas fills the width, the check is
        // skipped.
        if (box.left() > 4)
            QVERIFY2(Screenshots::near(shot.pixelColor(outside), QColor(0x07, 0x06, 0x05), 6), qPrintable(shot.pixelColor(outside).name()));
        QWidget *frame = wall->findChild<QWidget *>(QStringLiteral("cabinet-reference-frame"));
        // Four canvas units below the frame's top edge, scaled to the screen. qMax keeps the probe
        // at least one pixel inside when the scale is small.
        const QPoint edge = frame->mapTo(scope, QPoint(frame->width() / 2, qMax(1, qRound(4 * wall->scale()))));
        QVERIFY2(Screenshots::near(shot.pixelColor(edge), QColor(0xE1, 0xBA, 0x79), 40), qPrintable(shot.pixelColor(edge).name()));

        wall->turnPage(+1);
        CabinetPageRig::settle();
        QWidget *live = wall->findChild<QWidget *>(QStringLiteral("cabinet-live-case-0"));
        auto *cover = live->findChild<NetImage *>();
        // Both conditions are needed: the picture can be there while it is still fading in, and
        // its colour would be mixed with the case behind it.
        QTRY_VERIFY_WITH_TIMEOUT(cover->hasPicture() && cover->opacity() >= 1, 15000);
        shot = shoot(pageRig, QStringLiteral("drawn"));
        const QPoint coverAt = cover->mapTo(scope, QPoint(cover->width() / 2, cover->height() / 4));
        QVERIFY2(Screenshots::near(shot.pixelColor(coverAt), QColor(0xC8, 0x4B, 0x31), 40), qPrintable(shot.pixelColor(coverAt).name()));

        wall->openSound(true);
        CabinetPageRig::settle();
        shot = shoot(pageRig, QStringLiteral("sound"));
        QWidget *panel = wall->findChild<QWidget *>(QStringLiteral("cabinet-wall-sound-panel"));
        const QPoint inside = panel->mapTo(scope, QPoint(panel->width() / 2, panel->height() - panel->height() / 4));
        QVERIFY2(Screenshots::near(shot.pixelColor(inside), QColor(0x1A, 0x1B, 0x1D), 12), qPrintable(shot.pixelColor(inside).name()));

        wall->openSound(false);
        page->openDrawer(QStringLiteral("list"));
        CabinetPageRig::settle();
        // The drawer opens as a new screen on top of the navigation. The cast gives null for any
        // other kind of page, and the check below also rules out that the old page is still on
        // top.
        auto *saved = qobject_cast<CabinetScreen *>(pageRig.nav->top());
        QVERIFY(saved && saved != page);
        QTRY_VERIFY(saved->referenceWall() && saved->referenceWall()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!saved->referenceWall()->picture().isNull(), 20000);
        shot = shoot(pageRig, QStringLiteral("empty"));
        QCOMPARE(saved->referenceWall()->emptyNote(), QStringLiteral("Nothing here yet"));
        QWidget *note = saved->referenceWall()->findChild<QWidget *>(QStringLiteral("cabinet-reference-empty"));
        // Four pixels in from the corner, where the probe meets the note's background and not its
        // text.
        const QPoint corner = note->mapTo(scope, QPoint(4, 4));
        QVERIFY2(Screenshots::near(shot.pixelColor(corner), QColor(0x11, 0x10, 0x0F), 6), qPrintable(shot.pixelColor(corner).name()));
    }
};

LURO_TEST(TestCabinetReference)

#include "tst_cabinet_reference.moc"
