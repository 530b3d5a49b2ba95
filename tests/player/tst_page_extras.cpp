/*
 * Runs the player page with its extras on real decoding and a fake server, and checks what keys,
 * clicks and passing time change. Apart from the page host's case, a test shares one
 * PlayerPageExtras object with the page it opens and waits for playback to move before it acts; it
 * then reads the result from the extras, the chrome, the core or the engine. Playback and
 * repainting take real time and are polled, while the sleep timer follows the rig's manual clock
 * and timers. The screenshot cases also read pixels at places worked out from widget geometry.
 */
#include "player_rig.h"

#include "support/in_language.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "services/settings/playback_preferences.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/player/extras/now_next_banner.h"
#include "ui/screens/player/extras/player_dialog.h"
#include "ui/screens/player/extras/player_menus.h"
#include "ui/screens/player/extras/player_mini_guide.h"
#include "ui/screens/player/extras/player_page_extras.h"
#include "ui/screens/player/extras/subtitle_line_view.h"
#include "ui/screens/player/player_chrome.h"
#include "ui/screens/player/player_core.h"
#include "ui/screens/player/player_overlay.h"
#include "ui/screens/player/player_page_host.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Live channels the state knows (so the mini guide and the banner find them), each served.
QList<Playable> knownChannels(PlayerRig &rig, int count)
{
    QList<MediaItem> items;
    QList<Playable> list;
    // Ids count from 1 but the list from 0, so list index 1 is the channel with id "2" and the key
    // "live:2". The tests below rely on this shift.
    for (int i = 1; i <= count; ++i) {
        const QString id = QString::number(i);
        rig.serveLive(id);
        items << PlayerRig::channel(id, QStringLiteral("Channel %1").arg(i));
        list << rig.live(id, QStringLiteral("Channel %1").arg(i));
    }
    // Comes after the loop because the whole catalogue is handed over in one call; by then every
    // channel has its stream on the server.
    rig.useChannels(items);
    return list;
}

Playable tracksFilm(PlayerRig &rig)
{
    rig.server.serve("/tracks.mkv", PlayerRig::tracksRoute());
    return rig.film("/tracks.mkv", QStringLiteral("movie:tracks"), QStringLiteral("Two of each"));
}

// A key as the user presses it: to whatever has the keyboard focus.
void pressOnPage(QWidget *page, int key)
{
    // An open guide or dialog takes the focus from the page, so sending the key straight to the
    // page would bypass it. The page is the fallback while nothing has the focus.
    QWidget *to = QApplication::focusWidget() ? QApplication::focusWidget() : page;
    QTest::keyClick(to, Qt::Key(key));
}

// The page with the now-and-next banner shown, saved as player-banner-<name>; null when the
// banner did not come.
QImage bannerShot(PlayerScreen *page, const PlayerPageExtras &extras, const QString &name)
{
    page->core().showBanner();
    if (!QTest::qWaitFor([&] { return extras.banner() != nullptr; }))
        return {};
    // Lets pending layout and paint events run, so the grab shows the banner in its final place.
    QCoreApplication::processEvents();
    const QImage banner = page->grab().toImage();
    // A picture that cannot be written also comes back null, so one isNull() check in the caller
    // covers both a missing banner and a failed save.
    return banner.save(Screenshots::dir() + QStringLiteral("/player-banner-") + name) ? banner : QImage();
}

// Waits up to 3 s for a visible dialog and returns null otherwise. The type matters in the search:
// the button "player-more" and the menu it opens have the same object name, and only the
// PlayerDialog type tells them apart.
PlayerDialog *dialogNamed(QWidget *page, const QString &name)
{
    PlayerDialog *found = nullptr;
    [[maybe_unused]] const bool shown = QTest::qWaitFor(
        [&] {
            // Searches from the window and not from the page, so a dialog is also found when it is
            // not a child of the page.
            found = page->window()->findChild<PlayerDialog *>(name);
            return found && found->isVisible();
        },
        3000);
    // The wait may have ended by timeout with a dialog that exists but is hidden, so visibility is
    // asked once more.
    return found && found->isVisible() ? found : nullptr;
}

