/*
 * Runs the player page inside a test rig that serves its streams, and checks it at three depths.
 * Plain helpers such as clock texts, picture sizes and warning causes are compared as tables, with
 * no page at all. The other tests open a page on a playlist and work through its core, which holds
 * the playlist position, playback and volume, and its chrome, which holds controls, mini guide,
 * toast, digits and full screen. Keys go either straight to a key handler, to see its outcome, or
 * through the page, to see the whole chain. The screenshot tests wait for a steady picture first
 * and then judge single pixels and widget positions.
 */
#include "player_rig.h"

#include "state/playables.h"
#include "state/viewers.h"
#include "support/in_language.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "platform/media/video_controller.h"
#include "services/playback/playback_warning.h"
#include "i18n.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/player/player_chrome.h"
#include "ui/screens/player/player_core.h"
#include "ui/screens/player/player_keys.h"
#include "ui/screens/player/player_overlay.h"
#include "ui/screens/player/player_text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Each stream is served before its entry is built, so every entry in the list can be opened.
// Numbers start at 1 and list positions at 0: index 1 is "Channel 2" with id 2.
QList<Playable> channels(PlayerRig &rig, int count)
{
    QList<Playable> list;
    for (int i = 1; i <= count; ++i) {
        rig.serveLive(QString::number(i));
        list << rig.live(QString::number(i), QStringLiteral("Channel %1").arg(i));
    }
    return list;
}

// Every episode gets its own path over the same film route, and the keys differ only in the last
// number, so the entries stay distinct although the media is alike.
QList<Playable> episodes(PlayerRig &rig, int count)
{
    QList<Playable> list;
    for (int i = 1; i <= count; ++i) {
        const QByteArray path = "/ep" + QByteArray::number(i) + ".mp4";
        rig.server.serve(path, PlayerRig::filmRoute());
        list << rig.film(path, QStringLiteral("ep:series:1:%1").arg(i), QStringLiteral("Episode %1").arg(i));
    }
    return list;
}


} // namespace

