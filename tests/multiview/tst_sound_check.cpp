/*
 * Drives the sound check page with real key presses and compares three places that must agree: the
 * words on the page, the stored audio delay and the property read back from the engine. Each test
 * builds a rig, shows it, opens the page through openCheck() and then polls, since the player and
 * its picture arrive some time after the page does. The closing paths are checked by the page
 * pointer turning null and the engine count falling to zero.
 */
#include "multiview_rig.h"

#include "support/media_fixtures.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "ui/kit/theme/n3.h"
#include "ui/screens/multiview/sound_check_screen.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Opens the page with a null audio output and counted engines. The returned pointer is for use
// while the page is open; held turns null once the page is deleted, which is how the tests see
// that closing worked. An empty clip is what the tests pass when they want the page to play
// normally.
SoundCheckScreen *openCheck(MultiviewRig &rig, QPointer<SoundCheckScreen> &held, QString clip = {})
{
    SoundCheckParts parts;
    parts.audioOutput = QStringLiteral("null");
    parts.engineMade = rig.engines.watch();
    parts.clip = std::move(clip);
    auto *page = new SoundCheckScreen(rig.state(), std::move(parts));
    held = page;
    detach(rig.nav()->push(page), QStringLiteral("test page"));
    rig.settle();
    return page;
}

QString words(SoundCheckScreen *page)
{
    return page->findChild<QLabel *>("sound-check-words")->text();
}

PageButton *button(SoundCheckScreen *page, const char *name)
{
    return page->findChild<PageButton *>(QString::fromLatin1(name));
}

// Reads the setting and not the page, so a match proves that a key press reached the store.
double stored(MultiviewRig &rig)
{
    return rig.state().settings().playback().audioDelay();
}

} // namespace

