/*
 * Tests the player's menus and what they rest on: the sleep timer, the list of entries, the
 * hand-over to a TV, the stream details and the choice between accounts. PlayerMenus acts on a
 * FakeSession, which records toasts, closes, bumps and reopened entries for the tests to compare.
 * Dialog tests start a task, wait for its dialog by name, send keys to the focused widget and then
 * wait for the task to finish. The sleep test moves two things by hand: the rig's clock for
 * sleepCheck() and the rig's timers for the prompt's countdown.
 */
#include "extras_rig.h"

#include "state/catalogues.h"
#include "state/playables.h"
#include "state/sources.h"
#include "support/kit_test.h"
#include "support/test_registry.h"

#include "platform/media/video_controller.h"
#include "services/playback/engine_tuning.h"
#include "services/playback/sleep_timer.h"
#include "services/playback/stream_info.h"
#include "services/settings/settings_store.h"
#include "services/sources/merged_live_provider.h"
#include "ui/screens/player/extras/player_dialog.h"
#include "ui/screens/player/extras/player_menus.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

using namespace std::chrono_literals;

using Props = QHash<QString, QString>;

namespace {

// The key doubles as the title. The default URL is a filler for tests that do not look at it;
// watchFromAnotherAccount() passes the provider's own.
Playable entry(const QString &key, bool live, const QString &url = QStringLiteral("http://127.0.0.1:9/x"))
{
    Playable p;
    p.key = key;
    p.isLive = live;
    p.url = url;
    p.title = key;
    return p;
}

// Keeps the menu's order, so comparing the result checks the order as well as the entries.
QStringList labels(const QList<PlayerMenus::Entry> &entries)
{
    QStringList out;
    for (const auto &e : entries)
        out << e.label;
    return out;
}

// Links to a TV that exists only here. `sent` collects each command as compact JSON and must
// outlive the links. `replies` and `approvals` are handed out front to back, one for each call.
PlayerLinks sendingLinks(QStringList *sent, QList<TvReply> replies, QList<TvReply> approvals = {})
{
    PlayerLinks links;
    links.pickTv = [](QWidget *) -> QCoro::Task<std::optional<TvDevice>> { co_return TvDevice{"tv1", "Lounge TV"}; };
    // Shared, so that copies of the function object take from one queue. The lambda is a coroutine
    // whose captures stay in the function object, so that object has to live until the task ends.
    auto queue = std::make_shared<QList<TvReply>>(std::move(replies));
    links.send = [sent, queue](TvDevice, QJsonObject command) -> QCoro::Task<TvReply> {
        sent->append(QString::fromUtf8(QJsonDocument(command).toJson(QJsonDocument::Compact)));
        // With no replies left, a default TvReply comes back instead of a takeFirst() on an empty
        // list.
        co_return queue->isEmpty() ? TvReply{} : queue->takeFirst();
    };
    auto approved = std::make_shared<QList<TvReply>>(std::move(approvals));
    links.approveKidsHandoff = [approved](QWidget *, TvDevice, QJsonObject, TvReply) -> QCoro::Task<TvReply> {
        // Nothing queued stands for a declined PIN: a failed reply with the reason "cancelled".
        co_return approved->isEmpty() ? TvReply{false, "cancelled", {}} : approved->takeFirst();
    };
    // Joins both arguments, so that a toast such as "offline@Lounge TV" proves that the reason and
    // the TV's name arrived.
    links.why = [](const QString &why, const QString &name) { return why + QStringLiteral("@") + name; };
    return links;
}

} // namespace

class MenusTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this once after the last test, so the engines made by the tests are waited for
    // before the class is done.
    void cleanupTestCase() { MediaEngine::waitForReleases(); }
    void sleepWords_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("words");
        // Under a minute there is one fixed text. From there on, part minutes round up before
        // hours are split off: 61 s is 2 min, 3601 s is 61 min and so "1 h 1 min", 7199 s is 120
        // min and so "2 h".
        QTest::newRow("59 s") << 59 << "<1 min";
        QTest::newRow("60 s") << 60 << "1 min";
        QTest::newRow("61 s") << 61 << "2 min";
        QTest::newRow("3600 s") << 3600 << "1 h";
        QTest::newRow("3601 s") << 3601 << "1 h 1 min";
        QTest::newRow("5400 s") << 5400 << "1 h 30 min";
        QTest::newRow("7199 s") << 7199 << "2 h";
    }
    void sleepWords()
    {
        QFETCH(int, seconds);
        QFETCH(QString, words);
        QCOMPARE(SleepTimer::words(std::chrono::seconds(seconds)), words);
    }

    void sleepTimerValue()
    {
        SleepTimer t;
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'000'000);
        // A timer that is not set gives an empty value, which differs from the zero of one that
        // has run out.
        QVERIFY(!t.left(now));
        QCOMPARE(t.set(15, now), now.addSecs(900));
        // 15 minutes are 900 s. The end itself counts as due, the second before it does not.
        QVERIFY(!t.due(now.addSecs(899)));
        QVERIFY(t.due(now.addSecs(900)));
        // 100 s past the end the rest is held at zero and does not turn negative.
        QCOMPARE(*t.left(now.addSecs(1000)), 0ms);
        // A factor, not a level: with 30 of the last 60 s left it is 0.5, and with more than a
        // minute left it stays at 1.0.
        QCOMPARE(SleepTimer::volume(30s), 0.5);
        QCOMPARE(SleepTimer::volume(90s), 1.0);
        // Zero minutes means off, so no end time comes back.
        QVERIFY(!t.set(0, now));
    }

    // The fade of the last minute, the pause with the still-watching prompt, the page closing
    // 120 s later unanswered, and "Keep watching" bringing the volume back.
    void sleepFadeAndPrompt()
    {
        KitTest::Environment env;
        ExtrasRig rig;
        QWidget page;
        FakeSession session(&page);
        MediaEngine engine(testEngineConfig());
        // The menus reach the volume through the session's player, so the engine is set before a
        // time is chosen.
        session.player = &engine;
        session.list = {entry("live:1", true)};
        QVERIFY(awaitTask(engine.setVolume(80)).ok());
        PlayerMenus menus(*rig, session);

        // The fade starts from the volume at this moment, 80 in this round.
        menus.chooseSleep(1);
        QCOMPARE(session.toasts.last(), QStringLiteral("Luro will stop in 1 min"));
        QVERIFY(menus.sleepTicking());
        QCOMPARE(menus.sleepWords(), QStringLiteral("1 min"));
        rig.clock.advance(30s);
        // Called directly in place of a tick. With 30 s left the factor is 0.5, so 80 becomes 40;
        // the engine takes the new volume over in its own time, hence the wait.
        menus.sleepCheck();
        QTRY_COMPARE(engine.volume(), 40.0);
        QVERIFY(menus.faded());

        rig.clock.advance(30s);
        // The minute is up. The sleep timer itself is over from here on, and the countdown below
        // belongs to the prompt.
        menus.sleepCheck();
        QVERIFY(session.userPaused);
        QVERIFY(session.asking);
        QVERIFY(!menus.sleep().running());
        QVERIFY(!menus.sleepTicking());
        // One second short of the 120 s must not close the page; the next second must.
        rig.timers.advance(119s);
        QCOMPARE(session.closes, 0);
        rig.timers.advance(1s);
        QCOMPARE(session.closes, 1);

        // Another round, answered in time.
        QVERIFY(awaitTask(engine.setVolume(60)).ok());
        menus.chooseSleep(15);
        // Leaves 10 s, so the volume is already being faded when the time runs out and
        // keepWatching() has something to restore.
        rig.clock.advance(15min - 10s);
        menus.sleepCheck();
        rig.clock.advance(10s);
        menus.sleepCheck();
        QVERIFY(session.asking);
        menus.keepWatching();
        QVERIFY(!session.asking && !session.userPaused);
        QTRY_COMPARE(engine.volume(), 60.0); // the volume noted when this time was chosen
        // Longer than the prompt's 120 s. The count stays at 1 because the answer ended the
        // countdown.
        rig.timers.advance(121s);
        QCOMPARE(session.closes, 1);

        // "Off" while running restores the volume and says so.
        QVERIFY(awaitTask(engine.setVolume(70)).ok());
        menus.chooseSleep(30);
        // 30 s before the end the factor is 0.5 again: 70 becomes 35.
        rig.clock.advance(29min + 30s);
        menus.sleepCheck();
        QTRY_COMPARE(engine.volume(), 35.0);
        menus.chooseSleep(0);
        QCOMPARE(session.toasts.last(), QStringLiteral("Sleep timer off"));
        QTRY_COMPARE(engine.volume(), 70.0);
        QVERIFY(!menus.sleepTicking());
    }

    // The sleep dialog checks "Off" only while no time is set; picking a row sets it.
    void sleepDialog()
    {
        KitTest::Environment env;
        ExtrasRig rig;
        QWidget page;
        page.resize(1280, 720);
        KitTest::activate(&page);
        FakeSession session(&page);
        session.list = {entry("live:1", true)};
        PlayerMenus menus(*rig, session);

        // Started without being awaited: the task stays open as long as the dialog does, and the
        // test has to go on to send the keys.
        auto run = startTask(menus.pickSleep());
        QWidget *dialog = waitForDialog(&page, QStringLiteral("player-sleep"));
        QVERIFY(dialog);
        auto *off = dialog->findChild<DialogRow *>(QStringLiteral("player-sleep-0"));
        QCOMPARE(off->mark(), DialogRow::Mark::check);
        // Two Downs from the row that has the focus at the start lead to 30 minutes.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(run->finished);
        QVERIFY(menus.sleep().running());
        QCOMPARE(*menus.sleep().until(), rig.clock.now().addSecs(30 * 60));
        // Closing the dialog bumps the session once, by a pick here and by Escape in the second
        // round, which brings the count to 2.
        QCOMPARE(session.bumps, 1);

        auto again = startTask(menus.pickSleep());
        dialog = waitForDialog(&page, QStringLiteral("player-sleep"));
        QCOMPARE(dialog->findChild<DialogRow *>(QStringLiteral("player-sleep-0"))->mark(), DialogRow::Mark::none);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(again->finished);
        QCOMPARE(session.bumps, 2);
        // Escape leaves the time chosen before in place; it does not count as "Off".
        QVERIFY(menus.sleep().running());
    }

    void entries_data()
    {
        // The form factor travels as an int and is cast back in entries(). The expected lists are
        // complete, so an extra entry fails as much as a lacking one.
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("live");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("kids");
        QTest::addColumn<bool>("startOver");
        QTest::addColumn<QStringList>("expected");
        const QString pic = "Picture size", sleep = "Sleep timer", send = "Send to TV", search = "Search / voice",
                      info = "Stream info", full = "Full screen";
        // In this table "Picture size" goes with live entries, "Full screen" is left out of the
        // compact menu, and neither desktop row has "Send to TV".
        QTest::newRow("live on a desktop") << int(FormFactor::desktop) << "live:1" << true << false << false << false
                                           << QStringList{pic, sleep, search, info, full};
        QTest::newRow("film on a desktop") << int(FormFactor::desktop) << "movie:1" << false << false << false << false
                                           << QStringList{sleep, search, info, full};
        QTest::newRow("compact phone, live") << int(FormFactor::phone) << "live:1" << true << true << false << false
                                             << QStringList{pic, sleep, send, search, info};
        QTest::newRow("tablet, kids") << int(FormFactor::tablet) << "live:1" << true << false << true << false
                                      << QStringList{pic, sleep, search, info, full};
        // A catch-up entry gets no "Send to TV". In the next row the session has a channel in
        // startOver, whose key handoverMessage() can send, and the entry appears.
        QTest::newRow("phone, catch-up") << int(FormFactor::phone) << "cu:live:1:5" << false << true << false << false
                                         << QStringList{sleep, search, info};
        QTest::newRow("phone, from its start") << int(FormFactor::phone) << "cu:live:1:5" << false << true << false
                                               << true << QStringList{sleep, send, search, info};
    }
    void entries()
    {
        QFETCH(int, form);
        QFETCH(QString, key);
        QFETCH(bool, live);
        QFETCH(bool, compact);
        QFETCH(bool, kids);
        QFETCH(bool, startOver);
        QFETCH(QStringList, expected);
        KitTest::Environment env(FormFactor(form), QSizeF(1280, 720));
        ExtrasRig rig;
        // Waited for before the menus are built, so that entries() sees Kids mode switched on.
        if (kids)
            QVERIFY(awaitTask(rig->settings().kids().setKidsMode(true)).ok());
        QWidget page;
        FakeSession session(&page);
        session.list = {entry(key, live)};
        session.opening = key;
        if (startOver)
            session.startOver = liveChannel("1", "One");
        QStringList sent;
        PlayerMenus menus(*rig, session, sendingLinks(&sent, {}));
        QCOMPARE(labels(menus.entries(compact)), expected);
        // An entry's key is made from its label; moreMenu() expects the focused row under such a
        // name.
        QCOMPARE(menus.entries(compact).first().key(), QStringLiteral("player-more-") + expected.first());
    }

    // What goes to the TV: a live channel at position 0, a film at its position, a programme
    // watched from its start as the channel's key with startOver.
    void handoverMessage()
    {
        KitTest::Environment env(FormFactor::phone);
        ExtrasRig rig;
        QWidget page;
        FakeSession session(&page);
        PlayerMenus menus(*rig, session);
        // The position is the same for the three messages, so the 0 in the first comes from the
        // entry being live.
        session.pos = 83'456ms;
        session.list = {entry("live:7", true)};
        QCOMPARE(menus.handoverMessage(),
                 (QJsonObject{{"do", "play"}, {"key", "live:7"}, {"posMs", 0}}));
        session.list = {entry("movie:3", false)};
        QCOMPARE(menus.handoverMessage(), (QJsonObject{{"do", "play"}, {"key", "movie:3"}, {"posMs", 83456}}));
        session.list = {entry("cu:live:7:1700000000", false)};
        // The channel's key takes the place of the "cu:" key. The position is kept, unlike for a
        // live entry.
        session.startOver = liveChannel("7", "Seven");
        QCOMPARE(menus.handoverMessage(),
                 (QJsonObject{{"do", "play"}, {"key", "live:7"}, {"posMs", 83456}, {"startOver", true}}));
    }

    // A hand-over that works closes the page; one that fails reopens the entry (live at the
    // edge) with the reason; a Kids-mode TV asks for its PIN and a declined PIN reopens quietly.
    void sendToTv()
    {
        KitTest::Environment env(FormFactor::phone);
        ExtrasRig rig;
        QWidget page;
        FakeSession session(&page);
        session.list = {entry("live:1", true), entry("live:2", true)};
        // The second entry plays, so a reopen at index 1 cannot be mistaken for a default of 0.
        session.index = 1;
        QStringList sent;
        PlayerMenus menus(*rig, session,
                          sendingLinks(&sent, {TvReply{true, {}, {}}, TvReply{false, "offline", {}}, TvReply{false, "kids", {}}}));

        QVERIFY(awaitTask(menus.sendToTv()).ok());
        QCOMPARE(session.snacks, QStringList{"Playing on Lounge TV"});
        QCOMPARE(session.closes, 1);

        // The second reply is a refusal. The playing entry is opened again, with nothing in the
        // second value as it is live, and the toast is the text made by links.why.
        QVERIFY(awaitTask(menus.sendToTv()).ok());
        QCOMPARE(session.opened.size(), 1);
        QCOMPARE(session.opened.last().first, 1);
        QVERIFY(!session.opened.last().second);
        QCOMPARE(session.toasts.last(), QStringLiteral("offline@Lounge TV"));

        const qsizetype toasts = session.toasts.size();
        // The "kids" reply leads to approveKidsHandoff, which has no approval queued and so
        // declines. The entry is opened again, but the toast count stays.
        QVERIFY(awaitTask(menus.sendToTv()).ok());
        QCOMPARE(session.opened.size(), 2);
        QCOMPARE(session.toasts.size(), toasts);
        // One command for each attempt; the approval goes through its own link and adds none.
        QCOMPARE(sent.size(), 3);
        QVERIFY(sent.first().contains("\"do\":\"play\""));
    }

    void streamInfoRows_data()
    {
        QTest::addColumn<Props>("properties");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("value");
        using P = QHash<QString, QString>;
        // Trailing zeros are dropped, so 25.000000 reads 25, while 29.97 keeps its decimals.
        QTest::newRow("whole frame rate") << P{{"container-fps", "25.000000"}} << "Frame rate" << "25 fps";
        QTest::newRow("fractional frame rate") << P{{"container-fps", "29.97"}} << "Frame rate" << "29.97 fps";
        // A value that cannot be read shows a dash, as does a size with only one of its two
        // numbers below.
        QTest::newRow("unreadable frame rate") << P{{"container-fps", "n/a"}} << "Frame rate" << "—";
        QTest::newRow("resolution") << P{{"width", "1920"}, {"height", "1080"}} << "Resolution" << "1920 × 1080";
        QTest::newRow("no width") << P{{"height", "1080"}} << "Resolution" << "—";
        // The video codec is cut at the first space and keeps its case; the audio codec in the
        // next row is put in capitals.
        QTest::newRow("video codec first word") << P{{"video-codec", "h264 (High)"}} << "Video" << "h264";
        QTest::newRow("audio") << P{{"audio-codec-name", "aac"}, {"audio-params/channel-count", "6"}} << "Audio"
                               << "AAC · 6 ch";
        // An output format that begins with "spdif-" means the sound leaves undecoded; what
        // follows the prefix, in capitals, names the format.
        QTest::newRow("passthrough") << P{{"audio-out-params/format", "spdif-eac3"}} << "Sound out"
                                     << "To the soundbar as EAC3 (passthrough)";
        QTest::newRow("decoded") << P{{"audio-out-params/format", "floatp"}, {"audio-out-params/channel-count", "2"}}
                                 << "Sound out" << "Decoded by Luro, 2 ch";
        // The two parts are added: 4,500,000 + 128,000 = 4,628,000 bit/s, shown as 4.6 Mbps. Audio
        // without video gives a dash, not a total that is far too low.
        QTest::newRow("bitrate") << P{{"video-bitrate", "4500000"}, {"audio-bitrate", "128000"}} << "Bitrate"
                                 << "4.6 Mbps";
        QTest::newRow("audio bitrate alone") << P{{"audio-bitrate", "128000"}} << "Bitrate" << "—";
        QTest::newRow("software decoder") << P{{"hwdec-current", "no"}} << "Decoder" << "software";
        // Rounded to the nearest whole second, so 7.6 becomes 8.
        QTest::newRow("buffered") << P{{"demuxer-cache-duration", "7.6"}} << "Buffered" << "8 s";
    }
    void streamInfoRows()
    {
        // The alias Props is needed here because the comma in QHash<QString, QString> would split
        // the macro's arguments.
        QFETCH(Props, properties);
        QFETCH(QString, row);
        QFETCH(QString, value);
        const StreamInfo info = streamInfoFrom(properties, false);
        // Stays empty if no row has the label. The expected values all hold text, so a missing row
        // fails the comparison.
        QString found;
        for (const auto &r : info.rows)
            if (r.label == row)
                found = r.value;
        QCOMPARE(found, value);
    }

    void streamInfoChips()
    {
        using P = QHash<QString, QString>;
        QCOMPARE(streamInfoFrom(P{{"width", "3840"}, {"height", "2160"}}, false).chips(), QStringList{"4K picture"});
        // The width alone does not earn the 4K chip: 3840 × 1600 gets none.
        QCOMPARE(streamInfoFrom(P{{"width", "3840"}, {"height", "1600"}}, false).chips(), QStringList());
        // The second argument says whether there are subtitles. Two channels add no surround chip;
        // six do in the next check.
        QCOMPARE(streamInfoFrom(P{{"audio-params/channel-count", "2"}}, true).chips(),
                 QStringList{"Subtitles available"});
        QCOMPARE(streamInfoFrom(P{{"audio-params/channel-count", "6"}}, false).chips(), QStringList{"Surround sound"});
        // The third argument is the text of an interruption; its row is appended after the others.
        const StreamInfo withBreak = streamInfoFrom({}, false, QStringLiteral("Stalled at 20:05"));
        QCOMPARE(withBreak.rows.last().label, QStringLiteral("Last interruption"));
    }

    // The panel over a real engine: the stream's own size, frame rate and codecs; "Close" ends it.
    void streamInfoPanel()
    {
        LURO_REQUIRE_EXTRAS_MEDIA();
        KitTest::Environment env(FormFactor::desktop, QSizeF(1280, 720));
        ExtrasRig rig;
        QWidget page;
        page.resize(1280, 720);
        KitTest::activate(&page);
        FakeSession session(&page);
        MediaEngine engine(testEngineConfig());
        auto video = videoControllerFor(&engine, false);
        // The file is open before the menus ask for its details, so the size, rate and codecs can
        // come from the stream itself.
        QVERIFY(openLocal(engine, ExtrasMedia::files().twoAudio));
        session.player = &engine;
        session.list = {entry("movie:1", false)};
        PlayerMenus menus(*rig, session);

        auto run = startTask(menus.streamInfo());
        QWidget *dialog = waitForDialog(&page, QStringLiteral("player-stream-info"));
        QVERIFY(dialog);
        // A value's label is found under "stream-info-" and the row's name, spaces included, as in
        // "stream-info-Frame rate".
        QCOMPARE(dialog->findChild<QLabel *>("stream-info-Resolution")->text(), QStringLiteral("320 × 180"));
        QCOMPARE(dialog->findChild<QLabel *>("stream-info-Frame rate")->text(), QStringLiteral("25 fps"));
        QCOMPARE(dialog->findChild<QLabel *>("stream-info-Video")->text(), QStringLiteral("h264"));
        QVERIFY(dialog->findChild<QLabel *>("stream-info-Audio")->text().startsWith("AAC · "));
        // The close button has the focus from the start, so Return alone ends the dialog and its
        // task.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("stream-info-close"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(run->finished);
        QCOMPARE(session.bumps, 1);
    }

    // Another account's copy of the channel: the playing copy is marked and focused; choosing
    // the other switches and says from where; choosing the playing one changes nothing.
    void watchFromAnotherAccount()
    {
        KitTest::Environment env(FormFactor::desktop, QSizeF(1280, 720));
        ExtrasRig rig;
        auto backup = std::make_shared<GuideSource>();
        backup->channels = {liveChannel("1", "Channel 1")};
        backup->addresses.insert("1", "http://127.0.0.1:9/backup/1");
        // Channel 1 is in both accounts and Channel 2 only in the main one, so the first is the
        // one with a choice.
        rig.source->channels = {liveChannel("1", "Channel 1"), liveChannel("2", "Channel 2")};
        auto merged = std::make_shared<MergedLiveProvider>(
            rig.source, QList<MergedLiveExtra>{MergedLiveExtra{1, "Backup TV", backup}}, "Main", rig.clock);
        QVERIFY(awaitTask(rig->sources().activate(merged, false)).ok());
        // byKey() looks in the loaded catalogue, so loading has to finish first.
        QVERIFY(awaitTask(rig->catalogues().ensureLoaded(MediaKind::live)).ok());
        const std::optional<MediaItem> channel = rig->catalogues().byKey("live:1");
        QVERIFY(channel);
        QCOMPARE(rig->sources().sourcesFor(*channel).size(), 2);

        QWidget page;
        page.resize(1280, 720);
        KitTest::activate(&page);
        FakeSession session(&page);
        // Takes the URL that livePlayable() gives for this channel, not the filler of entry(), so
        // that the entry matches one of the copies on offer; row 0 is expected to be marked as the
        // playing one.
        session.list = {entry("live:1", true, rig->playables().livePlayable(*channel).url)};
        session.opening = "live:1";
        PlayerMenus menus(*rig, session);
        QVERIFY(labels(menus.entries(false)).contains("Watch from another account"));

        auto run = startTask(menus.pickSource());
        QWidget *dialog = waitForDialog(&page, QStringLiteral("player-watch-from"));
        QVERIFY(dialog);
        auto *first = dialog->findChild<DialogRow *>("player-source-0");
        auto *second = dialog->findChild<DialogRow *>("player-source-1");
        QCOMPARE(first->mark(), DialogRow::Mark::radioOn);
        QCOMPARE(second->mark(), DialogRow::Mark::radioOff);
        QCOMPARE(second->text(), QStringLiteral("Backup TV"));
        QCOMPARE(QApplication::focusWidget(), first);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(run->finished);
        QCOMPARE(session.sourcesUsed.size(), 1);
        QCOMPARE(session.sourcesUsed.first().first, QStringLiteral("live:1"));
        QCOMPARE(session.toasts, QStringList{"Now playing from Backup TV"});

        auto same = startTask(menus.pickSource());
        QVERIFY(waitForDialog(&page, QStringLiteral("player-watch-from")));
        // Return without a Down confirms the focused copy, so neither the number of switches nor
        // that of toasts goes up.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(same->finished);
        QCOMPARE(session.sourcesUsed.size(), 1);
        QCOMPARE(session.toasts.size(), 1);
    }

    // The menu runs the chosen row's action; dismissed, it only restarts the hide timer.
    void moreMenu()
    {
        KitTest::Environment env(FormFactor::desktop, QSizeF(1280, 720));
        ExtrasRig rig;
        QWidget page;
        page.resize(1280, 720);
        KitTest::activate(&page);
        FakeSession session(&page);
        session.list = {entry("live:1", true)};
        PlayerMenus menus(*rig, session);

        auto run = startTask(menus.more(false));
        QWidget *dialog = waitForDialog(&page, QStringLiteral("player-more"));
        QVERIFY(dialog);
        // "Picture size" comes first for a live entry, and the menu opens with the focus on its
        // first row.
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("player-more-Picture size"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(run->finished);
        // The session counts each run of the "Picture size" action here, which shows that Return
        // reached it.
        QCOMPARE(session.fits, 1);
        QCOMPARE(session.holds, 1);

        auto dismissed = startTask(menus.more(false));
        QVERIFY(waitForDialog(&page, QStringLiteral("player-more")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY(dismissed->finished);
        // The count covers both runs of the menu. That fits stays at 1 shows that Escape ran no
        // action.
        QCOMPARE(session.bumps, 2);
        QCOMPARE(session.fits, 1);
    }
};

// The moc include has to follow the class, since Q_OBJECT stands in a .cpp file and the generated
// code needs the full definition.
LURO_TEST(MenusTest)
#include "tst_menus.moc"