class TestPlayerScreen : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init before each data row, and a skip or failure raised here keeps the body of
    // that row from running.
    void init() { LURO_REQUIRE_PLAYER_FIXTURES(); }
    // Called once after the last test, so the wait for engine releases covers the engines of all
    // the rigs together.
    void cleanupTestCase() { MediaEngine::waitForReleases(); }

    void timeTexts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00";
        // A time below zero is held at zero instead of showing a minus sign.
        QTest::newRow("negative") << qint64(-1000) << "0:00";
        QTest::newRow("65 s") << qint64(65'000) << "1:05";
        // One millisecond short of an hour: the part second is dropped, not rounded up, or this
        // would read 1:00:00.
        QTest::newRow("59:59") << qint64(3'599'999) << "59:59";
        QTest::newRow("hour") << qint64(3'600'000) << "1:00:00";
        // 3725 s is 3600 + 2 * 60 + 5. Once there is an hour the minutes are padded to two digits,
        // while 65 s above keeps a single one.
        QTest::newRow("3725 s") << qint64(3'725'000) << "1:02:05";
    }
    void timeTexts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(PlayerText::clock(std::chrono::milliseconds(ms)), text);
        // behind takes whole seconds, so 3'599'999 ms goes in as 3599 and must give the same text
        // as clock. The negative row is left to clock alone.
        if (ms >= 0)
            QCOMPARE(PlayerText::behind(int(ms / 1000)), text);
    }

    // Starting from "contain", the eight steps must visit each size once and end on Fit, which is
    // "contain" again. An unknown stored value such as 9:1 counts as "contain", and stepping on
    // from it also gives "contain", not the size after it.
    void pictureSizesCycle()
    {
        QStringList labels;
        QString fit = QStringLiteral("contain");
        for (int i = 0; i < 8; ++i) {
            fit = PictureFit::next(fit);
            labels << PictureFit::of(fit).label;
        }
        QCOMPARE(labels, (QStringList{"Zoom / fill", "Stretch", "16:9", "4:3", "21:9 cinema", "14:9", "16:10", "Fit"}));
        QCOMPARE(PictureFit::next(QStringLiteral("9:1")), QStringLiteral("contain"));
        QCOMPARE(PictureFit::of(QStringLiteral("9:1")).value, QStringLiteral("contain"));
        // 21:9 in lowest terms is 7:3.
        QCOMPARE(*PictureFit::of(QStringLiteral("21:9")).aspect, 7.0 / 3.0);
    }

    void warningCauses_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("cause");
        QTest::newRow("403 after http") << "HTTP error 403 Forbidden" << "The server refused a request";
        // The status may stand before the word http as well as after it.
        QTest::newRow("401 before http") << "401 unauthorized from http server" << "The server refused a request";
        // The line has both http and 403, but here the number is a piece of the address path and
        // so must not count as a status.
        QTest::newRow("status in address") << "Opening https://a.b/403/x.ts failed" << "";
        // 403 has to be a whole number of its own; the first three digits of 4030 do not count.
        QTest::newRow("4030 no word") << "http error 4030" << "";
        // With its two blanks the filler puts 43 characters between http and 403, which is
        // expected to be too far apart for them to belong together.
        QTest::newRow("far from http") << "http " + QString(41, 'x') + " 403" << "";
        QTest::newRow("429") << "HTTP error 429 Too Many Requests" << "The server reported too many requests";
        QTest::newRow("503") << "http: server returned 503" << "The server reported an error";
        QTest::newRow("timeout") << "tcp: Connection timed out" << "A network request timed out";
        QTest::newRow("reset") << "Connection reset by peer" << "A network connection was reset";
        QTest::newRow("refused") << "Connection refused" << "A network connection could not be established";
        QTest::newRow("eof") << "Premature end of file" << "The stream ended unexpectedly";
        QTest::newRow("tls") << "TLS handshake failed" << "A secure connection reported an error";
        QTest::newRow("decoder") << "Decoder init failed" << "The video or audio decoder reported an error";
        QTest::newRow("nothing") << "Playing 1 stream" << "";
    }
    void warningCauses()
    {
        QFETCH(QString, line);
        QFETCH(QString, cause);
        // value_or turns "no category" into an empty string, so the rows with an empty cause
        // expect that the line is not classed at all.
        QCOMPARE(playbackWarningCategory(line).value_or(QString()), cause);
    }

    // The volume rules of the keys, the wheel and the slider.
    void volume_data()
    {
        QTest::addColumn<double>("volume");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<double>("to");
        QTest::addColumn<int>("mute"); // -1 none, 0 off, 1 on
        QTest::addColumn<double>("volumeAfter");
        QTest::addColumn<bool>("mutedAfter");
        QTest::addColumn<QString>("toast");
        // A step of 5 from 100 asks for 105 and is cut to 100; in the next row 3 - 5 = -2 is
        // raised to 0. Neither end mutes by itself, so the toast names a percentage.
        QTest::newRow("up at 100") << 100.0 << false << 105.0 << 0 << 100.0 << false << "Volume 100%";
        QTest::newRow("down at 3") << 3.0 << false << -2.0 << 0 << 0.0 << false << "Volume 0%";
        QTest::newRow("slider unmutes") << 40.0 << true << 55.0 << 0 << 55.0 << false << "Volume 55%";
        QTest::newRow("mute button") << 40.0 << false << 40.0 << 1 << 40.0 << true << "Sound off";
        // With no word on muting, the new level decides: at 0 a muted player stays muted, while
        // any step that leaves sound, as 30 to 25 in the next row, turns it on again.
        QTest::newRow("zero keeps muted") << 10.0 << true << 0.0 << -1 << 0.0 << true << "Sound off";
        QTest::newRow("minus unmutes") << 30.0 << true << 25.0 << -1 << 25.0 << false << "Volume 25%";
    }
    void volume()
    {
        QFETCH(double, volume);
        QFETCH(bool, muted);
        QFETCH(double, to);
        QFETCH(int, mute);
        QFETCH(double, volumeAfter);
        QFETCH(bool, mutedAfter);
        QFETCH(QString, toast);
        PlayerRig rig;
        PlayerScreen *page = rig.open(pageOf(channels(rig, 1)));
        PlayerCore &core = page->core();
        // This call only sets the starting level. The next one is under test: -1 in the mute
        // column becomes nullopt, which leaves the choice of muting to the core.
        core.setVolume(volume, muted);
        core.setVolume(to, mute < 0 ? std::nullopt : std::optional<bool>(mute == 1), true);
        QCOMPARE(PlayerCore::volume(), volumeAfter);
        QCOMPARE(PlayerCore::muted(), mutedAfter);
        QCOMPARE(page->chrome().toast().value_or(QString()), toast);
        // Muting reaches the engine as volume 0 while the core keeps the level. In the "mute
        // button" row the core still says 40 and the engine 0.
        QTRY_COMPARE(core.engine()->volume(), mutedAfter ? 0.0 : volumeAfter);
        // The stored preference is the level too, not the silence of the engine, so a muted 40 is
        // kept as 40.
        QCOMPARE(rig->playables().playerVolume().playerVolume.value_or(-1), volumeAfter);
        // volume() and muted() are static, so the level outlives this page; it goes back to full
        // and unmuted for the rows and tests that follow.
        core.setVolume(100, false);
    }

    // The key map in each state of the page: what each key does and whether it is taken.
    void keyTable_data()
    {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QString>("state"); // controls, hidden, guide, full
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("after"); // nav=<n> controls= guide= full= digits=
        QTest::addColumn<bool>("rightToLeft");
        using O = PlayerKeys::Outcome;
        // Builds a row with exactly the column types declared above: the texts become QString and
        // the outcome an int, since Qt Test checks the type of each value it is given.
        const auto row = [](const char *name, bool live, const char *state, int key, O outcome, const char *after,
                            bool rightToLeft = false) {
            QTest::newRow(name) << live << QString::fromLatin1(state) << key << int(outcome) << QString::fromLatin1(after)
                                << rightToLeft;
        };
        row("volume up in the guide", true, "guide", Qt::Key_VolumeUp, O::handled, "volume=55 guide=1");
        row("minus", false, "controls", Qt::Key_Minus, O::handled, "volume=45");
        // The list opens at index 1, so "up" means the lower index 0 and "down" the higher index
        // 2. The channel keys move this way on episodes too.
        row("channel up with controls", true, "controls", Qt::Key_ChannelUp, O::handled, "nav=0");
        row("channel down on episodes", false, "hidden", Qt::Key_ChannelDown, O::handled, "nav=2");
        row("digit on live", true, "hidden", Qt::Key_4, O::handled, "digits=4");
        // A film has no numbers to enter, so the digit is passed on and the digit box stays empty.
        row("digit on a film", false, "hidden", Qt::Key_4, O::passed, "digits=");
        row("guide key opens", true, "hidden", Qt::Key_G, O::handled, "guide=1 controls=0");
        row("guide: right closes", true, "guide", Qt::Key_Right, O::handled, "guide=0");
        row("guide: back closes", true, "guide", Qt::Key_Back, O::handled, "guide=0");
        // Only the key that points away from the guide closes it; the other arrow is passed on
        // with the guide still open.
        row("guide: left passed", true, "guide", Qt::Key_Left, O::passed, "guide=1");
        row("full: back leaves", true, "full", Qt::Key_Back, O::handled, "full=0 controls=1");
        row("full: escape leaves", true, "full", Qt::Key_Escape, O::handled, "full=0 controls=1");
        row("controls: back hides", true, "controls", Qt::Key_Back, O::handled, "controls=0");
        row("controls: escape hides", false, "controls", Qt::Key_Escape, O::handled, "controls=0");
        row("controls: arrow passed", true, "controls", Qt::Key_Left, O::passed, "controls=1");
        // With nothing left to dismiss, Back is not taken, whereas Escape in the next row returns
        // the outcome close.
        row("hidden: back passed", true, "hidden", Qt::Key_Back, O::passed, "controls=0");
        row("hidden: escape closes", true, "hidden", Qt::Key_Escape, O::close, "");
        // focusPlay is an answer to the caller: the handler shows the controls itself and reports
        // that the play button should get the focus.
        row("hidden: ok plays", true, "hidden", Qt::Key_Return, O::focusPlay, "controls=1");
        row("hidden: left opens guide", true, "hidden", Qt::Key_Left, O::handled, "guide=1");
        row("hidden: up zaps", true, "hidden", Qt::Key_Up, O::handled, "nav=0");
        row("hidden: down zaps", true, "hidden", Qt::Key_Down, O::handled, "nav=2");
        // On a film Up brings the controls instead of changing the entry, so the index stays at 1.
        row("hidden film: up shows controls", false, "hidden", Qt::Key_Up, O::focusPlay, "controls=1 nav=1");
        row("hidden film: left seeks", false, "hidden", Qt::Key_Left, O::handled, "controls=0");
        row("hidden: other key passed", true, "hidden", Qt::Key_X, O::passed, "");
        row("last channel without one", true, "hidden", Qt::Key_L, O::handled, "toast=No previous channel yet");
        row("backspace on a film passed", false, "hidden", Qt::Key_Backspace, O::passed, "");
        // Right to left the mini guide stands at the right: Right opens it and Left closes it.
        row("right to left: right opens guide", true, "hidden", Qt::Key_Right, O::handled, "guide=1", true);
        // The key is still taken although no guide opens, so handled alone does not prove that a
        // guide came up; that is why guide=0 is checked as well.
        row("right to left: left shows no guide", true, "hidden", Qt::Key_Left, O::handled, "guide=0", true);
        row("right to left: left closes guide", true, "guide", Qt::Key_Left, O::handled, "guide=0", true);
        row("right to left: right in the guide passed", true, "guide", Qt::Key_Right, O::passed, "guide=1", true);
    }
    void keyTable()
    {
        QFETCH(bool, live);
        QFETCH(QString, state);
        QFETCH(int, key);
        QFETCH(int, outcome);
        QFETCH(QString, after);
        QFETCH(bool, rightToLeft);
        PlayerRig rig;
        // The middle one of three entries has a neighbour on both sides, so a step up (0), a step
        // down (2) and no step (1) can be told apart.
        PlayerScreen *page = rig.open(pageOf(live ? channels(rig, 3) : episodes(rig, 3), 1));
        PlayerCore &core = page->core();
        PlayerChrome &chrome = page->chrome();
        // From 50 one step of 5 gives 55 or 45, well away from both ends of the range.
        core.setVolume(50, false);
        // The guide rows hide the controls before the guide opens, so both states start from the
        // same place.
        if (state == u"hidden" || state == u"guide")
            chrome.hideControls();
        if (state == u"guide")
            chrome.openGuide();
        if (state == u"full") {
            chrome.bumpControls();
            chrome.toggleFullscreen();
        }
        if (state == u"controls")
            chrome.bumpControls();
        // A handler of its own over the page's core and chrome returns the outcome directly, and
        // the reading direction can be given as an argument without turning the page round.
        PlayerKeys keys(core, chrome);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCOMPARE(int(keys.handle(press, rightToLeft)), outcome);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        // A release is passed on whatever the press did, so one keystroke acts only once.
        QCOMPARE(keys.handle(release), PlayerKeys::Outcome::passed);
        // A toast text contains blanks, so this form is compared whole instead of being split into
        // checks; mid(6) cuts off "toast=".
        if (after.startsWith(u"toast="))
            QCOMPARE(chrome.toast().value_or(QString()), after.mid(6));
        else for (const QString &check : after.split(u' ', Qt::SkipEmptyParts)) {
            // Each check reads name=value. "digits=" gives an empty value and so asks for an empty
            // digit box, and an empty column leaves just the two outcomes above to be checked.
            const QString name = check.section(u'=', 0, 0);
            const QString value = check.section(u'=', 1);
            if (name == u"nav")
                QCOMPARE(core.navigationIndex(), value.toInt());
            else if (name == u"controls")
                QCOMPARE(chrome.controlsVisible(), value == u"1");
            else if (name == u"guide")
                QCOMPARE(chrome.guideOpen(), value == u"1");
            else if (name == u"full")
                QCOMPARE(chrome.fullscreen(), value == u"1");
            else if (name == u"digits")
                QCOMPARE(chrome.digits(), value);
            else if (name == u"volume")
                QCOMPARE(PlayerCore::volume(), value.toDouble());
        }
        if (chrome.fullscreen())
            chrome.toggleFullscreen();
        rig.server.closeAll();
    }

    // Digits name an entry by its number; the last four typed count.
    void numberEntry_data()
    {
        QTest::addColumn<QList<int>>("digits");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<QString>("box");
        // The leading zero is harmless: 07 is number 7, at index 6.
        QTest::newRow("0 then 7") << QList<int>{0, 7} << 6 << "" << "Channel 7";
        // Numbers start at 1, so 0 names nothing. The page stays on index 2 and says so in the
        // toast.
        QTest::newRow("0 alone") << QList<int>{0} << 2 << "No channel 0" << "No channel";
        // Five digits typed leave 2345, as the first one drops out. With eight channels there is
        // no such entry, so index 2 stays.
        QTest::newRow("last four") << QList<int>{1, 2, 3, 4, 5} << 2 << "No channel 2345" << "No channel";
        // The number of the channel already open is a valid entry, so there is no toast and the
        // index does not move.
        QTest::newRow("current") << QList<int>{3} << 2 << "" << "Channel 3";
    }
    void numberEntry()
    {
        QFETCH(QList<int>, digits);
        QFETCH(int, index);
        QFETCH(QString, toast);
        QFETCH(QString, box);
        PlayerRig rig;
        // Eight channels opened at index 2, which is Channel 3.
        PlayerScreen *page = rig.open(pageOf(channels(rig, 8), 2));
        PlayerChrome &chrome = page->chrome();
        for (int d : digits)
            QTest::keyClick(page, Qt::Key(Qt::Key_0 + d));
        // The box names its match while the entry is still pending, so it has to be read before
        // the digits are cleared.
        QCOMPARE(chrome.digitsTitle(), box);
        QCOMPARE(chrome.digits().size(), std::min<qsizetype>(4, digits.size()));
        // The entry takes effect by itself after a pause and empties the box, so the index and the
        // toast are read only once it is empty.
        QTRY_VERIFY(chrome.digits().isEmpty());
        QCOMPARE(page->core().navigationIndex(), index);
        QCOMPARE(chrome.toast().value_or(QString()), toast);
        rig.server.closeAll();
    }

    // Escape in full screen with the controls shown leaves full screen, then hides the
    // controls, then closes the page; the back arrow closes at once.
    void escapeChain()
    {
        PlayerRig rig;
        PlayerScreen *page = rig.open(pageOf(channels(rig, 2)));
        QSignalSpy closing(page, &PlayerScreen::closeRequested);
        page->chrome().bumpControls();
        page->chrome().toggleFullscreen();
        page->setFocus();
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(!page->chrome().fullscreen());
        QVERIFY(page->chrome().controlsVisible());
        QTest::keyClick(page, Qt::Key_Escape);
        QVERIFY(!page->chrome().controlsVisible());
        // Two presses have only undone full screen and the controls; the page must not have asked
        // to close yet.
        QCOMPARE(closing.count(), 0);
        QTest::keyClick(page, Qt::Key_Escape);
        QCOMPARE(closing.count(), 1);
        // closeRequested is only a request, so the page is still there after Escape and can be
        // used for the back arrow. That closes with the controls showing, with no step in between,
        // and the count goes from 1 to 2.
        page->chrome().bumpControls();
        auto *back = page->findChild<QAbstractButton *>("player-back");
        back->click();
        QCOMPARE(closing.count(), 2);
        rig.server.closeAll();
    }

    // The controls of a live channel and of a film.
    void barControls()
    {
        PlayerRig rig;
        // The last of two channels: there is a previous one but no next one, so only one of the
        // two buttons may show.
        PlayerScreen *page = rig.open(pageOf(channels(rig, 2), 1));
        // A widget that does not exist and one that is hidden both count as not shown. isVisible
        // also needs visible parents, so the controls are brought up before asking.
        const auto shown = [page](const char *name) {
            auto *w = page->findChild<QWidget *>(QString::fromLatin1(name));
            return w && w->isVisible();
        };
        page->chrome().bumpControls();
        QVERIFY(shown("player-prev"));
        QVERIFY(!shown("player-next"));
        QVERIFY(shown("player-guide"));
        QVERIFY(shown("player-favourite"));
        QVERIFY(!shown("player-fit"));
        QVERIFY(!shown("playerProgress"));
        QVERIFY(!shown("player-go-live"));
        page->core().toggleFavourite();
        QCOMPARE(page->chrome().toast().value_or(QString()), QStringLiteral("Added to Favourites"));
        // Index 1 is the channel with id 2, hence the key live:2.
        QVERIFY(rig->viewers().isFavouriteChannel(QStringLiteral("live:2")));

        PlayerScreen *film = rig.open(pageOf(episodes(rig, 2), 0));
        film->chrome().bumpControls();
        const auto filmShown = [film](const char *name) {
            auto *w = film->findChild<QWidget *>(QString::fromLatin1(name));
            return w && w->isVisible();
        };
        QVERIFY(filmShown("player-fit"));
        QVERIFY(filmShown("player-next-episode"));
        QVERIFY(!filmShown("player-guide"));
        QVERIFY(!filmShown("player-last"));
        // The progress bar may come only some time after the film was opened, so it is waited for
        // rather than read at once.
        QTRY_VERIFY_WITH_TIMEOUT(filmShown("playerProgress"), 10000);
        // One step from Fit leads to "Zoom / fill". The toast shows that label, while the setting
        // stores the value "cover".
        film->chrome().cycleFit();
        QCOMPARE(film->chrome().toast().value_or(QString()), QStringLiteral("Picture: Zoom / fill"));
        QCOMPARE(rig->settings().playback().videoFit(), QStringLiteral("cover"));
        rig.server.closeAll();
    }

    // A film's controls in Arabic: the bar mirrored with the rest of the page (Back at the top
    // right, the elapsed time at the right, the bar filling from the right), the times reading
    // left to right, and with the controls hidden Left seeks forward, the way the bar runs.
    void arabicFilmOverlay_data() { overlayScreenshot_data(); }
    void arabicFilmOverlay()
    {
        QFETCH(QSize, size);
        // Made before the rig, so the page is built in Arabic, and destroyed after it, so the
        // language lasts as long as the page does.
        const InLanguage arabic(QStringLiteral("ar"));
        QVERIFY(arabic.loaded());
        // A programme line's range reads left to right as one piece inside the Arabic line.
        const QString line = Luro::tr("{0} · Now: {1}  {2}–{3}", {2, Luro::bidi(QStringLiteral("News 24")),
                                                                 Luro::ltrText(QStringLiteral("20:00")),
                                                                 Luro::ltrText(QStringLiteral("21:00"))});
        // U+2066 opens a left-to-right isolate and U+2069 closes it. Each time has its own pair,
        // and a further pair holds the whole range, so the Arabic text around it cannot swap start
        // and end.
        QVERIFY2(line.contains(QStringLiteral("\u2066\u206620:00\u2069–\u206621:00\u2069\u2069")), qPrintable(line));

        PlayerRig rig;
        // Set before the page opens, so that it is laid out from right to left from the start.
        rig.scope->setLayoutDirection(Qt::RightToLeft);
        PlayerScreen *page = rig.open(pageOf(episodes(rig, 2), 0), size);
        PlayerCore &core = page->core();
        // More than 2 s must have played so that a part of the bar is filled. The film is then
        // paused, which keeps times and bar still for the screenshot and the checks after it.
        QTRY_VERIFY_WITH_TIMEOUT(core.playing() && core.position() > 2s && !core.buffering(), 15000);
        core.toggle();
        QTRY_VERIFY_WITH_TIMEOUT(!core.playing(), 5000);
        page->chrome().bumpControls();
        QCoreApplication::processEvents();
        const QImage shot = page->grab().toImage();
        QVERIFY(shot.save(Screenshots::dir() + QStringLiteral("/player-film-ar-%1x%2.png").arg(size.width()).arg(size.height())));

        // Widgets sit in nested parents, so their position is mapped to the page; only then can
        // they be compared with each other and with the screenshot.
        const auto geometryOf = [page](const char *name) {
            const QWidget *w = page->findChild<QWidget *>(QString::fromLatin1(name));
            return w ? QRect(w->mapTo(page, QPoint(0, 0)), w->size()) : QRect();
        };
        QVERIFY(geometryOf("player-back").left() > size.width() / 2);
        const QRect track = geometryOf("playerProgress");
        // From left to right the page must show the remaining time, the bar and the elapsed time,
        // the reverse of the usual order.
        QVERIFY(geometryOf("playerElapsed").left() > track.right());
        QVERIFY(geometryOf("playerRemaining").right() < track.left());
        QVERIFY(geometryOf("player-rewind").left() > geometryOf("player-forward").right());
        const auto *elapsed = page->findChild<QLabel *>(QStringLiteral("playerElapsed"));
        const auto *remaining = page->findChild<QLabel *>(QStringLiteral("playerRemaining"));
        // Both texts open with a left-to-right isolate. For the remaining time this keeps the
        // minus sign in front of the digits.
        QVERIFY2(elapsed->text().startsWith(QChar(0x2066)), qPrintable(elapsed->text()));
        QVERIFY2(remaining->text().startsWith(QStringLiteral("\u2066-")), qPrintable(remaining->text()));
        // The elapsed share (a few seconds of 70) is filled at the bar's right end only.
        const int inset = qRound(Ui::u(7)) + 2;
        // The two 3 by 3 patches mirror each other. With an inset of 9 the right one covers right
        // - 11 to right - 9 and the left one left + 9 to left + 11. A little over 2 s of 70 fills
        // about 3% of the bar, so the patch has to lie close to the end.
        const QRect rightEnd(track.right() - inset - 2, track.center().y() - 1, 3, 3);
        const QRect leftEnd(track.left() + inset, track.center().y() - 1, 3, 3);
        QVERIFY(anyPixelNear(shot, rightEnd, N3::accent(), 40));
        QVERIFY(!anyPixelNear(shot, leftEnd, N3::accent(), 40));

        // Controls hidden: Left goes on by ten seconds, Right back again.
        const auto before = core.position();
        page->chrome().hideControls();
        QTest::keyClick(page, Qt::Key_Left);
        // The film was paused above, so playing on does not carry the position this far. Asking
        // for 8 s instead of the full 10 leaves room for a seek that lands a little short.
        QTRY_VERIFY_WITH_TIMEOUT(core.position() > before + 8s, 5000);
        QTest::keyClick(page, Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(core.position() < before + 2s, 5000);
        rig.server.closeAll();
    }

    // The controls overlay over a playing picture, at both window sizes.
    void overlayScreenshot_data()
    {
        // The Arabic film test takes its rows from here as well, so a size added here runs in both
        // tests.
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void overlayScreenshot()
    {
        QFETCH(QSize, size);
        PlayerRig rig;
        PlayerScreen *page = rig.open(pageOf(channels(rig, 3), 1), size);
        PlayerCore &core = page->core();
        QTRY_VERIFY_WITH_TIMEOUT(core.playing() && core.position() > 1s && !core.buffering(), 15000);
        // The frame may reach the window's size later than playback starts, and the pixel checks
        // below count on a picture that fills the page.
        QTRY_VERIFY_WITH_TIMEOUT(core.video()->frame().size() == size, 5000);
        page->chrome().bumpControls();
        // Lets pending layout and paint events run, so the controls just shown are in the grabbed
        // image.
        QCoreApplication::processEvents();
        const QImage shot = page->grab().toImage();
        const QString file = Screenshots::dir() + QStringLiteral("/player-overlay-%1x%2.png").arg(size.width()).arg(size.height());
        QVERIFY(shot.save(file));
        QCOMPARE(shot.size(), size);
        // The test picture fills the middle of the frame (4:3 inside 16:9, black at the sides).
        QVERIFY(!Screenshots::near(shot.pixelColor(size.width() / 2, size.height() / 2), Qt::black, 20));
        // A 4:3 picture 720 high is 960 wide, which leaves 160 black pixels on each side of 1280,
        // so x = 4 lies well inside the left one.
        QVERIFY(Screenshots::near(shot.pixelColor(4, size.height() / 2), Qt::black, 12));
        // The LIVE badge on the danger colour, right of the title in the top bar.
        auto *badge = page->findChild<QWidget *>("playerBadge");
        QVERIFY(badge->isVisible());
        // The rectangle is drawn in by 2 pixels on each side, so the colour has to be found inside
        // the badge and not at its edge.
        QVERIFY(anyPixelNear(shot, badge->geometry().adjusted(2, 2, -2, -2), N3::danger()));
        // The shade darkens the bottom bar; the large play button sits there.
        auto *play = page->findChild<QWidget *>("play");
        QVERIFY(play->isVisible());
        QVERIFY(play->geometry().bottom() < size.height());
        // The top of the button must lie in the lowest quarter of the page: below y = 540 at a
        // height of 720, below 810 at 1080.
        QVERIFY(play->mapTo(page, QPoint(0, 0)).y() > size.height() * 3 / 4);
        const QRect title = page->findChild<QWidget *>("playerTitle")->geometry();
        // One pixel near white is enough, so the check does not depend on the font or on the shape
        // of the letters.
        QVERIFY(anyPixelNear(shot, title, Qt::white, 40));
        rig.server.closeAll();
    }
};

// The class has Q_OBJECT but is defined in a .cpp file, so its moc file has to be included here,
// after the class.
LURO_TEST(TestPlayerScreen)
#include "tst_player_screen.moc"