void clickIn(QWidget *dialog, const QString &name)
{
    auto *row = dialog->findChild<QAbstractButton *>(name);
    // A failed check returns from this helper only. The test is marked as failed but goes on after
    // the call.
    QVERIFY2(row, qPrintable(name));
    row->click();
}

bool waitPlaying(PlayerCore &core)
{
    // playing() alone could be true before anything has moved; a position beyond half a second
    // shows that the stream is really being decoded. The limit of 15 s is real time.
    return QTest::qWaitFor([&] { return core.playing() && core.position() > 500ms; }, 15000);
}


} // namespace

// Each case has a rig of its own, so no state, server or page passes from one to the next. Each
// ends with closeAll() on the server, before the rig's destructor takes the page and the state
// down.
class TestPageExtras : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls init() before each test row. The first call pays for making the streams; later
    // ones just look at the stored result.
    void init() { LURO_REQUIRE_PLAYER_FIXTURES(); }
    void cleanupTestCase() { MediaEngine::waitForReleases(); }

    // G opens the mini guide, which takes the keys; OK on another row closes it and zaps there,
    // and the banner of the new channel shows once the controls are hidden.
    void miniGuidePickZaps()
    {
        PlayerRig rig;
        auto extras = std::make_shared<PlayerPageExtras>();
        PlayerScreen *page = rig.open(pageOf(knownChannels(rig, 4), 1), QSize(1280, 720), extras);
        PlayerCore &core = page->core();
        QVERIFY(waitPlaying(core));
        // The banner has its turn only once the controls are out of the way, which is why the test
        // hides them and does not wait for them to go.
        page->chrome().hideControls();
        QTRY_VERIFY(extras->banner());
        QCOMPARE(extras->banner()->channel().key(), QStringLiteral("live:2"));

        pressOnPage(page, Qt::Key_G);
        PlayerMiniGuide *guide = extras->miniGuide();
        QVERIFY(guide && guide->isVisible());
        // The guide takes the banner's place: both are not shown at once.
        QVERIFY(!extras->banner());
        QCOMPARE(guide->width(), 460);
        QTRY_COMPARE(QApplication::focusWidget(), guide);
        // The guide opens on the playing entry, index 1, so two presses of Down lead to index 3.
        // The core's index stays at 1 until the choice is confirmed: moving through the list does
        // not zap.
        QCOMPARE(guide->selected(), 1);
        pressOnPage(page, Qt::Key_Down);
        pressOnPage(page, Qt::Key_Down);
        QCOMPARE(guide->selected(), 3);
        QCOMPARE(core.navigationIndex(), 1);
        pressOnPage(page, Qt::Key_Return);
        QVERIFY(!extras->miniGuide());
        QVERIFY(!page->chrome().guideOpen());
        QCOMPARE(core.navigationIndex(), 3);
        // Index 3 is the channel with id "4". A request at the server proves that the stream was
        // opened and not just the index changed.
        QTRY_VERIFY_WITH_TIMEOUT(rig.server.requestsFor("/live/4.ts") > 0, 10000);
        QTRY_VERIFY(extras->banner() && extras->banner()->channel().key() == QStringLiteral("live:4"));
        QCOMPARE(QApplication::focusWidget(), page);

        // Picking the playing entry only closes the panel.
        pressOnPage(page, Qt::Key_Left);
        QVERIFY(extras->miniGuide());
        QTRY_COMPARE(QApplication::focusWidget(), extras->miniGuide());
        pressOnPage(page, Qt::Key_Return);
        QVERIFY(!extras->miniGuide());
        QCOMPARE(core.navigationIndex(), 3);
        // Still the one request made by the zap, so choosing the playing entry did not open the
        // stream again.
        QCOMPARE(rig.server.requestsFor("/live/4.ts"), 1);
        rig.server.closeAll();
    }

    // Back closes an open extra first and leaves the page; the page's own Back chain follows.
    void backClosesTheExtraFirst_data()
    {
        QTest::addColumn<QString>("extra");
        QTest::addColumn<int>("backsAfter"); // Back presses that then close the page
        // The guide row opens its extra with the controls hidden, so the next Back already closes
        // the page. The other two rows open theirs from a button with the controls showing, and
        // there one more Back comes in between.
        QTest::newRow("mini guide") << "mini guide" << 1;
        QTest::newRow("More menu") << "player-more" << 2;
        QTest::newRow("tracks dialog") << "player-tracks" << 2;
    }
    void backClosesTheExtraFirst()
    {
        QFETCH(QString, extra);
        QFETCH(int, backsAfter);
        PlayerRig rig;
        auto extras = std::make_shared<PlayerPageExtras>();
        PlayerScreen *page = rig.open(pageOf(knownChannels(rig, 2)), QSize(1280, 720), extras);
        QVERIFY(waitPlaying(page->core()));
        QSignalSpy closing(page, &PlayerScreen::closeRequested);
        if (extra == u"mini guide") {
            page->chrome().hideControls();
            pressOnPage(page, Qt::Key_Left);
            QTRY_COMPARE(QApplication::focusWidget(), extras->miniGuide());
        } else {
            // The button sits in the controls, which must be showing before it can take the focus
            // and receive the Return key.
            page->chrome().bumpControls();
            auto *button = page->findChild<QAbstractButton *>(extra);
            button->setFocus();
            pressOnPage(page, Qt::Key_Return);
            QVERIFY(dialogNamed(page, extra));
        }

        pressOnPage(page, Qt::Key_Back);
        // In the guide row no dialog has the name "mini guide", so this check passes by itself
        // there and the next line does the work. In the dialog rows it is the other way round.
        QTRY_VERIFY(!page->window()->findChild<PlayerDialog *>(extra));
        QVERIFY(!extras->miniGuide());
        QCOMPARE(closing.count(), 0);
        // Starts at 1 because the press after the loop is the one that closes the page: with 1 the
        // loop does not run, with 2 it runs once and that Back must leave the page open.
        for (int i = 1; i < backsAfter; ++i) {
            pressOnPage(page, Qt::Key_Back);
            QCOMPARE(closing.count(), 0);
        }
        pressOnPage(page, Qt::Key_Back);
        QCOMPARE(closing.count(), 1);
        rig.server.closeAll();
    }

    // The More menu's entries act on the playing page: picture size, full screen, stream
    // information from the real engine.
    void moreMenuEntriesActOnThePage()
    {
        PlayerRig rig;
        auto extras = std::make_shared<PlayerPageExtras>();
        PlayerScreen *page = rig.open(pageOf(knownChannels(rig, 2)), QSize(1280, 720), extras);
        QVERIFY(waitPlaying(page->core()));
        // The size is known only after the engine has opened the video, and the stream information
        // checked further down shows it.
        QTRY_VERIFY_WITH_TIMEOUT(page->core().engine()->videoWidth() == 160, 5000);
        // Opens the More menu anew for each entry. The checks inside return from the lambda only.
        // Each opening also confirms that there is no "Send to TV" entry on this page.
        const auto choose = [&](const QString &entry) {
            page->chrome().bumpControls();
            page->findChild<QAbstractButton *>("player-more")->click();
            QWidget *menu = dialogNamed(page, QStringLiteral("player-more"));
            QVERIFY(menu);
            QVERIFY(!menu->findChild<QWidget *>("player-more-Send to TV"));
            clickIn(menu, QStringLiteral("player-more-") + entry);
        };

        choose(QStringLiteral("Picture size"));
        QTRY_COMPARE(page->chrome().fit(), QStringLiteral("cover"));
        QCOMPARE(page->chrome().toast().value_or(QString()), QStringLiteral("Picture: Zoom / fill"));

        choose(QStringLiteral("Full screen"));
        QTRY_VERIFY(page->chrome().fullscreen());
        // The entry changes its name with the state of the page, so finding "Exit full screen"
        // also shows that the menu knows about the switch. With the old name clickIn() would find
        // no row.
        choose(QStringLiteral("Exit full screen"));
        QTRY_VERIFY(!page->chrome().fullscreen());

        // Gives the focus a definite starting point. It then passes through the menu and the
        // information dialog, and has to return to this very button at the end.
        page->findChild<QWidget *>("player-more")->setFocus();
        choose(QStringLiteral("Stream info"));
        QWidget *info = dialogNamed(page, QStringLiteral("player-stream-info"));
        QVERIFY(info);
        QCOMPARE(info->findChild<QLabel *>("stream-info-Resolution")->text(), QStringLiteral("160 × 120"));
        QCOMPARE(info->findChild<QLabel *>("stream-info-Video")->text(), QStringLiteral("h264"));
        pressOnPage(page, Qt::Key_Return);
        QTRY_VERIFY(!page->window()->findChild<PlayerDialog *>(QStringLiteral("player-stream-info")));
        // The focus is back on the control the menu was opened from.
        QTRY_COMPARE(QApplication::focusWidget(), page->findChild<QWidget *>("player-more"));

        // A page that closes with its menu open takes the menu with it.
        page->findChild<QAbstractButton *>("player-more")->click();
        QVERIFY(dialogNamed(page, QStringLiteral("player-more")));
        // Taken before the close, because the page is deleted in it and its pointer must not be
        // used afterwards. The window belongs to the scope and stays.
        QWidget *window = page->window();
        rig.close();
        QTRY_VERIFY(!window->findChild<PlayerDialog *>(QStringLiteral("player-more")));
        rig.server.closeAll();
    }

    // The sleep timer counts down beside "More"; when it is due the page pauses and asks; "Keep
    // watching" plays on, and an unanswered prompt closes the page after 120 s.
    void sleepTimerOnThePage()
    {
        PlayerRig rig;
        auto extras = std::make_shared<PlayerPageExtras>();
        PlayerScreen *page = rig.open(pageOf(knownChannels(rig, 2)), QSize(1280, 720), extras);
        PlayerCore &core = page->core();
        QVERIFY(waitPlaying(core));
        QSignalSpy closing(page, &PlayerScreen::closeRequested);
        // Goes through two dialogs: the More menu, then the choice of minutes, whose rows are
        // named after their value, such as "player-sleep-15".
        const auto sleepIn = [&](int minutes) {
            page->chrome().bumpControls();
            page->findChild<QAbstractButton *>("player-more")->click();
            QWidget *menu = dialogNamed(page, QStringLiteral("player-more"));
            QVERIFY(menu);
            clickIn(menu, QStringLiteral("player-more-Sleep timer"));
            QWidget *choice = dialogNamed(page, QStringLiteral("player-sleep"));
            QVERIFY(choice);
            clickIn(choice, QStringLiteral("player-sleep-%1").arg(minutes));
        };

        sleepIn(15);
        QTRY_COMPARE(page->chrome().toast().value_or(QString()), QStringLiteral("Luro will stop in 15 min"));
        auto *countdown = qobject_cast<SleepCountdown *>(page->overlay()->sleepCountdown());
        QTRY_VERIFY(countdown->isVisible());
        QCOMPARE(countdown->words(), QStringLiteral("15 min"));

        // Only the clock is moved, by the full 15 minutes. The page has to notice by itself that
        // the time has come, for which it gets 3 s of real time.
        rig.clock.advance(15min);
        QTRY_VERIFY_WITH_TIMEOUT(page->chrome().askingStillWatching(), 3000);
        // The pause request is visible at once, but the engine reports that it has stopped a
        // little later, so the next line polls.
        QVERIFY(core.userPaused());
        QTRY_VERIFY(!core.playing());
        QVERIFY(!countdown->isVisible());
        auto *keep = page->findChild<QAbstractButton *>("keepWatching");
        QVERIFY(keep->isVisible());
        // The prompt puts the focus on this button, so Return alone answers it.
        QCOMPARE(QApplication::focusWidget(), keep);
        pressOnPage(page, Qt::Key_Return);
        QVERIFY(!page->chrome().askingStillWatching());
        QVERIFY(!core.userPaused());
        QTRY_VERIFY_WITH_TIMEOUT(core.playing(), 5000);
        // Full volume again: a level left lowered around the pause would show here.
        QCOMPARE(core.engine()->volume(), 100.0);

        sleepIn(15);
        // The timer must be running before the clock moves. Started after the jump, it would count
        // its 15 minutes from the later time and not come due.
        QTRY_VERIFY(extras->menus()->sleepTicking());
        rig.clock.advance(15min);
        QTRY_VERIFY_WITH_TIMEOUT(page->chrome().askingStillWatching(), 3000);
        // The prompt's 120 s run on the manual timers. 119 s must leave the page open, and the one
        // second after that completes the time.
        rig.timers.advance(119s);
        QCOMPARE(closing.count(), 0);
        rig.timers.advance(1s);
        QTRY_COMPARE(closing.count(), 1);
        QVERIFY(!page->chrome().controlsVisible());
        rig.server.closeAll();
    }

    // The Audio & subtitles panel switches the sound and the subtitles of a film with two of
    // each, read back from the engine; the page draws the chosen subtitle line itself.
    void tracksDialogSwitchesTracks()
    {
        PlayerRig rig;
        auto extras = std::make_shared<PlayerPageExtras>();
        PlayerScreen *page = rig.open(pageOf({tracksFilm(rig)}), QSize(1280, 720), extras);
        PlayerCore &core = page->core();
        QVERIFY(waitPlaying(core));
        QTRY_COMPARE(core.engine()->tracks().audio.size(), 2);
        // "no" is what the engine reports while no subtitle track is chosen; the row that switches
        // subtitles off carries the same word.
        QCOMPARE(core.engine()->subtitleTrack(), QStringLiteral("no"));
        const auto pick = [&](const QString &row) {
            page->chrome().bumpControls();
            page->findChild<QAbstractButton *>("player-tracks")->click();
            QWidget *dialog = dialogNamed(page, QStringLiteral("player-tracks"));
            QVERIFY(dialog);
            clickIn(dialog, row);
        };

        // Tracks are numbered from 1 within their kind, so "2" is the German one for sound as well
        // as for subtitles, as the fixture puts English first.
        pick(QStringLiteral("tracks-audio-2"));
        QTRY_COMPARE(core.engine()->audioTrack(), QStringLiteral("2"));
        pick(QStringLiteral("tracks-sub-2"));
        QTRY_COMPARE(core.engine()->subtitleTrack(), QStringLiteral("2"));
        // The text comes from the page's own subtitle line and not from the picture, so it proves
        // the path from the engine to the widget. The cue lasts for the whole film, so the
        // position does not matter.
        QTRY_COMPARE_WITH_TIMEOUT(extras->subtitleLine()->text(), QStringLiteral("Hallo aus der deutschen Zeile"), 5000);
        pick(QStringLiteral("tracks-sub-no"));
        QTRY_COMPARE(core.engine()->subtitleTrack(), QStringLiteral("no"));
        QTRY_VERIFY(extras->subtitleLine()->text().isEmpty());
        rig.server.closeAll();
    }

    // With subtitles on by themselves, each opening picks the text track of the interface's
    // language once; switched off by the toggle, they stay off for that opening.
    void subtitlesOnByThemselves()
    {
        PlayerRig rig;
        // Stored before the page is opened, because the automatic choice is made as the film's
        // tracks become known.
        QVERIFY(awaitTask(rig->settings().playback().setSubtitlesAuto(true)).ok());
        auto extras = std::make_shared<PlayerPageExtras>();
        PlayerScreen *page = rig.open(pageOf({tracksFilm(rig)}), QSize(1280, 720), extras);
        PlayerCore &core = page->core();
        QVERIFY(waitPlaying(core));
        // The rig runs with the English interface here, and English is the first of the two text
        // tracks.
        QTRY_COMPARE(core.engine()->subtitleTrack(), QStringLiteral("1"));
        QTRY_COMPARE(extras->subtitleLine()->text(), QStringLiteral("Hello from the English line"));

        // The toggle is reached through a static function, without naming the page, and is empty
        // when there is nothing to switch.
        const PlayerTracks::Toggle toggle = PlayerTracks::activeSubtitleToggle();
        QVERIFY(toggle);
        // Two optionals lie inside each other: the outer one is the task's result, the inner one
        // the toggle's answer. The answer true is not the new state of the subtitles, which are
        // off right after it.
        QCOMPARE(awaitTask(toggle()).value.value_or(std::nullopt), std::optional<bool>(true));
        QTRY_COMPARE(core.engine()->subtitleTrack(), QStringLiteral("no"));
        QCOMPARE(page->chrome().toast().value_or(QString()), QStringLiteral("Subtitles Off"));
        // Reports the tracks of the same opening a second time. If the automatic choice were not
        // limited to once per opening, it would bring the English track back here.
        extras->tracks()->tracksReported(core.openGeneration());
        // A fixed wait, since the test expects that nothing happens and so has no condition to
        // poll for.
        QTest::qWait(100);
        QCOMPARE(core.engine()->subtitleTrack(), QStringLiteral("no"));
        rig.server.closeAll();
    }

    // The program's page host gives every player page its extras.
    void hostPagesHaveTheExtras()
    {
        PlayerRig rig;
        const QList<Playable> list = knownChannels(rig, 2);
        PlayerPageHost::Handlers handlers;
        handlers.playerOptions = [&rig] { return rig.options(); };
        auto *host = new PlayerPageHost(rig.scope, std::move(handlers));
        host->setGeometry(0, 0, 1280, 720);
        host->show();
        KitTest::activate(rig.scope);
        // An ordinary page below the player, so that closing the player has a page to go back to.
        auto *first = new QWidget;
        host->navigator()->push(first);
        // Started but not awaited: the task ends only when the player page is closed, so awaiting
        // it here would block the test before it could press Back.
        auto shown = startTask(host->pushPlayer(pageOf(list), fadeRoute(QStringLiteral("PlayerScreen"))));
        PlayerScreen *page = nullptr;
        // The macro evaluates its expression again and again, so the assignment inside repeats the
        // search until the page exists and leaves the pointer in page.
        QTRY_VERIFY((page = host->findChild<PlayerScreen *>()));
        QVERIFY(waitPlaying(page->core()));
        page->chrome().hideControls();
        pressOnPage(page, Qt::Key_G);
        // The test handed over no extras, so a guide that opens must come from those the host
        // made.
        QVERIFY(page->findChild<PlayerMiniGuide *>());
        page->findChild<QAbstractButton *>("player-back")->click();
        QTRY_VERIFY_WITH_TIMEOUT(shown->finished, 10000);
        // The rig's close() knows only pages made by its own open(), so the host and what is left
        // in it are deleted here, while the state is still alive.
        delete host;
        rig.server.closeAll();
    }

    // In Arabic the mini guide stands along the right edge, its numbers at the rows' right; Right
    // opens it and Left closes it, and the now-and-next banner reads from the right.
    void arabicMiniGuide_data() { extrasScreenshots_data(); }
    void arabicMiniGuide()
    {
        QFETCH(QSize, size);
        // Declared before the rig, so it is destroyed after it and the language stays in place for
        // as long as the page exists.
        const InLanguage arabic(QStringLiteral("ar"));
        QVERIFY(arabic.loaded());
        PlayerRig rig;
        // The direction is set on the scope, and widgets made inside it inherit it.
        rig.scope->setLayoutDirection(Qt::RightToLeft);
        auto extras = std::make_shared<PlayerPageExtras>();
        PlayerScreen *page = rig.open(pageOf(knownChannels(rig, 12), 4), size, extras);
        PlayerCore &core = page->core();
        QVERIFY(waitPlaying(core));
        // Waits for a frame drawn at the full page size. The pixel checks below would otherwise
        // read an area the picture does not cover yet.
        QTRY_VERIFY_WITH_TIMEOUT(core.video()->frame().size() == size, 5000);
        page->chrome().hideControls();
        pressOnPage(page, Qt::Key_Right);
        QTRY_COMPARE(QApplication::focusWidget(), extras->miniGuide());
        QCoreApplication::processEvents();
        const QImage guide = page->grab().toImage();
        QVERIFY(guide.save(Screenshots::dir() + QStringLiteral("/player-mini-guide-ar-%1x%2.png").arg(size.width()).arg(size.height())));
        // The first point lies in the lower right corner, where the near-black panel must be; the
        // second lies left of the centre, where the test picture must show through.
        QVERIFY(Screenshots::near(guide.pixelColor(size.width() - 8, size.height() - 8), QColor(8, 8, 12), 12));
        QVERIFY(!Screenshots::near(guide.pixelColor(size.width() / 2 - 100, size.height() / 2), Qt::black, 20));
        PlayerMiniGuide *panel = extras->miniGuide();
        // right() of a QRect is the last pixel inside it, so a panel flush with the edge ends at
        // width - 1, that is 1279 for a width of 1280.
        QCOMPARE(panel->geometry().right(), size.width() - 1);
        // The panel does not begin at x = 0 here, so the list's position has to be mapped to the
        // page before it can be used in the grabbed picture.
        const QRect list(panel->findChild<QWidget *>("mini-guide-list")->mapTo(page, QPoint(0, 0)),
                         panel->findChild<QWidget *>("mini-guide-list")->size());
        const int rowH = qRound(Ui::u(PlayerMiniGuide::kRowHeight));
        // Row 4 is the playing entry, as the list was opened at index 4. The scroll offset is
        // subtracted because twelve rows need not fit and the list may have moved.
        const int top = list.top() + 4 * rowH - int(panel->scrollOffset());
        // Looks for the accent colour in a strip 40 pixels wide at the right end of the row, and
        // then makes sure that the left end has none, so a layout that was not mirrored fails.
        QVERIFY(anyPixelNear(guide, QRect(size.width() - 40, top, 40, rowH), N3::accent(), 40));
        QVERIFY(!anyPixelNear(guide, QRect(list.left(), top, 40, rowH), N3::accent(), 40));
        pressOnPage(page, Qt::Key_Left);
        QTRY_VERIFY(!extras->miniGuide());

        // The banner: the channel's number at its right end.
        const QImage banner = bannerShot(page, *extras, QStringLiteral("ar-%1x%2.png").arg(size.width()).arg(size.height()));
        QVERIFY(!banner.isNull());
        const QRect strip = extras->banner()->geometry();
        // The number's column is 64 units wide and goes through the interface scale, so the
        // searched area grows with the window as the banner does.
        const int number = qRound(Ui::u(64));
        QVERIFY(anyPixelNear(banner, QRect(strip.right() - number - 4, strip.top() + 4, number, strip.height() - 8), N3::accent(), 40));
        QVERIFY(!anyPixelNear(banner, QRect(strip.left() + 4, strip.top() + 4, number, strip.height() - 8), N3::accent(), 40));
        rig.server.closeAll();
    }

    // The page with the mini guide open and with the More menu open, at both window sizes.
    void extrasScreenshots_data()
    {
        // These rows serve arabicMiniGuide() too, whose data function calls this one.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void extrasScreenshots()
    {
        QFETCH(QSize, size);
        PlayerRig rig;
        auto extras = std::make_shared<PlayerPageExtras>();
        PlayerScreen *page = rig.open(pageOf(knownChannels(rig, 12), 4), size, extras);
        PlayerCore &core = page->core();
        QVERIFY(waitPlaying(core));
        QTRY_VERIFY_WITH_TIMEOUT(core.video()->frame().size() == size, 5000);
        const QString name = QStringLiteral("%1x%2.png").arg(size.width()).arg(size.height());

        page->chrome().hideControls();
        pressOnPage(page, Qt::Key_G);
        QTRY_COMPARE(QApplication::focusWidget(), extras->miniGuide());
        // Moves the highlight from the playing row 4 to row 5, so the accent colour and the
        // highlight are on different rows and can be checked apart. Rows 6 and 7 have neither and
        // serve for comparison.
        pressOnPage(page, Qt::Key_Down);
        QCoreApplication::processEvents();
        const QImage guide = page->grab().toImage();
        QVERIFY(guide.save(Screenshots::dir() + QStringLiteral("/player-mini-guide-") + name));
        // A grab is measured in device pixels, so this holds only at a pixel ratio of 1. The
        // checks below need that, because they use widget coordinates as image coordinates.
        QCOMPARE(guide.size(), size);
        // The near-black panel along the left edge, the picture to its right.
        QVERIFY(Screenshots::near(guide.pixelColor(8, size.height() - 8), QColor(8, 8, 12), 12));
        QVERIFY(!Screenshots::near(guide.pixelColor(size.width() / 2 + 100, size.height() / 2), Qt::black, 20));
        // The playing entry's number in the accent colour; the highlighted row under it.
        PlayerMiniGuide *panel = extras->miniGuide();
        const QRect list = panel->findChild<QWidget *>("mini-guide-list")->geometry();
        const int rowH = qRound(Ui::u(PlayerMiniGuide::kRowHeight));
        // With no scrolling, row 5 begins five row heights below the top of the list; a scrolled
        // list moves it up by the offset. The panel stands at the left edge, so its coordinates
        // need no mapping.
        const auto rowTop = [&](int i) { return list.top() + i * rowH - int(panel->scrollOffset()); };
        QVERIFY(anyPixelNear(guide, QRect(0, rowTop(4), 40, rowH), N3::accent(), 40));
        QVERIFY(!anyPixelNear(guide, QRect(0, rowTop(6), 40, rowH), N3::accent(), 40));
        // Both points are close to the left edge and the top of their rows, to read the background
        // and not the text. The tolerance of 6 is small because the highlight may differ only
        // slightly from the plain panel.
        const QColor highlighted = guide.pixelColor(6, rowTop(5) + 4);
        const QColor plain = guide.pixelColor(6, rowTop(7) + 4);
        QVERIFY(!Screenshots::near(highlighted, plain, 6));
        QVERIFY(Screenshots::near(plain, QColor(8, 8, 12), 12));
        pressOnPage(page, Qt::Key_Back);
        QVERIFY(!extras->miniGuide());

        // The now-and-next banner along the bottom once the guide is closed.
        const QImage banner = bannerShot(page, *extras, name);
        QVERIFY(!banner.isNull());
        const QRect strip = extras->banner()->geometry();
        // The banner ends 32 pixels above the lower edge, and bottom() is the last pixel inside:
        // 687 at a height of 720, 1047 at 1080.
        QCOMPARE(strip.bottom(), size.height() - 32 - 1);
        QCOMPARE(strip.left(), 36);
        QVERIFY(anyPixelNear(banner, QRect(strip.left() + 4, strip.top() + 4, qRound(Ui::u(64)), strip.height() - 8),
                             N3::accent(), 40));

        page->chrome().bumpControls();
        page->findChild<QAbstractButton *>("player-more")->click();
        QWidget *menu = dialogNamed(page, QStringLiteral("player-more"));
        QVERIFY(menu);
        QCoreApplication::processEvents();
        // Grabs the whole window and not the page as before, so the dialog and the dimmed
        // surroundings are both in the picture.
        const QImage more = page->window()->grab().toImage();
        QVERIFY(more.save(Screenshots::dir() + QStringLiteral("/player-more-") + name));
        QCOMPARE(more.size(), size);
        // The panel on the scheme's surface in the middle, the picture dimmed around it.
        auto *row = menu->findChild<QWidget *>("player-more-Stream info");
        QVERIFY(row);
        // A point 8 pixels from the row's right end and halfway down, clear of the label at the
        // other end, so it shows the bare surface. It is mapped to the window because the grab is
        // of the window.
        const QPoint inside = row->mapTo(page->window(), QPoint(row->width() - 8, row->height() / 2));
        QVERIFY(Screenshots::near(more.pixelColor(inside), N3::surface(), 24));
        QVERIFY(anyPixelNear(more, QRect(row->mapTo(page->window(), QPoint(0, 0)), row->size()), N3::text(), 60));
        QVERIFY(Screenshots::near(more.pixelColor(6, 6), Qt::black, 40));
        pressOnPage(page, Qt::Key_Back);
        QTRY_VERIFY(!page->window()->findChild<PlayerDialog *>(QStringLiteral("player-more")));
        rig.server.closeAll();
    }
};

LURO_TEST(TestPageExtras)
#include "tst_page_extras.moc"
