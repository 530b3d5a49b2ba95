#include "cabinet_page_rig.h"
#include "cabinet_test_kit.h"

#include "support/screenshots.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "platform/detach.h"

#include "ui/kit/widgets/art_cache.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/cabinet/cabinet_bar.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_centre.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_reference_wall.h"
#include "ui/screens/cabinet/cabinet_stage.h"
#include "ui/screens/cabinet/cabinet_wall.h"
#include "ui/screens/multiview/sound_check_screen.h"
#include "ui/screens/sign_in/add_source_offer.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>

namespace {

QString caseKey(int n)
{
    return QStringLiteral("cabinet-case-movie:%1").arg(n);
}

QPushButton *soundEntry(const char *key)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *b = w->findChild<QPushButton *>(QString::fromLatin1(key)))
            return b;
    }
    return nullptr;
}

QWidget *soundPanel()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = w->findChild<QWidget *>(QStringLiteral("cabinet-sound-panel")); p && p->isVisible())
            return p;
    }
    return nullptr;
}

// Whether a place's node is present exactly where its row is built, and then holds the case
// showing that place's title: a case given another place leaves no node behind at its old one.
// Asking makes a node for every place; the list's next layout lets the empty ones go.
bool nodesInPlace(CabinetScreen *page)
{
    const CabinetSides sides = page->sides();
    for (bool left : {true, false}) {
        for (int place = 0; place < sides.count(left); ++place) {
            CabinetCase *built = page->shelfList()->caseAt(left, place);
            CabinetFocusNode &node = page->node(left, place);
            if (node.present() != (built != nullptr) || (built && node.widget() != built))
                return false;
            if (built && built->item().key() != page->items().at(sides.itemAt(left, place)).key())
                return false;
        }
    }
    return true;
}

// Titles 1 to count, each with one of four single-colour covers that the server serves, but
// every bare-th title, which has none.
QList<MediaItem> titlesWithCovers(ScriptedHttpServer &covers, int count, int bare)
{
    const QList<QColor> colours{QColor(0xC0392B), QColor(0x2980B9), QColor(0x27AE60), QColor(0x8E44AD)};
    for (int i = 0; i < colours.size(); ++i) {
        ScriptedHttpServer::Reply reply;
        reply.body = cabinetPng(colours[i]);
        reply.headers = {{"Content-Type", "image/png"}};
        covers.script(QByteArrayLiteral("/cover/") + QByteArray::number(i) + ".png", reply);
    }
    QList<MediaItem> titles;
    for (int n = 1; n <= count; ++n)
        titles << cabinetTitle(n, MediaKind::movie, n % bare == 0 ? std::nullopt
                                                                   : std::optional<QString>(covers.url(QStringLiteral("/cover/%1.png").arg(n % 4)).toString()));
    return titles;
}

} // namespace

