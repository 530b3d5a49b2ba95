#include "live_rig.h"

#include "support/media_fixtures.h"
#include "support/screenshots.h"
#include "support/test_registry.h"
#include "support/test_state.h"

#include "services/settings/settings_store.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/live/live_screen.h"
#include "ui/screens/live/live_views.h"
#include "ui/screens/root/root_screens.h"
#include "ui/screens/root/root_view.h"
#include "ui/screens/shell/live_request.h"
#include "ui/screens/sign_in/sign_in_services.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTest>
#include <QWindow>

namespace {

// The program's root view over a live rig's state: the shell opens on Live TV at start, as the
// start-up setting "live" makes it. Keys come through the window as the window system delivers
// them, and an arrow key while a page itself has focus focuses a control in it, as in the
// program.
struct PickRig
{
    LiveRig live;
    ProgramSignInServices signIn;
    FocusFromNothingFilter focusFromNothing;
    std::unique_ptr<AppScope> scope;

    explicit PickRig(QSize window) : live(QSizeF(window))
    {
        qApp->installEventFilter(&focusFromNothing);
        liveRequest().clear();
        LiveListView::setGroupOpen(false);
        live.activate(sampleGroups(), sampleChannels());
        QVERIFY(live.ok(live.state->settings().playback().setStartup(QStringLiteral("live"))));
    }
    ~PickRig()
    {
        scope.reset();
        liveRequest().clear();
        LiveListView::setGroupOpen(false);
    }

    BrowsePreferences &browse() { return live.state->settings().browse(); }

    // open() over these settings, once the page shows a channel view: the Zodovad view, else
    // the saved view, in the basic home layout or not.
    LiveScreen *openWith(bool cascade, const QString &saved, bool basicHome)
    {
        if (!live.ok(browse().setLiveCascade(cascade)) || (!saved.isEmpty() && !live.ok(browse().setLiveView(saved)))
            || (basicHome && !live.ok(browse().setDashboardLayout(QStringLiteral("basic")))))
            return nullptr;
        LiveScreen *page = open();
        for (int i = 0; i < 50 && page && !page->channelView(); ++i)
            settle();
        return page && page->channelView() ? page : nullptr;
    }

    // A new root view in place of the last one, shown and settled on the Live TV page.
    LiveScreen *open()
    {
        scope.reset();
        liveRequest().clear();
        scope = std::make_unique<AppScope>(*live.state);
        auto *root = new RootView(programRootScreens(live.services, signIn), scope.get());
        scope->layout()->addWidget(root);
        scope->resize(live.scope->size());
        KitTest::activate(scope.get());
        settle();
        LiveScreen *page = nullptr;
        for (int i = 0; i < 50 && !(page = scope->findChild<LiveScreen *>()); ++i)
            settle();
        return page;
    }

    void settle()
    {
        live.settle();
        QTest::qWait(20);
    }

    void press(Qt::Key key)
    {
        QTest::keyClick(scope->windowHandle(), key);
        settle();
    }

    QWidget *picker() const { return scope->findChild<QWidget *>(QStringLiteral("choice-dialog")); }
};

bool focusWithin(const QString &name)
{
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (w->objectName() == name)
            return true;
    }
    return false;
}

QByteArray focusPath()
{
    QStringList chain;
    for (QWidget *w = QApplication::focusWidget(); w; w = w->parentWidget())
        chain << (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName());
    return chain.join(QStringLiteral(" < ")).toUtf8();
}

// The view holds the keys without a key pressed first: the focus settles inside it, or, in the
// looks where no tile takes the focus when the view opens on a desktop, nothing holds it and the
// first arrow key lands on the page (its basic header included).
bool viewHoldsKeys(PickRig &rig, LiveScreen *page)
{
    QTest::qWait(50);
    QWidget *view = page->channelView();
    if (QApplication::focusWidget())
        return view->isAncestorOf(QApplication::focusWidget());
    rig.press(Qt::Key_Down);
    QWidget *focus = QApplication::focusWidget();
    return focus && focus != view && page->isAncestorOf(focus);
}

// Walks the focus up to the page's header and along it to the named control.
bool reachControl(PickRig &rig, const QString &name)
{
    for (int i = 0; i < 16 && !focusWithin(name); ++i) {
        QWidget *before = QApplication::focusWidget();
        rig.press(Qt::Key_Up);
        if (QApplication::focusWidget() == before && !focusWithin(name))
            rig.press(Qt::Key_Right);
    }
    return focusWithin(name);
}

