/*
 * Walks the written guide and its video page by key presses on the navigator of a fresh SignInRig,
 * and checks the drawn pages in screenshots. Tests reach a page through openGuidePage() or
 * openVideoPage(), which push it onto an emptied stack, and wait for a named button to hold focus
 * before the first key. A page can be deleted once it leaves the stack, so tests that close one
 * watch it through a QPointer. Video tests also pass in a GuideEngines that records the engines
 * made; they close the page, finish the releases and then expect none alive, in that order.
 */
#include "sign_in_rig.h"
#include "support/media_fixtures.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "platform/media/media_engine.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/asset_picture.h"
#include "ui/screens/sign_in/phone_setup_guide.h"
#include "ui/screens/sign_in/phone_setup_panel.h"
#include "ui/screens/sign_in/phone_setup_video.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The engines a video page makes, to see them let go of.
struct GuideEngines
{
    // Weak pointers, because the engines belong to the page side and may be deleted while the list
    // still names them. Entries are not removed, so the size is the number ever made.
    QList<QPointer<MediaEngine>> made;
    // An engine counts while it exists and has not been released. The null test comes first, so
    // isReleased() is not called on a deleted engine: with one engine deleted and one released the
    // result is 0.
    int alive() const
    {
        int count = 0;
        for (const QPointer<MediaEngine> &engine : made)
            count += engine && !engine->isReleased() ? 1 : 0;
        return count;
    }
    // The callback keeps a plain pointer to this object, so it must not be called once the object
    // is gone.
    EngineWatch watch()
    {
        return [this](MediaEngine *engine) { made << engine; };
    }
};

// The caller gets a pointer it does not own. Emptying the stack first means that a second call in
// the same test starts from a new page, not from the one opened before.
PhoneSetupGuideScreen *openGuidePage(SignInRig &rig)
{
    rig.showEmptyStack();
    auto *guide = new PhoneSetupGuideScreen(rig.nav);
    // The push is handed to detach() and not awaited, so the page can be returned while it is
    // still open.
    detach(rig.nav->push(guide), QStringLiteral("test page"));
    SignInRig::settle();
    return guide;
}

// Opens the video page with its engines recorded in the given list. The failure cases pass a path;
// the playing cases leave the video at its default.
PhoneSetupVideoScreen *openVideoPage(SignInRig &rig, GuideEngines &engines, const QString &video = {})
{
    rig.showEmptyStack();
    PhoneSetupVideoParts parts;
    parts.audioOutput = QStringLiteral("null");
    parts.video = video;
    // Must be set before the page is built: the parts are moved into its constructor, so a later
    // change here would not reach the page.
    parts.engineMade = engines.watch();
    auto *page = new PhoneSetupVideoScreen(rig.nav, std::move(parts));
    detach(rig.nav->push(page), QStringLiteral("test page"));
    SignInRig::settle();
    return page;
}

// A missing label gives an empty string, so a comparison with real text fails with a message and
// does not crash. A comparison with empty text could not tell the two cases apart.
QString guideText(const QWidget *page, const char *key)
{
    const auto *label = page->findChild<QLabel *>(QString::fromLatin1(key));
    return label ? label->text() : QString();
}

// Null when the page has no such button. The callers use the result at once, so the key must name
// a button that the page has.
PageButton *guideButton(const QWidget *page, const char *key)
{
    return page->findChild<PageButton *>(QString::fromLatin1(key));
}

// Reads the caption from the picture's accessible description. It is empty when there is no
// picture, which the check for step 7 uses.
QString pictureCaption(const PhoneSetupGuideScreen *guide)
{
    const auto *picture = guide->findChild<QWidget *>(QStringLiteral("phone-guide-picture"));
    return picture ? picture->accessibleDescription() : QString();
}

} // namespace

