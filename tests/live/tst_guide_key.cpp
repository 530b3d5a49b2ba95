/*
 * Checks the key that opens the TV guide: which key events count, what happens to the page stack,
 * and when the guide is refused. A press taken by TvGuideKey closes the pages above the first one
 * and posts a "guide" request to liveRequest(). That object is shared by the whole process and
 * holds the request until a page takes it, so it is cleared after each test.
 */
#include "live_rig.h"

#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/tv_guide_key.h"
#include "ui/screens/shell/live_request.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class GuideKey : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A request left waiting would make the next test's first press post nothing, since a waiting
    // guide request is not posted twice.
    void cleanup() { liveRequest().clear(); }

    void whichKeys()
    {
        QWidget page;
        auto *line = new QLineEdit(&page);
        auto *readOnly = new QLineEdit(&page);
        readOnly->setReadOnly(true);
        auto *field = new TvTextField(&page);
        auto *button = new QPushButton(&page);
        const QKeyEvent g(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
        const QKeyEvent shiftG(QEvent::KeyPress, Qt::Key_G, Qt::ShiftModifier, QStringLiteral("G"));
        const QKeyEvent ctrlG(QEvent::KeyPress, Qt::Key_G, Qt::ControlModifier);
        // The last argument marks the event as an auto-repeat, so holding the key down doesn't
        // count as more presses.
        const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"), true);
        const QKeyEvent up(QEvent::KeyRelease, Qt::Key_G, Qt::NoModifier, QStringLiteral("g"));
        const QKeyEvent guide(QEvent::KeyPress, Qt::Key_Guide, Qt::NoModifier);
        QVERIFY(isTvGuideKey(&g, button));
        QVERIFY(isTvGuideKey(&shiftG, nullptr));
        // A read-only field can't take the letter, so G still opens the guide from it.
        QVERIFY(isTvGuideKey(&g, readOnly));
        QVERIFY(!isTvGuideKey(&g, line));
        // The check is given the inner editor, since that is where the typing happens, not in the
        // TvTextField around it.
        QVERIFY(!isTvGuideKey(&g, field->editor()));
        QVERIFY(!isTvGuideKey(&ctrlG, button));
        QVERIFY(!isTvGuideKey(&repeat, button));
        QVERIFY(!isTvGuideKey(&up, button));
        // The Guide key types no letter, so it works even inside a text field.
        QVERIFY(isTvGuideKey(&guide, line));
    }

    // G in a text field types a letter; on a tile it closes the pages above the shell and asks
    // for the guide, once however often it is pressed before the page takes it.
    void keyInsideAndOutsideTextFields()
    {
        LiveRig rig;
        rig.activate(sampleGroups(), sampleChannels());
        auto *body = new QWidget;
        auto *column = new QVBoxLayout(body);
        auto *search = new QLineEdit;
        auto *tile = new FocusTile;
        column->addWidget(search);
        column->addWidget(tile);
        auto *wrapped = new TvGuideKey(body, rig.root);
        auto *rootColumn = new QVBoxLayout(rig.root);
        rootColumn->addWidget(wrapped);
        rig.show();
        auto *above = new QWidget;
        // The task of a push ends when its page is closed, so it is started here and checked at
        // the end.
        auto pushed = startTask(rig.nav->push(above));
        QCOMPARE(rig.nav->depth(), 2);

        QSignalSpy posted(&liveRequest(), &LiveRequestNotifier::changed);
        search->setFocus();
        QTest::keyClick(search, Qt::Key_G);
        QCOMPARE(search->text(), QStringLiteral("g"));
        QCOMPARE(posted.count(), 0);

        tile->setFocus();
        // The event is sent straight to the tile, so it arrives although another page lies on top.
        QTest::keyClick(tile, Qt::Key_G);
        QCOMPARE(posted.count(), 1);
        QCOMPARE(liveRequest().value()->view, QStringLiteral("guide"));
        QCOMPARE(rig.nav->depth(), 1);
        QTest::keyClick(tile, Qt::Key_G);
        // The first request has not been taken yet, so the second press changes nothing.
        QCOMPARE(posted.count(), 1);
        QTRY_VERIFY(pushed->finished);
    }

    void refusedWithoutAReadyLiveSource()
    {
        {
            LiveRig rig; // no source: still signed out
            QVERIFY(!openTvGuide(rig.root));
        }
        {
            LiveRig rig;
            rig.activate(sampleGroups(), sampleChannels());
            // The source is ready here; Kids mode alone is the reason for refusing, and no request
            // may be left behind.
            QVERIFY(rig.ok(rig.state->settings().kids().setKidsMode(true)));
            QVERIFY(!openTvGuide(rig.root));
            QVERIFY(!liveRequest().value());
        }
        QWidget loose; // no page stack
        QVERIFY(!openTvGuide(&loose));
    }
};

LURO_TEST(GuideKey)
#include "tst_guide_key.moc"