// Opens the picker from the view's View button with OK.
bool openPicker(PickRig &rig, const QString &viewButton)
{
    if (!reachControl(rig, viewButton))
        return false;
    rig.press(Qt::Key_Return);
    for (int i = 0; i < 20 && !rig.picker(); ++i)
        rig.settle();
    return rig.picker() != nullptr;
}

// Moves the picker's focus onto the choice with the arrow keys, down first.
bool focusChoice(PickRig &rig, const QString &id)
{
    const QString name = QStringLiteral("choice-") + id;
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up}) {
        for (int i = 0; i < 8 && !focusWithin(name); ++i)
            rig.press(key);
    }
    return focusWithin(name);
}

} // namespace

class LiveViewPick : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The cascade's preview engines are released on a worker; they end before the process.
    void cleanupTestCase() { MediaFixtures::finishReleases(); }

    // Each choice made with arrows and OK alone, from the View button of the view shown, switches
    // the page to that layout and is stored; a new page shows the stored view.
    void keysPickEveryView_data()
    {
        QTest::addColumn<bool>("cascade");   // shown first: the Zodovad view
        QTest::addColumn<QString>("saved");  // else this saved view
        QTest::addColumn<bool>("basicHome"); // the basic home layout
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("key");    // the channel view made
        QTest::addColumn<QString>("liveView");
        QTest::newRow("Zodovad") << false << "big" << false << "cascade" << "cascade1" << "big";
        QTest::newRow("Big buttons") << true << "" << false << "big" << "s1-big-false" << "big";
        QTest::newRow("Now and Next") << false << "cards" << false << "list" << "s1-list-false" << "list";
        QTest::newRow("On now") << false << "guide" << false << "cards" << "s1-cards-false" << "cards";
        QTest::newRow("Showcase") << true << "" << false << "showcase" << "s1-showcase-false"
                                  << "showcase";
        QTest::newRow("Columns") << false << "list" << true << "columns" << "l1-columns-true"
                                 << "columns";
        QTest::newRow("TV Guide") << true << "" << false << "guide" << "g1-false" << "guide";
    }
    void keysPickEveryView()
    {
        QFETCH(bool, cascade);
        QFETCH(QString, saved);
        QFETCH(bool, basicHome);
        QFETCH(QString, choice);
        QFETCH(QString, key);
        QFETCH(QString, liveView);
        PickRig rig(QSize(1280, 720));
        LiveScreen *page = rig.openWith(cascade, saved, basicHome);
        QVERIFY(page);
        const QString first = page->viewKey();

        QVERIFY2(openPicker(rig, QStringLiteral("view-button")), focusPath());
        QVERIFY2(focusChoice(rig, choice), focusPath());
        rig.press(Qt::Key_Return);
        QTRY_COMPARE(page->viewKey(), key);
        QVERIFY(page->viewKey() != first);
        QVERIFY(!rig.picker());
        // The new view holds the keys, without a key first.
        QVERIFY2(viewHoldsKeys(rig, page), focusPath());
        QCOMPARE(rig.browse().liveCascade(), choice == QLatin1String("cascade"));
        QCOMPARE(rig.browse().liveView(), liveView);

        // Stored: a state over the same file reads the choice, and a new page shows it.
        auto reread = makeTestState(rig.live.preferences.filePath(QStringLiteral("preferences.json")), rig.live.secure,
                                    rig.live.clock, rig.live.timers);
        QCOMPARE(reread->settings().browse().liveCascade(), choice == QLatin1String("cascade"));
        QCOMPARE(reread->settings().browse().liveView(), liveView);
        reread.reset();
        page = rig.open();
        QVERIFY(page);
        QTRY_COMPARE(page->viewKey(), key);
    }

    // With Live TV at start, the view shown holds the keys before any key, in every layout.
    void startTakesFocus_data()
    {
        QTest::addColumn<bool>("cascade");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<bool>("basicHome");
        QTest::newRow("Zodovad") << true << "" << false;
        QTest::newRow("Big buttons") << false << "big" << false;
        QTest::newRow("Now and Next") << false << "list" << false;
        QTest::newRow("Showcase") << false << "showcase" << false;
        QTest::newRow("TV Guide") << false << "guide" << false;
        QTest::newRow("Columns") << false << "columns" << true;
        QTest::newRow("basic Big buttons") << false << "big" << true;
    }
    void startTakesFocus()
    {
        QFETCH(bool, cascade);
        QFETCH(QString, saved);
        QFETCH(bool, basicHome);
        PickRig rig(QSize(1280, 720));
        LiveScreen *page = rig.openWith(cascade, saved, basicHome);
        QVERIFY(page);
        QVERIFY2(viewHoldsKeys(rig, page), focusPath());
    }

    // The picker offers Columns only in the basic home layout on a screen at least 700 wide; the
    // choice in force is marked and focused, and a saved view not offered marks Now and Next.
    // Back closes it and changes nothing.
    void offersAndMarks_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("basicHome");
        QTest::addColumn<bool>("cascade");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("marked");
        const QStringList withColumns{"cascade", "big", "list", "cards", "showcase", "columns", "guide"};
        const QStringList withoutColumns{"cascade", "big", "list", "cards", "showcase", "guide"};
        QTest::newRow("Zodovad") << 1280 << false << true << "" << withoutColumns << "cascade";
        QTest::newRow("saved look") << 1280 << false << false << "showcase" << withoutColumns << "showcase";
        QTest::newRow("columns outside basic") << 1280 << false << false << "columns" << withoutColumns << "list";
        QTest::newRow("columns in basic") << 700 << true << false << "columns" << withColumns << "columns";
        QTest::newRow("basic too narrow") << 699 << true << false << "columns" << withoutColumns << "list";
    }
    void offersAndMarks()
    {
        QFETCH(int, width);
        QFETCH(bool, basicHome);
        QFETCH(bool, cascade);
        QFETCH(QString, saved);
        QFETCH(QStringList, offered);
        QFETCH(QString, marked);
        PickRig rig(QSize(width, 720));
        LiveScreen *page = rig.openWith(cascade, saved, basicHome);
        QVERIFY(page);
        const QString shown = page->viewKey();
        page->pickView();
        QTRY_VERIFY(rig.picker());
        rig.settle();
        QStringList ids;
        const QList<QPushButton *> buttons = rig.picker()->findChildren<QPushButton *>();
        for (QPushButton *b : buttons)
            ids << b->objectName().mid(int(qstrlen("choice-")));
        QCOMPARE(ids, offered);
        QVERIFY2(focusWithin(QStringLiteral("choice-") + marked), focusPath());
        QCOMPARE(rig.picker()->findChild<QLabel *>(QStringLiteral("choice-title"))->text(), QStringLiteral("Choose view"));

        rig.press(Qt::Key_Down);
        rig.press(Qt::Key_Escape);
        QTRY_VERIFY(!rig.picker());
        QCOMPARE(page->viewKey(), shown);
        QCOMPARE(rig.browse().liveCascade(), cascade);
    }

    // The picker over the Live TV page at two window sizes, for a look at the pictures.
    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        PickRig rig(window);
        // The basic home layout offers all seven views.
        QVERIFY(rig.openWith(true, QString(), true));
        QVERIFY2(openPicker(rig, QStringLiteral("view-button")), focusPath());
        QTest::qWait(300); // focus animations
        rig.settle();
        const QImage shot = rig.scope->grab().toImage();
        shot.save(Screenshots::dir() + QStringLiteral("/choice-dialog-") + QString::fromLatin1(QTest::currentDataTag())
                  + QStringLiteral(".png"));
        QCOMPARE(shot.size(), window);
        // Every choice lies whole inside the window, on the panel.
        const QList<QPushButton *> buttons = rig.picker()->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 7);
        for (QPushButton *b : buttons) {
            const QRect box(b->mapTo(rig.scope.get(), QPoint(0, 0)), b->size());
            QVERIFY2(QRect(QPoint(0, 0), window).contains(box), qPrintable(b->objectName()));
            QVERIFY(b->isVisible());
        }
        // The marked choice is tinted with the accent colour, the others are not.
        QPushButton *marked = rig.picker()->findChild<QPushButton *>(QStringLiteral("choice-cascade"));
        QPushButton *other = rig.picker()->findChild<QPushButton *>(QStringLiteral("choice-guide"));
        QVERIFY(marked->property("selected").toBool() && !other->property("selected").toBool());
        const QPoint inMarked = marked->mapTo(rig.scope.get(), QPoint(marked->width() - 12, marked->height() / 2));
        const QPoint inOther = other->mapTo(rig.scope.get(), QPoint(other->width() - 12, other->height() / 2));
        QVERIFY2(shot.pixelColor(inMarked).green() > shot.pixelColor(inOther).green() + 10,
                 qPrintable(shot.pixelColor(inMarked).name() + QLatin1Char(' ') + shot.pixelColor(inOther).name()));
        rig.press(Qt::Key_Escape);
        QTRY_VERIFY(!rig.picker());
    }
};

LURO_TEST(LiveViewPick)
#include "tst_view_pick.moc"