// The phone set-up guide's seven steps and its video page, driven with the keys.
class PhoneSetupGuideTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // From "Step 1 of 7" to "Step 7 of 7" with OK on Next, which has the first focus; Back is
    // unavailable on step 1 and goes one step back; Done on step 7 closes the guide.
    void stepsCounterAndBar()
    {
        SignInRig rig;
        PhoneSetupGuideScreen *guide = openGuidePage(rig);
        QPointer<PhoneSetupGuideScreen> held(guide);
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("phone-guide-next")); }));
        QCOMPARE(guideText(guide, "phone-guide-counter"), QStringLiteral("Step 1 of 7"));
        // Looked up once and read again after the last step, so the page has to keep the same bar
        // widget through the steps.
        QWidget *bar = guide->findChild<QWidget *>(QStringLiteral("phone-guide-progress"));
        // 100 / 7 is 14.28, which the name gives as a whole number.
        QCOMPARE(bar->accessibleName(), QStringLiteral("14%")); // filled to 1/7
        QVERIFY(!guideButton(guide, "phone-guide-back")->isEnabled());
        QCOMPARE(guideText(guide, "phone-guide-title"), QStringLiteral("Find your service details"));
        QVERIFY(guide->findChild<QWidget *>(QStringLiteral("phone-guide-card")));
        // Filled from step 2 on, so captions[n] belongs to step n + 2: captions[1] and captions[2]
        // are steps 3 and 4, and captions[5] is step 7.
        QStringList captions;
        // The loop counts as the page shows it, from 1, while step() and steps() count from 0. The
        // first press gives "Step 2 of 7", step() 1 and the title of steps()[1].
        for (int step = 2; step <= 7; ++step) {
            press(Qt::Key_Return);
            QCOMPARE(guide->step(), step - 1);
            QCOMPARE(guideText(guide, "phone-guide-counter"), QStringLiteral("Step %1 of 7").arg(step));
            QCOMPARE(guideText(guide, "phone-guide-title"),
                     QString::fromUtf8(PhoneSetupGuideScreen::steps()[size_t(step - 1)].title));
            captions << pictureCaption(guide);
        }
        // Steps 3 and 4 show the same picture, 5 and 6 the same with other captions; 7 a card.
        QCOMPARE(captions[1], captions[2]);
        QVERIFY(captions[3] != captions[4]);
        QVERIFY(captions[0].startsWith(QStringLiteral("Example TV sign-in screen.")));
        QVERIFY(captions[5].isEmpty());
        QCOMPARE(guideButton(guide, "phone-guide-next")->text(), QStringLiteral("Done"));
        QCOMPARE(bar->accessibleName(), QStringLiteral("100%"));
        QVERIFY(guideButton(guide, "phone-guide-back")->isEnabled());

        // Left reaches Back, which goes to step 6; Right and OK on Next come back to step 7.
        press(Qt::Key_Left);
        QVERIFY(focusIsIn(QStringLiteral("phone-guide-back")));
        press(Qt::Key_Return);
        QCOMPARE(guideText(guide, "phone-guide-counter"), QStringLiteral("Step 6 of 7"));
        QCOMPARE(guideButton(guide, "phone-guide-next")->text(), QStringLiteral("Next"));
        // Focus stayed on Back after it was pressed, so Right is needed before OK can act on Next.
        press(Qt::Key_Right);
        press(Qt::Key_Return);
        QCOMPARE(guide->step(), 6);
        press(Qt::Key_Return); // Done
        // The closed page may be deleted or merely no longer on top, and either counts. The
        // QPointer makes the test valid after deletion.
        QVERIFY(SignInRig::waitFor([&] { return held.isNull() || rig.nav->top() != held; }));

        // Opened again it starts at step 1, and Back (the key) closes it.
        PhoneSetupGuideScreen *again = openGuidePage(rig);
        QPointer<PhoneSetupGuideScreen> second(again);
        // This is a new page object, so the step reached before must not be kept anywhere outside
        // the page.
        QCOMPARE(again->step(), 0);
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("phone-guide-next")); }));
        press(Qt::Key_Escape);
        QVERIFY(SignInRig::waitFor([&] { return second.isNull() || rig.nav->top() != second; }));

        // Up twice from Next reaches Close, which closes it too.
        PhoneSetupGuideScreen *third = openGuidePage(rig);
        QPointer<PhoneSetupGuideScreen> thirdHeld(third);
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("phone-guide-next")); }));
        // Focus is checked after each Up, which fixes the order from bottom to top: Next, Watch
        // video, Close.
        press(Qt::Key_Up);
        QVERIFY(focusIsIn(QStringLiteral("phone-guide-watch-video")));
        press(Qt::Key_Up);
        QVERIFY(focusIsIn(QStringLiteral("phone-guide-close")));
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([&] { return thirdHeld.isNull() || rig.nav->top() != thirdHeld; }));
    }

    // Up from the buttons reaches the video guideButton; the video page opens above the guide and
    // Back from it comes back to the step that was shown.
    void backFromTheVideoKeepsTheStep()
    {
        LURO_REQUIRE_MEDIA_FIXTURES();
        SignInRig rig;
        PhoneSetupGuideScreen *guide = openGuidePage(rig);
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("phone-guide-next")); }));
        press(Qt::Key_Return);
        press(Qt::Key_Return);
        // Moved off the first step on purpose: a guide that started over on return would be at 0,
        // and the checks below would see it.
        QCOMPARE(guide->step(), 2);
        press(Qt::Key_Up);
        QVERIFY(focusIsIn(QStringLiteral("phone-guide-watch-video")));
        press(Qt::Key_Return);
        // The cast gives null while the guide is still on top, so this waits until the video page
        // has taken its place.
        QVERIFY(SignInRig::waitFor([&] { return qobject_cast<PhoneSetupVideoScreen *>(rig.nav->top()) != nullptr; }));
        QPointer<QWidget> video(rig.nav->top());
        press(Qt::Key_Escape);
        // Compares pointers, so it has to be the same guide object that comes back, not a new one
        // set to the same step.
        QVERIFY(SignInRig::waitFor([&] { return rig.nav->top() == guide; }));
        QCOMPARE(guide->step(), 2);
        QCOMPARE(guideText(guide, "phone-guide-counter"), QStringLiteral("Step 3 of 7"));
        // Waits for the page to be deleted before the releases are finished, since a living page
        // can still hold its engine.
        QVERIFY(SignInRig::waitFor([&] { return video.isNull(); }));
        MediaFixtures::finishReleases();
    }

    // The panel's "Show steps" opens the guide in the fade route.
    void thePanelOpensTheGuide()
    {
        SignInRig rig(FormFactor::tv);
        rig.showEmptyStack();
        PhoneSetupPanelPlatform platform;
        // platform.openGuide is left unset, so the panel has to put the guide on the navigator by
        // itself.
        platform.timers = &rig.timers;
        platform.relayBase = QString(); // no relay: the card shows its error
        auto *panel = new PhoneSetupPanel(true, false, {}, {}, platform, rig.nav->top());
        panel->show();
        SignInRig::settle();
        auto *open = panel->findChild<QAbstractButton *>(QStringLiteral("phone-setup-open-guide"));
        QVERIFY(open);
        // Focus is set directly, so this test says nothing about reaching the button with the
        // arrow keys.
        open->setFocus();
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([&] { return qobject_cast<PhoneSetupGuideScreen *>(rig.nav->top()) != nullptr; }));
        QCOMPARE(rig.nav->top()->property("route").toString(), QStringLiteral("PhoneSetupGuideScreen"));
    }

    // The shipped video plays on its own with Pause focused; OK pauses it; at the end the
    // guideButton reads Replay and OK plays it from the start; closing lets go of the engine.
    void videoPlaysPausesAndReplays()
    {
        LURO_REQUIRE_MEDIA_FIXTURES();
        // Checked first, so that a missing asset is reported by name and not as a playback wait
        // that runs out.
        QVERIFY2(QFileInfo(PhoneSetupVideoScreen::shippedVideo()).isFile(), "the guide video is shipped");
        SignInRig rig;
        GuideEngines engines;
        PhoneSetupVideoScreen *page = openVideoPage(rig, engines);
        QPointer<PhoneSetupVideoScreen> held(page);
        QVERIFY(SignInRig::waitFor([&] { return page->playing(); }, 10000));
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("phone-guide-video-play")); }));
        QCOMPARE(guideButton(page, "phone-guide-video-play")->text(), QStringLiteral("Pause"));
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([&] { return !page->playing(); }));
        QCOMPARE(guideButton(page, "phone-guide-video-play")->text(), QStringLiteral("Play"));

        // To the end: Replay, then OK plays again from the start.
        QVERIFY(SignInRig::waitFor([&] { return page->player()->duration() > 10s; }));
        // The duration has to be known by now, or the target would be negative. A video of 60 s is
        // taken to 59.5 s, and it is still paused there.
        const auto nearEnd = awaitTask(page->player()->seek(page->player()->duration() - 500ms));
        QVERIFY(nearEnd.ok());
        QVERIFY(focusIsIn(QStringLiteral("phone-guide-video-play")));
        // Resumes from the pause, so the end is reached by playing the last half second and not by
        // the seek itself.
        press(Qt::Key_Return);
        QVERIFY2(SignInRig::waitFor([&] { return page->completed(); }, 10000),
                 qPrintable(QStringLiteral("at %1 of %2 ms, playing %3").arg(page->player()->position().count())
                                .arg(page->player()->duration().count()).arg(page->playing())));
        QVERIFY(SignInRig::waitFor([&] { return guideButton(page, "phone-guide-video-play")->text() == QStringLiteral("Replay"); }));
        press(Qt::Key_Return);
        // Both are needed: a replay has to start playing and also clear the completed state.
        QVERIFY(SignInRig::waitFor([&] { return page->playing() && !page->completed(); }, 10000));
        // Tells a start from the beginning from a resume at the end. The duration is over 10 s, so
        // the old position was at least 9.5 s, far beyond this limit.
        QVERIFY(page->player()->position() < 3000ms);

        // Right twice reaches Written steps; OK on it leaves the page and the engine goes.
        QCOMPARE(engines.made.size(), 1);
        QVERIFY(focusIsIn(QStringLiteral("phone-guide-video-play")));
        press(Qt::Key_Right);
        QVERIFY2(focusIsIn(QStringLiteral("phone-guide-video-restart")), qPrintable(QApplication::focusWidget()->objectName()));
        press(Qt::Key_Right);
        QVERIFY2(focusIsIn(QStringLiteral("phone-guide-video-written")), qPrintable(QApplication::focusWidget()->objectName()));
        press(Qt::Key_Return);
        // The engine count means something only after the page is gone and the pending releases
        // have been finished, so these steps keep this order.
        QVERIFY(SignInRig::waitFor([&] { return held.isNull(); }));
        MediaFixtures::finishReleases();
        QCOMPARE(engines.alive(), 0);
    }

    // A video that cannot be opened: the note, both playback buttons unavailable, and Written
    // steps (focused) still leads back.
    void aVideoThatCannotPlay()
    {
        LURO_REQUIRE_MEDIA_FIXTURES();
        SignInRig rig;
        GuideEngines engines;
        // Nothing in this test creates that file, so opening it has to fail.
        PhoneSetupVideoScreen *page = openVideoPage(rig, engines, rig.preferences.filePath(QStringLiteral("none.mp4")));
        QPointer<PhoneSetupVideoScreen> held(page);
        QVERIFY(SignInRig::waitFor([&] { return page->failed(); }));
        QCOMPARE(guideText(page, "phone-guide-video-text"),
                 QStringLiteral("Video could not play on this device. Use the written steps instead."));
        QVERIFY(!guideButton(page, "phone-guide-video-play")->isEnabled());
        QVERIFY(!guideButton(page, "phone-guide-video-restart")->isEnabled());
        // With both playback buttons unavailable, focus has to land here without an arrow key; the
        // single OK below relies on it.
        QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("phone-guide-video-written")); }));
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([&] { return held.isNull(); }));
        MediaFixtures::finishReleases();
        // A failed open must let go of its engines just as a normal close does.
        QCOMPARE(engines.alive(), 0);
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        const QString at = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        {
            // This rig lives only in the inner block, so it is destroyed before the video part
            // below makes its own.
            SignInRig rig(FormFactor::tv, window);
            PhoneSetupGuideScreen *guide = openGuidePage(rig);
            QWidget *win = rig.scope.get();
            // Counted from 0, so these are steps 1, 2 and 7. The order must rise, because the loop
            // below can only go forward: no call for 0, one for 1, five more for 6.
            for (int step : {0, 1, 6}) {
                while (guide->step() < step)
                    guide->next();
                SignInRig::settle();
                const QImage shot = shoot(win, QStringLiteral("phone-guide-step-%1-%2").arg(step + 1).arg(at));
                // The step's title stands light on the page's dark ground.
                QWidget *title = guide->findChild<QWidget *>(QStringLiteral("phone-guide-title"));
                QVERIFY(colourInside(shot, win, title, N3::text(), 40));
                // A point 3 units inside the title's right edge at half its height, where the text
                // is not expected to reach, so the page's ground shows.
                const QPoint beyond = title->mapTo(win, QPoint(title->width() - 3, title->height() / 2));
                // Widget positions are in logical units and the shot is in device pixels: at a
                // ratio of 1.5, x = 200 is read at 300.
                const qreal ratio = shot.devicePixelRatio();
                QVERIFY(shot.pixelColor(QPoint(qRound(beyond.x() * ratio), qRound(beyond.y() * ratio))).lightness() < 60);
                QVERIFY(colourInside(shot, win, guide->findChild<QWidget *>(QStringLiteral("phone-guide-progress")),
                                     N3::accent(), 40));
                // The step's buttons stand inside the window.
                QWidget *next = guideButton(guide, "phone-guide-next");
                // The button's corner is mapped to window coordinates first, since its own
                // geometry is relative to its parent. The whole button must fit, not just its
                // corner.
                QVERIFY(QRect(QPoint(0, 0), win->size()).contains(QRect(next->mapTo(win, QPoint(0, 0)), next->size())));
                // Of the three steps shot, step 2 is the one with a picture; steps 1 and 7 show a
                // card.
                if (step == 1) {
                    QWidget *picture = guide->findChild<QWidget *>(QStringLiteral("phone-guide-picture"));
                    QVERIFY(picture && picture->isVisible());
                    // A visible widget does not prove that its image loaded, so the asset is also
                    // asked for directly.
                    QVERIFY(!AssetPicture::of(QStringLiteral("guides/phone-setup-tv-code-84.png")).isNull());
                    QVERIFY(picture->height() > Ui::u(150));
                } else {
                    QVERIFY(colourInside(shot, win, guide->findChild<QWidget *>(QStringLiteral("phone-guide-card")),
                                         N3::surface(), 8));
                }
            }
        }
        // Without the media files the test ends here as passed, since the guide part above does
        // not need them.
        if (!MediaFixtures::files().ready)
            return;
        // Each pass has its own rig and engine list, so the count at the end belongs to that case
        // alone.
        for (const bool failing : {false, true}) {
            SignInRig rig(FormFactor::tv, window);
            GuideEngines engines;
            PhoneSetupVideoScreen *page =
                openVideoPage(rig, engines, failing ? rig.preferences.filePath(QStringLiteral("none.mp4")) : QString());
            // The player may not exist yet, so it is tested before its position. Waiting past 1.5
            // s means that playback has really moved on before the shot.
            QVERIFY(SignInRig::waitFor([&] { return failing ? page->failed() : page->player() && page->player()->position() > 1500ms; },
                                       10000));
            QWidget *win = rig.scope.get();
            const QImage shot = shoot(win, QStringLiteral("phone-guide-video-%1-%2").arg(failing ? "failed" : "playing", at));
            QWidget *box = page->findChild<QWidget *>(QStringLiteral("phone-guide-video-box"));
            // The box keeps 16:9 at both window sizes and also when the video fails: a width of
            // 640 needs a height of 360.
            QCOMPARE(box->height(), qRound(box->width() * 9.0 / 16.0));
            const qreal dpr = shot.devicePixelRatio();
            // Two units below the middle of the box's top edge, which must be dark whether the
            // video plays or failed.
            const QPoint top = box->mapTo(win, QPoint(box->width() / 2, 2));
            QVERIFY(shot.pixelColor(QPoint(qRound(top.x() * dpr), qRound(top.y() * dpr))).lightness() < 60);
            if (!failing) // the drawn frames hold bright text
                QVERIFY(colourInside(shot, win, box, QColor(238, 242, 246), 40));
            // Takes the video page off the stack before the releases are finished, so that its
            // engine is among them.
            rig.nav->popToFirst();
            MediaFixtures::finishReleases();
            QCOMPARE(engines.alive(), 0);
        }
    }
};

LURO_TEST(PhoneSetupGuideTest)
#include "tst_phone_setup_guide.moc"