// The cabinet page over a real state: its lists, layouts, pickers, drawer pages, keys and the
// sound panel, and its pictures.
class TestCabinetScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Eight titles three a row: every edge of the shelf rule, the centre rows and the bar's press.
    void keyScriptOverEightTitles()
    {
        CabinetPageRig rig;
        rig.set(QStringLiteral("modern"));
        rig.addSource();
        rig.put(MediaKind::movie, cabinetTitles(8));
        CabinetScreen *page = rig.open();
        QCOMPARE(page->shown(), CabinetScreen::Shown::shelves);
        QCOMPARE(page->perRow(), 3);
        QVERIFY(rig.waitFor([] { return CabinetPageRig::focused() == caseKey(1); }));
        QTRY_COMPARE(page->centre()->shownTitle(), QStringLiteral("Title 1"));

        struct Step
        {
            int key;
            QString focus;
        };
        const QList<Step> script{
            {Qt::Key_Right, caseKey(2)}, {Qt::Key_Right, caseKey(3)},
            {Qt::Key_Right, caseKey(4)}, // left place 2 crosses to right place 0
            {Qt::Key_Right, caseKey(5)}, {Qt::Key_Right, caseKey(6)},
            {Qt::Key_Right, caseKey(6)}, // right place 2: nothing moves
            {Qt::Key_Left, caseKey(5)},  {Qt::Key_Left, caseKey(4)},
            {Qt::Key_Left, caseKey(3)},  // right place 0 crosses back to left place 2
            {Qt::Key_Down, caseKey(8)},  // left place 4, the last; column 2 kept
            {Qt::Key_Up, caseKey(3)},    {Qt::Key_Down, caseKey(8)},
            {Qt::Key_Right, caseKey(6)}, // row 1 has no right side: its last case
            {Qt::Key_Down, caseKey(6)},  // the right side has one row
            {Qt::Key_Up, QStringLiteral("cabinet-view")},
        };
        for (const Step &step : script) {
            CabinetPageRig::key(step.key);
            QCOMPARE(CabinetPageRig::focused(), step.focus);
        }
        QCOMPARE(page->centre()->shownTitle(), QStringLiteral("Title 6"));

        // From the bar: a press of Down on My List goes to the soundbar, a repeat does not.
        QVERIFY(page->myListNode().focus());
        CabinetPageRig::key(Qt::Key_Down, true);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-my-list"));
        CabinetPageRig::key(Qt::Key_Down);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-soundbar"));

        // The centre rows: to the titles on either side, the middle drawer, the bar.
        const QList<Step> centre{
            {Qt::Key_Left, caseKey(3)}, // the last case was right place 2: left place 2 of its row
        };
        for (const Step &step : centre) {
            CabinetPageRig::key(step.key);
            QCOMPARE(CabinetPageRig::focused(), step.focus);
        }
        QVERIFY(page->soundbarNode().focus());
        CabinetPageRig::key(Qt::Key_Right);
        QCOMPARE(CabinetPageRig::focused(), caseKey(4)); // right place 0 of row 0
        QVERIFY(page->soundbarNode().focus());
        CabinetPageRig::key(Qt::Key_Down);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-drawer-list"));
        CabinetPageRig::key(Qt::Key_Right);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-drawer-new"));
        CabinetPageRig::key(Qt::Key_Right);
        QCOMPARE(CabinetPageRig::focused(), caseKey(4)); // the last drawer: to the right side
        QVERIFY(page->drawerNodes()[0].focus());
        CabinetPageRig::key(Qt::Key_Down);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-drawer-carry"));
        CabinetPageRig::key(Qt::Key_Up);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-soundbar"));
        CabinetPageRig::key(Qt::Key_Up);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-view"));
    }

    // A case far below the rows built: its row is scrolled to the top, the focus comes a frame later.
    void farCaseScrolledThenFocused()
    {
        CabinetPageRig rig;
        rig.set(QStringLiteral("modern"));
        rig.addSource();
        rig.put(MediaKind::movie, cabinetTitles(60));
        CabinetScreen *page = rig.open();
        QVERIFY(rig.waitFor([] { return CabinetPageRig::focused() == caseKey(1); }));
        CabinetShelfList *list = page->shelfList();
        const int made = list->rowsMade();
        QVERIFY(made <= 2 * 3 + 2);
        QVERIFY(!page->node(true, 27).present());
        page->focusCase(true, 27);
        const int item = page->sides().itemAt(true, 27);
        QCOMPARE(list->offset(), std::min(9 * page->rowHeight(), list->maxOffset()));
        QVERIFY(CabinetPageRig::focused() != caseKey(item + 1));
        CabinetPageRig::settle();
        QCOMPARE(CabinetPageRig::focused(), caseKey(item + 1));
        QCOMPARE(page->caseAt(), 27);
        QVERIFY(list->rowsMade() <= made + 1);
        QVERIFY(list->rowsBuilt() <= made + 1);
        // Only the built cases keep a focus node.
        QVERIFY(page->caseNodeCount() <= 6 * list->rowsBuilt());
        QVERIFY(nodesInPlace(page));

        // A new catalogue while a case far down has the focus: the rows are bound afresh, their
        // cases given the new titles rather than made again.
        const QPointer<CabinetCase> farCase = list->caseAt(true, 27);
        QVERIFY(farCase);
        QList<MediaItem> fresh;
        for (int n = 100; n < 170; ++n)
            fresh << cabinetTitle(n);
        rig.put(MediaKind::movie, fresh);
        QCOMPARE(page->items().size(), 70);
        QVERIFY(list->rowsMade() <= made + 2);
        CabinetPageRig::settle();
        QVERIFY(farCase);
        QVERIFY(farCase->objectName() == QStringLiteral("cabinet-case-") + farCase->item().key());
        QVERIFY(farCase->item().key().startsWith(QStringLiteral("movie:1")));
        QCOMPARE(farCase->accessibleName(), farCase->title());
        QVERIFY(nodesInPlace(page));
        page->focusCase(false, 4);
        CabinetPageRig::settle();
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-case-") + page->items().at(page->sides().itemAt(false, 4)).key());
        QVERIFY(nodesInPlace(page));

        // Back to the top: the rows passed take the first titles again.
        list->jumpTo(0);
        CabinetPageRig::settle();
        QVERIFY(page->caseNodeCount() <= 6 * list->rowsBuilt());
        QVERIFY(nodesInPlace(page));
    }

    // The stage layout in right-to-left text: the centre unit on the left, the physical Right from
    // its first control to the stage; the stage's own up and down actions.
    void stageRightToLeft()
    {
        CabinetPageRig rig;
        rig.set(QStringLiteral("modern"), QStringLiteral("flip"));
        rig.addSource();
        rig.put(MediaKind::movie, cabinetTitles(5));
        CabinetScreen *page = rig.open();
        page->setLayoutDirection(Qt::RightToLeft);
        page->refresh();
        CabinetPageRig::settle();
        QCOMPARE(page->shown(), CabinetScreen::Shown::stage);
        QVERIFY(page->centre()->glass());
        QVERIFY(page->centre()->x() < page->stage()->x());
        QTRY_COMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-stage"));
        CabinetPageRig::key(Qt::Key_Down); // the panel's first action
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-holo-play"));
        CabinetPageRig::key(Qt::Key_Left); // swapped to Right: along the row, Play and My List
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-holo-list"));
        CabinetPageRig::key(Qt::Key_Left); // at the end of the row, nothing moves
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-holo-list"));
        CabinetPageRig::key(Qt::Key_Down);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-soundbar"));
        CabinetPageRig::key(Qt::Key_Right);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-stage"));
        CabinetPageRig::key(Qt::Key_Up);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-category"));
        // The stage follows the selection: a step moves the index and selects the title.
        page->stageNode().focus();
        CabinetPageRig::key(Qt::Key_Left); // forward in right-to-left text
        QCOMPARE(page->index(), 1);
        QCOMPARE(page->selected()->id(), QStringLiteral("2"));
    }

    // Repeats show once on the main page and all with a category; the category picker's outcomes.
    void duplicatesAndTheCategoryPicker()
    {
        CabinetPageRig rig;
        rig.set(QStringLiteral("modern"));
        rig.addSource();
        const QString icon = QStringLiteral("http://127.0.0.1:9/a.png");
        QList<MediaItem> items{cabinetTitle(1, MediaKind::movie, icon), cabinetTitle(2), cabinetTitle(3, MediaKind::movie, std::nullopt, QStringLiteral("c2"))};
        items << MediaItem({.id = QStringLiteral("9"), .kind = MediaKind::movie, .name = QStringLiteral("TITLE 1"), .categoryId = QStringLiteral("c1"), .icon = icon});
        rig.put(MediaKind::movie, items,
                {Category{QStringLiteral("c1"), QStringLiteral("First"), MediaKind::movie},
                 Category{QStringLiteral("c2"), QStringLiteral("Second"), MediaKind::movie}});
        CabinetScreen *page = rig.open();
        QCOMPARE(page->items().size(), 3);
        QCOMPARE(page->shelfName(), QStringLiteral("All"));
        // A state notice with the catalogue unchanged walks nothing again.
        rig.state->notifyListeners();
        CabinetPageRig::settle();
        QCOMPARE(page->once().walks(), 1);

        rig.optionAnswer = QStringLiteral("c1");
        page->focusCase(true, 1);
        CabinetPageRig::settle();
        awaitTask(page->pickShelf());
        QCOMPARE(rig.currents.last(), QString());
        QCOMPARE(rig.offered.last().size(), 3);
        QCOMPARE(rig.offered.last()[0].label, QStringLiteral("All"));
        QCOMPARE(rig.offered.last()[2].key, QStringLiteral("c2"));
        QCOMPARE(page->shelf(), std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(page->items().size(), 3); // both of the same name and icon
        QCOMPARE(page->caseAt(), 0);
        QCOMPARE(page->shelfName(), QStringLiteral("First"));
        QCOMPARE(page->bar()->pill(QStringLiteral("cabinet-category"))->value(), std::optional<QString>(QStringLiteral("First")));

        rig.optionAnswer.reset();
        awaitTask(page->pickShelf());
        QCOMPARE(rig.currents.last(), QStringLiteral("c1"));
        QCOMPARE(page->shelf(), std::optional<QString>(QStringLiteral("c1")));
        rig.optionAnswer = QString();
        awaitTask(page->pickShelf());
        QVERIFY(!page->shelf());
    }

    // The view picker: a cabinet style resets the stage position and focuses the stage; another
    // answer changes nothing here.
    void viewPickerOutcomes()
    {
        CabinetPageRig rig;
        rig.set(QStringLiteral("modern"), QStringLiteral("flip"));
        rig.addSource();
        rig.put(MediaKind::movie, cabinetTitles(5));
        CabinetScreen *page = rig.open();
        page->setIndex(3);
        page->viewNode().focus();
        rig.viewAnswer = QStringLiteral("view:grid");
        awaitTask(page->pickView());
        CabinetPageRig::settle();
        QCOMPARE(page->index(), 3);
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-view"));
        rig.viewAnswer = QStringLiteral("style:flip");
        awaitTask(page->pickView());
        QCOMPARE(page->index(), 0);
        CabinetPageRig::settle();
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-stage"));
        QCOMPARE(rig.viewsAsked, 2);

        // The stage position stays inside a shorter list; an empty list gives 0.
        page->setIndex(4);
        rig.put(MediaKind::movie, cabinetTitles(2));
        QCOMPARE(page->index(), 1);
        QTRY_COMPARE(page->selected()->id(), QStringLiteral("2"));
        rig.put(MediaKind::movie, {});
        QCOMPARE(page->index(), 0);
    }

    void carryOnEmpty()
    {
        CabinetPageRig rig;
        rig.set(QStringLiteral("modern"));
        rig.addSource();
        rig.put(MediaKind::movie, cabinetTitles(3));
        CabinetScreen *page = rig.open();
        page->openDrawer(QStringLiteral("carry"));
        CabinetPageRig::settle();
        QCOMPARE(rig.nav->depth(), 1);
        SnackBar *bar = SnackBar::current(page);
        QVERIFY(bar);
        QCOMPARE(bar->text(), QStringLiteral("Continue watching: Nothing in progress yet"));
        QCOMPARE(bar->property("elementKey").toString(), QStringLiteral("carry-on-empty"));
    }

    // A drawer page: its own titles, a title in the bar, no My List or View pill, no drawers and
    // no add-source offer; it follows the library and its Back closes it.
    void drawerPage()
    {
        CabinetPageRig rig;
        rig.set(QStringLiteral("modern"));
        rig.put(MediaKind::movie, cabinetTitles(6));
        CabinetScreen *page = rig.open();
        QVERIFY(page->centre()->offer()); // nothing added yet
        rig.state->library().toggleMyList(QStringLiteral("movie:2"));
        rig.clock.advance(std::chrono::milliseconds(1000));
        rig.state->library().toggleMyList(QStringLiteral("movie:5"));
        CabinetPageRig::settle();
        page->openDrawer(QStringLiteral("list"));
        CabinetPageRig::settle();
        QCOMPARE(rig.nav->depth(), 2);
        auto *drawer = qobject_cast<CabinetScreen *>(rig.nav->top());
        QVERIFY(drawer && drawer->myList() && drawer->inDrawer());
        QCOMPARE(drawer->objectName(), QStringLiteral("cabinet-movie-list"));
        QCOMPARE(drawer->items().size(), 2);
        QCOMPARE(drawer->shown(), CabinetScreen::Shown::shelves);
        // The page stack focuses the page; its first case takes the focus from it.
        QTRY_COMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-case-") + drawer->items().first().key());
        QVERIFY(!drawer->bar()->pill(QStringLiteral("cabinet-my-list")));
        QVERIFY(!drawer->bar()->pill(QStringLiteral("cabinet-view")));
        QVERIFY(drawer->bar()->pill(QStringLiteral("cabinet-category")));
        QCOMPARE(drawer->bar()->findChild<QLabel *>(QStringLiteral("cabinet-title"))->text(), QStringLiteral("My List"));
        QVERIFY(!drawer->centre()->offer());
        QVERIFY(!drawer->centre()->drawers());
        rig.state->library().toggleMyList(QStringLiteral("movie:1"));
        CabinetPageRig::settle();
        QCOMPARE(drawer->items().size(), 3);
        drawer->bar()->pill(QStringLiteral("cabinet-back"))->activate();
        CabinetPageRig::settle();
        QCOMPARE(rig.nav->depth(), 1);
        QCOMPARE(page->drawerCounts()[1], 3);
    }

    // Walnut: the shelves with the note until titles arrive, then the reference wall; an empty
    // drawer page shows the wall with "Nothing here yet".
    void walnutLayouts()
    {
        CabinetPageRig rig;
        rig.addSource();
        rig.put(MediaKind::movie, {});
        CabinetScreen *page = rig.open();
        QCOMPARE(page->shown(), CabinetScreen::Shown::shelves);
        QCOMPARE(page->shelfList()->findChild<QLabel *>(QStringLiteral("cabinet-empty-note"))->text(),
                 QStringLiteral("Nothing here yet"));
        QCOMPARE(page->perRow(), 2);
        rig.put(MediaKind::movie, cabinetTitles(4));
        QCOMPARE(page->shown(), CabinetScreen::Shown::reference);
        QVERIFY(page->referenceWall());
        page->openDrawer(QStringLiteral("new"));
        CabinetPageRig::settle();
        auto *fresh = qobject_cast<CabinetScreen *>(rig.nav->top());
        QCOMPARE(fresh->items().size(), 4);
        QCOMPARE(fresh->items().first().id(), QStringLiteral("4")); // newest added first
        rig.nav->pop();
        page->openDrawer(QStringLiteral("list"));
        CabinetPageRig::settle();
        auto *saved = qobject_cast<CabinetScreen *>(rig.nav->top());
        QCOMPARE(saved->shown(), CabinetScreen::Shown::reference);
        QCOMPARE(saved->referenceWall()->inputs().emptyText, std::optional<QString>(QStringLiteral("Nothing here yet")));
    }

    void addSourceTakesTheFocus()
    {
        CabinetPageRig rig;
        rig.set(QStringLiteral("carbon"));
        CabinetScreen *page = rig.open();
        QVERIFY(page->centre()->offer());
        QTRY_VERIFY(page->centre()->offer()->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(page->note(), QStringLiteral("Nothing here yet")); // the empty source counts as loaded
    }

    void soundPanel_entries()
    {
        CabinetPageRig rig;
        rig.set(QStringLiteral("modern"));
        rig.addSource();
        rig.put(MediaKind::movie, cabinetTitles(2));
        CabinetScreen *page = rig.open();
        QVERIFY(page->soundbarNode().focus());
        CabinetPageRig::key(Qt::Key_Return);
        QTRY_VERIFY(soundPanel());
        QCOMPARE(CabinetPageRig::focused(), QStringLiteral("cabinet-sound-clear"));
        QPushButton *clear = soundEntry("cabinet-sound-clear");
        QPushButton *mono = soundEntry("cabinet-sound-mono");
        QPushButton *balance = soundEntry("cabinet-sound-balance");
        QCOMPARE(clear->property("on").toBool(), false);
        QCOMPARE(mono->property("on").toBool(), false);
        QCOMPARE(balance->property("second").toString(), QStringLiteral("Even"));

        const QStringList names{QStringLiteral("A little right"), QStringLiteral("More right"), QStringLiteral("Mostly right"),
                                QStringLiteral("Mostly left"), QStringLiteral("More left"), QStringLiteral("A little left")};
        for (const QString &name : names) {
            balance->click();
            QTRY_COMPARE(balance->property("second").toString(), name);
        }
        QCOMPARE(rig.state->settings().playback().audioBalance(), -0.25);

        clear->click();
        QTRY_VERIFY(clear->property("on").toBool());
        QVERIFY(rig.state->settings().playback().clearSpeech());

        mono->click();
        QTRY_VERIFY(!balance->isEnabled());
        QCOMPARE(balance->property("second").toString(), QStringLiteral("Not used while Mono sound is on"));
        balance->click();
        CabinetPageRig::settle();
        QCOMPARE(rig.state->settings().playback().audioBalance(), -0.25);
        mono->click();
        QTRY_VERIFY(balance->isEnabled());
        QCOMPARE(balance->property("second").toString(), QStringLiteral("A little left"));

        // A stored 1 is no step: "Even", and the next press stores the first step.
        awaitTask(rig.state->settings().playback().setAudioBalance(1));
        soundEntry("cabinet-sound-close")->click();
        CabinetPageRig::settle();
        QVERIFY(!soundPanel());
        QVERIFY(page->soundbarNode().focus());
        CabinetPageRig::key(Qt::Key_Return);
        QTRY_VERIFY(soundPanel());
        balance = soundEntry("cabinet-sound-balance");
        QCOMPARE(balance->property("second").toString(), QStringLiteral("Even"));
        balance->click();
        QTRY_COMPARE(rig.state->settings().playback().audioBalance(), -0.75);
        QTRY_COMPARE(balance->property("second").toString(), QStringLiteral("Mostly left"));
        CabinetPageRig::key(Qt::Key_Escape);
        QTRY_VERIFY(!soundPanel());
    }

    // "Check your sound" closes the panel and opens the sound check; its Back comes back here.
    void soundPanel_check()
    {
        CabinetPageRig rig;
        rig.set(QStringLiteral("modern"));
        rig.addSource();
        rig.put(MediaKind::movie, cabinetTitles(2));
        CabinetScreen *page = rig.open();
        detach(showCabinetSound(page), QStringLiteral("test"));
        QTRY_VERIFY(soundPanel());
        soundEntry("cabinet-sound-check")->click();
        CabinetPageRig::settle();
        QTRY_VERIFY(!soundPanel());
        QTRY_VERIFY(qobject_cast<SoundCheckScreen *>(rig.nav->top()));
        QVERIFY(!rig.nav->hasOverlay());
        rig.nav->pop();
        CabinetPageRig::settle();
        QCOMPARE(rig.nav->top(), page);
    }

    // Pictures of the page at both sizes: the shelves in each skin (walnut while empty), the glass
    // unit, a drawer page and the sound panel, a few pixels checked.
    // A move repaints only what it changes (the two cases, the telly's texts and face, not the
    // furniture under them), and a scroll lets the pictures of the rows out of view go: what the
    // window shows after moves, after the telly's poster comes in and after a scroll down and back,
    // is what a fresh drawing of the page gives, at 1080p and at 4K.
    void movesShowWhatAFreshDrawingDoes_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::newRow("1080") << QSize(1920, 1080) << 1.0;
        QTest::newRow("2160") << QSize(3840, 2160) << 2.0;
    }
    void movesShowWhatAFreshDrawingDoes()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        CabinetArtCache art;
        ScriptedHttpServer covers;
        const QList<MediaItem> titles = titlesWithCovers(covers, 60, 5);
        CabinetPageRig rig(size, scale);
        rig.set(QStringLiteral("modern"));
        rig.addSource();
        rig.put(MediaKind::movie, titles);
        CabinetScreen *page = rig.open();
        QCOMPARE(page->shown(), CabinetScreen::Shown::shelves);
        QTRY_VERIFY_WITH_TIMEOUT(page->shelfList()->caseAt(true, 0)->cover()->hasPicture(), 5000);
        QWidget *window = rig.scope.get();
        const auto differing = [&](const QString &when) {
            // Every picture asked for is in and drawn.
            CabinetPageRig::waitFor([&] {
                for (const NetImage *image : page->findChildren<NetImage *>()) {
                    if (!image->url().isEmpty() && !image->hasPicture())
                        return false;
                }
                return true;
            });
            CabinetPageRig::settle();
            return Screenshots::unlikeAFreshDrawing(window, QStringLiteral("cabinet-moves-%1-%2").arg(when).arg(size.width()));
        };
        page->focusCase(true, 0);
        QTRY_VERIFY(page->node(true, 0).hasFocus());
        QCOMPARE(differing(QStringLiteral("first")), 0);
        // Along the row, into the right bay and back, down a row: each a new title on the telly.
        for (const int key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Down, Qt::Key_Left}) {
            const QString before = page->selected() ? page->selected()->key() : QString();
            CabinetPageRig::key(key);
            QVERIFY(page->selected() && page->selected()->key() != before);
            QCOMPARE(differing(QStringLiteral("move")), 0);
        }
        // Down the shelves until they scroll, then back to the top: rows come into view again.
        for (int n = 0; n < 5; ++n)
            CabinetPageRig::key(Qt::Key_Down);
        QVERIFY(page->shelfList()->offset() > 0);
        QCOMPARE(differing(QStringLiteral("scrolled")), 0);
        for (int n = 0; n < 12 && page->shelfList()->offset() > 0; ++n)
            CabinetPageRig::key(Qt::Key_Up);
        QCOMPARE(page->shelfList()->offset(), 0.0);
        QCOMPARE(differing(QStringLiteral("back")), 0);
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280") << QSize(1280, 720);
        QTest::newRow("1920") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, size);
        CabinetArtCache art;
        ScriptedHttpServer covers;
        const QList<MediaItem> titles = titlesWithCovers(covers, 14, 3);
        const auto shoot = [&](QWidget *window, const QString &name) -> QImage {
            CabinetPageRig::settle();
            QTest::qWait(50);
            CabinetPageRig::settle();
            const QImage shot = window->grab().toImage();
            const bool saved = shot.save(Screenshots::dir() + QStringLiteral("/cabinet-%1-%2.png").arg(name).arg(size.width()));
            if (!saved)
                qWarning("picture %s not written", qPrintable(name));
            return shot;
        };
        for (const char *skinId : {"walnut", "modern", "cyber", "carbon", "space"}) {
            CabinetPageRig rig(size);
            rig.set(QString::fromLatin1(skinId));
            rig.addSource();
            const bool walnut = QLatin1String(skinId) == QLatin1String("walnut");
            rig.put(MediaKind::movie, walnut ? QList<MediaItem>() : titles);
            CabinetScreen *page = rig.open();
            QCOMPARE(page->shown(), CabinetScreen::Shown::shelves);
            if (!walnut)
                QTRY_VERIFY_WITH_TIMEOUT(page->shelfList()->caseAt(true, 0)->cover()->hasPicture(), 5000);
            const QImage shot = shoot(rig.scope.get(), QStringLiteral("shelves-") + QLatin1String(skinId));
            const CabinetSkin &skin = CabinetSkin::byId(QString::fromLatin1(skinId));
            // The frame's border at the left edge, half way down, is the trim colour.
            const QPoint edge(1, page->bar()->height() + page->shelfList()->height() / 2);
            QVERIFY2(Screenshots::near(shot.pixelColor(edge), cabinetColour(skin.trim), 48),
                     qPrintable(shot.pixelColor(edge).name()));
        }
        {
            CabinetPageRig rig(size);
            rig.set(QStringLiteral("carbon"), QStringLiteral("flip"));
            rig.addSource();
            rig.put(MediaKind::movie, titles);
            CabinetScreen *page = rig.open();
            QCOMPARE(page->shown(), CabinetScreen::Shown::stage);
            const QImage shot = shoot(rig.scope.get(), QStringLiteral("glass"));
            QVERIFY(page->centre()->glass());
            // The glass unit's slats: dark, with the glass colour faint in them.
            const QPoint inUnit = page->centre()->mapTo(rig.scope.get(), QPoint(6, page->centre()->height() / 2));
            QVERIFY(shot.pixelColor(inUnit).lightness() < 120);
            const QPoint stageMiddle = page->stage()->mapTo(rig.scope.get(), page->stage()->rect().center());
            Q_UNUSED(stageMiddle);
        }
        {
            CabinetPageRig rig(size);
            rig.set(QStringLiteral("space"));
            rig.addSource();
            rig.put(MediaKind::movie, titles);
            for (int n : {2, 4, 7})
                rig.state->library().toggleMyList(QStringLiteral("movie:%1").arg(n));
            CabinetScreen *page = rig.open();
            page->openDrawer(QStringLiteral("list"));
            auto *drawer = qobject_cast<CabinetScreen *>(rig.nav->top());
            QVERIFY(drawer);
            const QImage shot = shoot(rig.scope.get(), QStringLiteral("drawer-page"));
            QCOMPARE(drawer->items().size(), 3);
            QLabel *label = drawer->bar()->findChild<QLabel *>(QStringLiteral("cabinet-title"));
            const QPoint title = label->mapTo(rig.scope.get(), label->rect().center());
            QVERIFY(qAbs(title.x() - size.width() / 2) < size.width() / 4);
            Q_UNUSED(shot);
        }
        {
            CabinetPageRig rig(size);
            rig.set(QStringLiteral("modern"));
            rig.addSource();
            rig.put(MediaKind::movie, titles);
            CabinetScreen *page = rig.open();
            QVERIFY(page->soundbarNode().focus());
            CabinetPageRig::key(Qt::Key_Return);
            QTRY_VERIFY(soundPanel());
            const QImage shot = shoot(rig.scope.get(), QStringLiteral("sound-panel"));
            QWidget *panel = soundPanel()->findChild<QWidget *>(QStringLiteral("cabinet-sound-title"))->parentWidget();
            const QPoint inside = panel->mapTo(rig.scope.get(), QPoint(panel->width() - 6, panel->height() / 2));
            QVERIFY2(Screenshots::near(shot.pixelColor(inside), N3::surface(), 24), qPrintable(shot.pixelColor(inside).name()));
            soundEntry("cabinet-sound-close")->click();
            CabinetPageRig::settle();
        }
    }
};

LURO_TEST(TestCabinetScreen)
#include "tst_cabinet_screen.moc"