// Each test has its own rig, and those that set no delay count on starting from 0: in steps()
// three presses must give exactly three steps.
class SoundCheckTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { LURO_REQUIRE_MEDIA_FIXTURES(); }

    // At -2 only Later can be pressed, at 2 only Earlier; Earlier has the first focus otherwise.
    void limits_data()
    {
        QTest::addColumn<double>("delay");
        QTest::newRow("-2") << -2.0;
        QTest::newRow("2") << 2.0;
        QTest::newRow("0") << 0.0;
    }
    void limits()
    {
        QFETCH(double, delay);
        MultiviewRig rig;
        // Stored and awaited before the page opens, because the page is expected to start from the
        // stored value.
        QVERIFY(awaitTask(rig.state().settings().playback().setAudioDelay(delay)).ok());
        rig.show();
        QPointer<SoundCheckScreen> held;
        SoundCheckScreen *page = openCheck(rig, held);
        QVERIFY(rig.waitFor([&] { return page->player() != nullptr; }));
        QCOMPARE(page->delay(), delay);
        QCOMPARE(button(page, "sound-check-earlier")->isEnabled(), delay > -2);
        QCOMPARE(button(page, "sound-check-later")->isEnabled(), delay < 2);
        QCOMPARE(button(page, "sound-check-reset")->isVisible(), delay != 0);
        // A delay of -2 disables Earlier, so the focus must start on Later; for 0 and 2 it starts
        // on Earlier.
        QWidget *first = delay > -2 ? button(page, "sound-check-earlier") : button(page, "sound-check-later");
        QVERIFY(rig.waitFor([&] { return QApplication::focusWidget() == first; }, 2000));
    }

    // Three Laters store 0.15 and reach the engine; Reset stores 0, says "In time" and goes; from
    // 0.07 Earlier lands on 0 on the 0.05 grid. The clip loops.
    void steps()
    {
        MultiviewRig rig;
        rig.show();
        QPointer<SoundCheckScreen> held;
        SoundCheckScreen *page = openCheck(rig, held);
        QVERIFY(rig.waitFor([&] { return page->hasVideo(); }));
        QCOMPARE(readProperty(page->player(), "loop-file"), QStringLiteral("inf"));
        PageButton *later = button(page, "sound-check-later");
        later->setFocus();
        // Three steps of 0.05 from 0 make 0.15.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(later, Qt::Key_Return);
        QCOMPARE(words(page), QStringLiteral("0.15 s later"));
        QCOMPARE(stored(rig), 0.15);
        // The setting is compared at once, but the engine's property is polled, as text turned
        // into a number, with a small tolerance.
        QVERIFY(rig.waitFor([&] { return qAbs(readProperty(page->player(), "audio-delay").toDouble() - 0.15) < 1e-6; }));
        PageButton *reset = button(page, "sound-check-reset");
        QVERIFY(reset->isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), reset);
        QTest::keyClick(reset, Qt::Key_Return);
        QCOMPARE(words(page), QStringLiteral("In time"));
        QCOMPARE(stored(rig), 0.0);
        QVERIFY(!reset->isVisible());
        // Reset is hidden once the delay is 0, so it must hand the focus on or the next key would
        // have no visible target.
        QVERIFY(QApplication::focusWidget() != reset);

        QVERIFY(awaitTask(rig.state().settings().playback().setAudioDelay(0.07)).ok());
        // The first page is closed and its engine gone before the second opens, so the 0.07 seen
        // next can only come from the settings.
        rig.nav()->popToFirst();
        rig.finishReleases();
        SoundCheckScreen *again = openCheck(rig, held);
        QVERIFY(rig.waitFor([&] { return again->player() != nullptr; }));
        QCOMPARE(again->delay(), 0.07);
        QTest::keyClick(button(again, "sound-check-earlier"), Qt::Key_Return);
        // Taking 0.05 from 0.07 would leave 0.02, so this shows the snap to the grid. The
        // comparison is relative, which leaves no tolerance around 0.
        QCOMPARE(again->delay(), 0.0);
        QCOMPARE(words(again), QStringLiteral("In time"));
        QCOMPARE(stored(rig), 0.0);
        // The four-second clip starts again at its end instead of ending.
        QVERIFY(rig.waitFor([&] { return again->player()->position() > 3000ms; }, 12000));
        // A position below 2 s after one above 3 s can only mean that the clip went back.
        QVERIFY(rig.waitFor([&] { return again->player()->position() < 2000ms; }, 12000));
        QVERIFY(!again->player()->completed());
    }

    // A clip that cannot be played shows the failure text; the buttons still store the delay.
    void missingClip()
    {
        MultiviewRig rig;
        rig.show();
        QPointer<SoundCheckScreen> held;
        // The path names a file in the rig's preferences folder that this test never creates.
        SoundCheckScreen *page = openCheck(rig, held, rig.live.preferences.filePath(QStringLiteral("none.mp4")));
        QVERIFY(rig.waitFor([&] { return page->failed(); }));
        const QLabel *text = page->findChild<QLabel *>("sound-check-frame-text");
        QVERIFY(text->isVisible());
        QVERIFY(text->text().startsWith(QStringLiteral("The test picture could not be played")));
        QTest::keyClick(button(page, "sound-check-later"), Qt::Key_Return);
        QCOMPARE(stored(rig), 0.05);
        QTest::keyClick(button(page, "sound-check-earlier"), Qt::Key_Return);
        QTest::keyClick(button(page, "sound-check-earlier"), Qt::Key_Return);
        // One step later gave 0.05; two steps earlier pass through 0 and end at -0.05, so the sign
        // changes without a stop.
        QCOMPARE(stored(rig), -0.05);
    }

    // Closing at once, before the engine is ready, and Back as Done both leave no engine.
    void closing()
    {
        MultiviewRig rig;
        rig.show();
        QPointer<SoundCheckScreen> held;
        openCheck(rig, held);
        // Waits only until an engine has been made, not until it has a picture, so the page closes
        // while still opening. The result is not checked: the closing must work either way.
        rig.waitFor([&] { return rig.engines.made > 0; }, 2000);
        rig.nav()->popToFirst();
        rig.finishReleases();
        QVERIFY(held.isNull());
        QCOMPARE(rig.engines.alive(), 0);

        SoundCheckScreen *page = openCheck(rig, held);
        QVERIFY(rig.waitFor([&] { return page->hasVideo(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(rig.waitFor([&] { return held.isNull(); }, 2000));
        rig.finishReleases();
        QCOMPARE(rig.engines.alive(), 0);
    }

    void screenshots_data()
    {
        QTest::addColumn<QSizeF>("window");
        QTest::newRow("1280x720") << QSizeF(1280, 720);
        QTest::newRow("1920x1080") << QSizeF(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSizeF, window);
        MultiviewRig rig(window);
        // The negative value must show as "0.15 s earlier", with the sign turned into the word. It
        // is also above -2, so Earlier is enabled and takes the first focus.
        QVERIFY(awaitTask(rig.state().settings().playback().setAudioDelay(-0.15)).ok());
        rig.show();
        QPointer<SoundCheckScreen> held;
        SoundCheckScreen *page = openCheck(rig, held);
        QVERIFY(rig.waitFor([&] { return page->player() && page->player()->position() > 600ms; }, 10000));
        const QImage shot = rig.window()->grab().toImage();
        shot.save(Screenshots::dir() + QStringLiteral("/sound-check-%1x%2.png").arg(int(window.width())).arg(int(window.height())));
        QWidget *frame = page->findChild<QWidget *>("sound-check-frame");
        // The whole frame stands inside its column.
        QVERIFY(frame->geometry().right() < frame->parentWidget()->width());
        // The frame keeps 16:9 from its width: 800 wide must be 450 high.
        QCOMPARE(frame->height(), qRound(frame->width() * 9.0 / 16.0));
        // A point 4 below the middle of the frame's top edge, in window coordinates. The grabbed
        // image is in device pixels, so at a ratio of 2 the point (100, 50) is read at (200, 100).
        const QPoint corner = frame->mapTo(rig.window(), QPoint(frame->width() / 2, 4));
        const qreal dpr = shot.devicePixelRatio();
        QVERIFY(shot.pixelColor(QPoint(qRound(corner.x() * dpr), qRound(corner.y() * dpr))).lightness() < 60);
        QCOMPARE(words(page), QStringLiteral("0.15 s earlier"));
        QWidget *earlier = button(page, "sound-check-earlier");
        QVERIFY(earlier->hasFocus());
    }
};

LURO_TEST(SoundCheckTest)
#include "tst_sound_check.moc"
