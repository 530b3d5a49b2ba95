/*
 * Checks the remote page's own rules against a TV that answers when told to: how commands queue,
 * what a failure shows, when the status is polled, and which controls, sheets and settings the
 * page offers. Most tests open the page in a rig, answer its first status and then compare the
 * list of commands sent with what the buttons should have caused. That first status stays in the
 * list, so counts begin at one. Delays run on manual timers, which move when a test advances them,
 * while the QTRY checks wait in real time for work that finishes through the event loop.
 */
#include "remote_rig.h"

#include "support/await.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/settings/setup_preferences.h"
#include "ui/screens/link/link_dialogs.h"

#include "services/settings/look_preferences.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/remote/remote_controls.h"
#include "ui/screens/remote/remote_screen.h"
#include "ui/screens/remote/remote_sheets.h"

#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// The device name in this sentence is the one the rig's tv() gives, so the two have to change
// together.
const QString kOffline = QStringLiteral("Couldn't reach Lounge TV. Is Luro open on it?");

LinkReply refused(const QString &why)
{
    return LinkReply::refused(why);
}

// Success without data is enough for a key or a text, but the page takes it as offline when it
// answers a status.
LinkReply fine()
{
    return LinkReply{.ok = true, .why = QString(), .data = {}};
}

QJsonObject ordinary()
{
    return QJsonObject{{QStringLiteral("kids"), false}, {QStringLiteral("profile"), QStringLiteral("p1")},
                       {QStringLiteral("profileName"), QStringLiteral("Sam")}, {QStringLiteral("account"), QStringLiteral("a1")}};
}

// The presence of a "queue" is what turns "TV guide" into "Playlist" and "Subtitles" into "CC" on
// the page.
QJsonObject withQueue()
{
    QJsonObject status = ordinary();
    status.insert(QStringLiteral("queue"), QJsonArray{QStringLiteral("One"), QStringLiteral("Two")});
    return status;
}

QString keyOf(const std::shared_ptr<HeldLink::Sent> &sent)
{
    return sent->command.value(QStringLiteral("k")).toString();
}

// The sheet of that kind still showing (a closed one may wait for its deletion).
template<typename Sheet>
Sheet *showing(QWidget *over)
{
    // A plain findChild could return the sheet closed a moment ago, so the second opening of a
    // sheet is looked up through here.
    for (Sheet *sheet : over->findChildren<Sheet *>()) {
        if (sheet->isShowing())
            return sheet;
    }
    // Null keeps a surrounding QTRY_VERIFY polling until the new sheet is up.
    return nullptr;
}

// Settling afterwards lets the work the tap started run, so most callers can check its effect on
// the next line. It returns void because QVERIFY leaves the function with a bare return when it
// fails.
void tap(FocusTile *tile)
{
    QVERIFY(tile);
    tile->activate();
    ManualTimers::settle();
}

} // namespace

class RemoteScreenTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With "phoneRemoteEnabled" off nothing shows; on, the remote's device picker does, and
    // cancelling it opens no page.
    void openRemoteSetting()
    {
        RemoteRig rig;
        QVERIFY(awaitTask(rig.state->settings().setup().setPhoneRemoteEnabled(false)).ok());
        // This test never calls the rig's open(), so it has to show and activate the window
        // itself.
        rig.scope->show();
        KitTest::activate(rig.scope.get());
        QWidget *first = rig.nav->top();
        detach(openRemote(first), QStringLiteral("Remote"));
        ManualTimers::settle();
        QVERIFY(!rig.nav->findChild<TvPicker *>());
        QVERIFY(awaitTask(rig.state->settings().setup().setPhoneRemoteEnabled(true)).ok());
        // The task is detached because the picker stays open until it is closed below; waiting for
        // it here would hold up the test.
        detach(openRemote(first), QStringLiteral("Remote"));
        QTRY_VERIFY(rig.nav->findChild<TvPicker *>());
        rig.nav->findChild<TvPicker *>()->close(std::nullopt);
        ManualTimers::settle();
        // A depth of 1 is the rig's first page alone.
        QCOMPARE(rig.nav->depth(), 1);
    }

    // The chain: one command at a time in the order made, over the kept-alive connection; a
    // failure never blocks the next one.
    void chainKeepsOrderAndOneAtATime()
    {
        RemoteRig rig;
        RemoteScreen *page = rig.open();
        QTRY_COMPARE(rig.link->whats(), QStringList{QStringLiteral("remote-status")});
        page->key(QStringLiteral("up"));
        page->key(QStringLiteral("down"));
        ManualTimers::settle();
        // The status from opening is still unanswered, so both keys wait behind it and the link
        // has seen neither.
        QCOMPARE(rig.link->waiting(), 1);
        rig.link->answer(refused(QStringLiteral("offline")));
        // answer() settles before it returns, so "up" is already listed and no polling is needed.
        QCOMPARE(rig.link->whats().size(), 2);
        QCOMPARE(keyOf(rig.link->sent.at(1)), QStringLiteral("up"));
        rig.link->answer(refused(QStringLiteral("offline")));
        rig.link->answer(fine());
        // The status and "up" were both refused, yet "down" still went out, and each command
        // appears once.
        QCOMPARE(rig.link->whats(), (QStringList{QStringLiteral("remote-status"), QStringLiteral("key"), QStringLiteral("key")}));
        QCOMPARE(keyOf(rig.link->sent.at(2)), QStringLiteral("down"));
        for (const auto &sent : rig.link->sent)
            QVERIFY(sent->remote);
        // The refused status leaves just this marker, and the keys answered after it do not change
        // it.
        QCOMPARE(page->status(), (QJsonObject{{QStringLiteral("offline"), true}}));
        // One click for each key pressed; the status request makes none.
        QCOMPARE(rig.haptics->clicks, 2);
    }

    // The reason line: a failure shows linkWhy's sentence, the same failure twice leaves it,
    // a success clears it, "youtube_captions" is a short message and never a reason.
    void sendTable()
    {
        RemoteRig rig;
        RemoteScreen *page = rig.open();
        rig.answerStatus(ordinary());
        // The spy starts after the first status, so it counts what the keys below cause.
        QSignalSpy changes(page, &RemoteScreen::reasonChanged);
        page->key(QStringLiteral("ok"));
        rig.link->answer(refused(QStringLiteral("offline")));
        QCOMPARE(page->reason(), std::optional<QString>(kOffline));
        QVERIFY(page->reasonLabel()->isVisible());
        page->key(QStringLiteral("ok"));
        rig.link->answer(refused(QStringLiteral("bad")));
        // The refusal "bad" leads to the same sentence as "offline". The text does not change, so
        // the signal is not sent a second time.
        QCOMPARE(changes.size(), 1);
        page->key(QStringLiteral("ok"));
        rig.link->answer(refused(QStringLiteral("no_box")));
        QCOMPARE(page->reason(), std::optional<QString>(QStringLiteral("Select a search or text box on Lounge TV first.")));
        page->key(QStringLiteral("ok"));
        rig.link->answer(fine());
        QCOMPARE(page->reason(), std::nullopt);
        QVERIFY(!page->reasonLabel()->isVisible());
        // The three changes are the offline sentence, the text box sentence and the clearing by a
        // success.
        QCOMPARE(changes.size(), 3);
        // Another failure comes first so that there is a reason to clear when "youtube_captions"
        // arrives; otherwise the empty reason would prove little.
        page->key(QStringLiteral("ok"));
        rig.link->answer(refused(QStringLiteral("not_paired")));
        page->key(QStringLiteral("ok"));
        rig.link->answer(refused(QStringLiteral("youtube_captions")));
        QCOMPARE(page->reason(), std::nullopt);
        QTRY_VERIFY(SnackBar::current(page));
        QCOMPARE(SnackBar::current(page)->text(), QStringLiteral("Use CC in the YouTube video."));
    }

    // Closing with commands queued: they end as "offline" unsent; "parent-lock" still goes, on
    // an ordinary connection.
    void closingWithCommandsQueued()
    {
        RemoteRig rig;
        RemoteScreen *page = rig.open();
        QTRY_COMPARE(rig.link->waiting(), 1);
        page->key(QStringLiteral("left"));
        page->key(QStringLiteral("right"));
        // The page closes while its status is still held and two keys are queued behind it.
        rig.nav->pop();
        // The lock goes out although the status has no answer yet, so it does not wait its turn in
        // the chain.
        QTRY_VERIFY(rig.link->whats().contains(QStringLiteral("parent-lock")));
        rig.link->answer(fine());
        // The first answer ends the status and this one the lock. Had the queued keys survived the
        // closing, finishing the status would have released "left" and it would appear in the list
        // below.
        rig.link->answer(fine());
        ManualTimers::settle();
        QCOMPARE(rig.link->whats(), (QStringList{QStringLiteral("remote-status"), QStringLiteral("parent-lock")}));
        QVERIFY(!rig.link->sent.at(1)->remote);
        QCOMPARE(rig.link->waiting(), 0);
    }

    // The status: no overlap, a reply without data counts as offline, the poll every 3 s.
    void statusRefresh()
    {
        RemoteRig rig;
        RemoteScreen *page = rig.open();
        QTRY_COMPARE(rig.link->waiting(), 1);
        // A status is already on its way, so this call must finish without sending another. If it
        // waited for a reply of its own, nothing here would answer it.
        awaitTask(page->refreshStatus());
        QCOMPARE(rig.link->whats().size(), 1);
        rig.link->answer(fine());
        QCOMPARE(page->status(), (QJsonObject{{QStringLiteral("offline"), true}}));
        // Advancing by exactly the poll interval is enough to bring the second request.
        rig.timers.advance(RemoteScreen::kPoll);
        QCOMPARE(rig.link->whats().size(), 2);
        rig.link->answer(LinkReply{.ok = true, .why = QString(), .data = ordinary()});
        QCOMPARE(page->status(), ordinary());
        QVERIFY(rig.family->remembered.contains(QStringLiteral("tv1")));
    }

    void skinTable_data()
    {
        QTest::addColumn<QJsonObject>("status");
        QTest::addColumn<QString>("look");
        QTest::newRow("off") << QJsonObject{{QStringLiteral("kidsTheme"), QStringLiteral("kids_dinosaur")}} << QString();
        // The number 1 is not the JSON value true, so the look stays off even with a known theme
        // named.
        QTest::newRow("not exactly true")
            << QJsonObject{{QStringLiteral("kids"), 1}, {QStringLiteral("kidsTheme"), QStringLiteral("kids_dinosaur")}} << QString();
        QTest::newRow("named") << QJsonObject{{QStringLiteral("kids"), true}, {QStringLiteral("kidsTheme"), QStringLiteral("kids_dinosaur")}}
                               << QStringLiteral("kids_dinosaur");
        // While Kids mode is on, a theme that is unknown or absent falls back to "kids_space" and
        // never to no look at all.
        QTest::newRow("unknown") << QJsonObject{{QStringLiteral("kids"), true}, {QStringLiteral("kidsTheme"), QStringLiteral("moon")}}
                                 << QStringLiteral("kids_space");
        QTest::newRow("absent") << QJsonObject{{QStringLiteral("kids"), true}} << QStringLiteral("kids_space");
    }
    void skinTable()
    {
        QFETCH(QJsonObject, status);
        QFETCH(QString, look);
        const std::optional<KidsSkin> skin = RemoteScreen::skin(status);
        // No skin is written as an empty name, so one column can describe both outcomes.
        QCOMPARE(skin ? skin->id : QString(), look);
    }

    // The portrait block from 450 units of control area, outside the easy layout; the Playlist
    // button only with a queue.
    void layoutEdges()
    {
        {
            // Each block has its own rig, which is torn down at the closing brace before the next
            // window is made.
            RemoteRig rig(QSizeF(400, 860));
            RemoteScreen *page = rig.open();
            rig.answerStatus(ordinary());
            QTRY_VERIFY(page->showsFavourites());
            QVERIFY(!page->playlistButton()->isVisible());
            QCOMPARE(page->findChild<QLabel *>(QStringLiteral("remote-favourites-line"))->text(), QStringLiteral("Sam · Lounge TV"));
            // Sets the status on the page directly, with no command over the link.
            page->setStatus(withQueue());
            QVERIFY(page->playlistButton()->isVisible());
            QCOMPARE(page->titleLabel()->text(), QStringLiteral("Remote: Lounge TV"));
        }
        {
            // As wide as the first window but 480 high, which does not leave the controls the 450
            // units the block needs.
            RemoteRig rig(QSizeF(400, 480));
            RemoteScreen *page = rig.open();
            rig.answerStatus(ordinary());
            QVERIFY(!page->showsFavourites());
        }
        {
            RemoteRig rig(QSizeF(1280, 720));
            RemoteScreen *page = rig.open();
            QVERIFY(!page->showsFavourites());
        }
        {
            RemoteRig rig(QSizeF(400, 860));
            // The window is tall enough for the block, as in the first case, but the easy layout
            // is switched on before the page is built and rules it out.
            awaitTask(rig.state->settings().looks().setEasyRemote(true));
            RemoteScreen *page = rig.open();
            QVERIFY(!page->showsFavourites());
        }
    }

    // Every button of both layouts, with and without a queue, sends its key; Keyboard and the
    // easy page switches send nothing.
    void controlsTable_data()
    {
        QTest::addColumn<bool>("easy");
        QTest::addColumn<bool>("queue");
        QTest::newRow("standard") << false << false;
        QTest::newRow("standard, queue") << false << true;
        QTest::newRow("easy") << true << false;
        QTest::newRow("easy, queue") << true << true;
    }
    void controlsTable()
    {
        QFETCH(bool, easy);
        QFETCH(bool, queue);
        QStringList keys;
        RemoteControlsInputs inputs;
        // The controls are built here without a page or a link, so the callbacks just record what
        // each button reports.
        inputs.easy = easy;
        inputs.queueActive = queue;
        inputs.onKey = [&keys](const QString &name) { keys << name; };
        int keyboards = 0;
        int flips = 0;
        inputs.onKeyboard = [&keyboards] { ++keyboards; };
        inputs.onToggleMore = [&flips] { ++flips; };
        QStringList labels;
        for (bool more : {false, true}) {
            // The standard layout has a single page, so there is no second round for it.
            if (more && !easy)
                break;
            // The switch callback only counts, so the loop has to turn the page itself.
            inputs.moreControls = more;
            RemoteControls controls(inputs);
            controls.resize(900, 400);
            for (FocusTile *tile : controls.actionButtons())
                tile->activate();
            for (const auto &row : RemoteControls::rows(easy, more, queue)) {
                QCOMPARE(row.size(), easy ? 2 : 3);
                for (const RemoteButtonSpec &spec : row)
                    labels << spec.label;
            }
        }
        // Keyboard appears once over both easy pages together, not once on each.
        QCOMPARE(keyboards, 1);
        // Each easy page has one switch to the other, which makes two over the loop.
        QCOMPARE(flips, easy ? 2 : 0);
        QVERIFY(labels.contains(queue ? QStringLiteral("Playlist") : QStringLiteral("TV guide")));
        QVERIFY(labels.contains(queue ? QStringLiteral("CC") : QStringLiteral("Subtitles")));
        // The list is the same for all four rows: a queue changes the labels "TV guide" and
        // "Subtitles" but not the keys "guide" and "subtitles" behind them.
        QStringList expected{QStringLiteral("back"),      QStringLiteral("home"),      QStringLiteral("fullscreen"),
                             QStringLiteral("guide"),     QStringLiteral("subtitles"), QStringLiteral("rewind"),
                             QStringLiteral("playpause"), QStringLiteral("forward"),   QStringLiteral("volumedown"),
                             QStringLiteral("mute"),      QStringLiteral("volumeup")};
        // Sorted because the layouts place the buttons in different orders. Comparing whole lists
        // also catches a key sent twice: eleven keys and Keyboard make twelve reports, and the
        // switches bring the easy layout to fourteen.
        QStringList sorted = keys;
        sorted.sort();
        expected.sort();
        QCOMPARE(sorted, expected);
        QCOMPARE(RemoteControls::tileIndex(QStringLiteral("Back")), 2);
        // Pale yellow gets dark ink and deep purple gets white, one case from each side of the
        // choice.
        QCOMPARE(RemoteControls::inkOn(0xFFFFE5AA), QRgb(0xFF2B2032));
        QCOMPARE(RemoteControls::inkOn(0xFF372268), QRgb(0xFFFFFFFF));
    }

    // With a queue the subtitles button opens the captions chooser: dismissed, nothing is
    // sent; a choice sends "subtitles_on" or "subtitles_off". Without a queue it sends at once.
    void captionsChooser()
    {
        RemoteRig rig;
        RemoteScreen *page = rig.open();
        rig.answerStatus(withQueue());
        FocusTile *cc = page->controls()->button(QStringLiteral("CC"));
        tap(cc);
        auto *sheet = rig.nav->findChild<RemoteCaptionsSheet *>();
        QVERIFY(sheet);
        sheet->cancelFromOutside();
        ManualTimers::settle();
        // The one command is still the first status, so dismissing the chooser sent nothing.
        QCOMPARE(rig.link->whats().size(), 1);
        tap(cc);
        // The dismissed sheet may still be a child at this point, hence the lookup by what is
        // showing.
        QTRY_VERIFY(showing<RemoteCaptionsSheet>(rig.nav));
        sheet = showing<RemoteCaptionsSheet>(rig.nav);
        tap(sheet->onRow());
        QTRY_COMPARE(rig.link->whats().size(), 2);
        QCOMPARE(keyOf(rig.link->sent.last()), QStringLiteral("subtitles_on"));
        rig.link->answer(fine());
        // Without the queue the button is labelled "Subtitles", so it is looked up again and not
        // reached through the earlier pointer.
        page->setStatus(ordinary());
        tap(page->controls()->button(QStringLiteral("Subtitles")));
        QCOMPARE(keyOf(rig.link->sent.last()), QStringLiteral("subtitles"));
    }

    // Typing: a burst is one command 250 ms after its last letter, a submit inside those 250 ms
    // goes alone, Clear sends an empty text at once, Done sends nothing, the text stays, and
    // the field takes no more than the TV's 200 characters.
    void typing()
    {
        RemoteRig rig;
        RemoteScreen *page = rig.open();
        rig.answerStatus(ordinary());
        // Set after the first status is answered by hand. From here each command is answered as it
        // is sent, so none waits in the chain and the counts follow the typing alone.
        rig.link->autoAnswer = [](const QJsonObject &) { return std::optional<LinkReply>(fine()); };
        tap(page->controls()->button(QStringLiteral("Keyboard")));
        RemoteKeyboardSheet *sheet = page->keyboardSheet();
        QVERIFY(sheet);
        auto *line = qobject_cast<QLineEdit *>(sheet->field()->editor());
        QVERIFY(line);
        for (const QString &letter : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
            line->insert(letter);
            rig.timers.advance(std::chrono::milliseconds(100));
        }
        // The letters fall at 0, 100 and 200 ms and the clock now stands at 300. Only 100 ms have
        // passed since "c", and each letter starts the 250 ms wait afresh, so nothing has gone out
        // yet.
        QCOMPARE(rig.link->whats().size(), 1);
        rig.timers.advance(std::chrono::milliseconds(250));
        QCOMPARE(rig.link->whats(), (QStringList{QStringLiteral("remote-status"), QStringLiteral("text")}));
        QCOMPARE(rig.link->sent.last()->command.value(QStringLiteral("t")).toString(), QStringLiteral("abc"));

        line->insert(QStringLiteral("d"));
        Q_EMIT line->returnPressed();
        rig.timers.advance(std::chrono::milliseconds(500));
        // Return sends "abcd" at once and takes the place of the delayed send for "d". Had that
        // delay survived, the 500 ms would have brought a fourth command.
        QCOMPARE(rig.link->whats().size(), 3);
        QCOMPARE(rig.link->sent.last()->command.value(QStringLiteral("t")).toString(), QStringLiteral("abcd"));
        QCOMPARE(rig.link->sent.last()->command.value(QStringLiteral("submit")), QJsonValue(true));

        tap(sheet->clearButton());
        // The timers are not advanced here, so the empty text cannot have come from the typing
        // delay.
        QCOMPARE(rig.link->whats().size(), 4);
        QCOMPARE(rig.link->sent.last()->command.value(QStringLiteral("t")).toString(), QString());
        QVERIFY(!rig.link->sent.last()->command.contains(QStringLiteral("submit")));

        line->insert(QString(250, u'x'));
        rig.timers.advance(std::chrono::milliseconds(300));
        // Of the 250 letters inserted the field keeps 200, and 300 ms is past the typing delay, so
        // one cut text is sent as the fifth command.
        QCOMPARE(rig.link->sent.last()->command.value(QStringLiteral("t")).toString().size(), RemoteScreen::kMaxText);

        tap(sheet->doneButton());
        rig.timers.advance(std::chrono::milliseconds(300));
        // Still five after another 300 ms, so Done neither sends nor leaves a delayed send behind.
        QCOMPARE(rig.link->whats().size(), 5);
        QCOMPARE(page->keyboardText().size(), RemoteScreen::kMaxText);
        tap(page->controls()->button(QStringLiteral("Keyboard")));
        // The reopened sheet is filled from the text the page kept.
        QCOMPARE(page->keyboardSheet()->field()->text().size(), RemoteScreen::kMaxText);
    }

    // The "Easy remote" chip writes the setting and always comes back to the easy main page.
    void easyChip()
    {
        RemoteRig rig;
        RemoteScreen *page = rig.open();
        rig.answerStatus(ordinary());
        tap(page->shortcuts()->easyChip());
        QTRY_VERIFY(rig.state->settings().looks().easyRemote());
        // The setting is written first and the controls are rebuilt for it, so both are polled.
        // "More controls" exists in the easy layout alone.
        QTRY_VERIFY(page->controls()->button(QStringLiteral("More controls")));
        tap(page->controls()->button(QStringLiteral("More controls")));
        QVERIFY(page->moreControls());
        QVERIFY(page->controls()->button(QStringLiteral("Main controls")));
        // Leaves the easy layout while its second page is open, so that switching it on again can
        // show whether that page was remembered.
        tap(page->shortcuts()->easyChip());
        QTRY_VERIFY(!rig.state->settings().looks().easyRemote());
        tap(page->shortcuts()->easyChip());
        QTRY_VERIFY(rig.state->settings().looks().easyRemote());
        QTRY_VERIFY(!page->moreControls());
        QVERIFY(page->controls()->button(QStringLiteral("More controls")));
    }

    // The devices sheet: the same device opens the parent sheet; another replaces the page,
    // opening its parent sheet when it has a request; an offline device cannot be chosen.
    void devicesSheet()
    {
        RemoteRig rig;
        RemoteScreen *page = rig.open();
        rig.answerStatus(ordinary());
        const LinkDevice den{QStringLiteral("tv2"), QStringLiteral("Den TV"), QStringLiteral("127.0.0.1"), 47820};
        const LinkDevice attic{QStringLiteral("tv3"), QStringLiteral("Attic TV"), QStringLiteral("127.0.0.1"), 47820};
        // One device for each case: the TV on the page, one with an open parent request, and one
        // that is offline.
        rig.family->list = {rig.tv(), den, attic};
        rig.family->status.insert(QStringLiteral("tv1"), ordinary());
        rig.family->status.insert(
            QStringLiteral("tv2"),
            QJsonObject{{QStringLiteral("parent"), QJsonObject{{QStringLiteral("request"), QStringLiteral("r1")},
                                                               {QStringLiteral("label"), QStringLiteral("Sam asks for Cartoons")}}}});
        rig.family->status.insert(QStringLiteral("tv3"), QJsonObject{{QStringLiteral("offline"), true}});
        QSignalSpy extras(page, &RemoteScreen::extrasAsked);

        page->devices();
        ManualTimers::settle();
        auto *sheet = rig.nav->findChild<RemoteDevicesSheet *>();
        QVERIFY(sheet);
        // Opening the sheet asks the family view for fresh statuses once.
        QCOMPARE(rig.family->refreshes, 1);
        QVERIFY(!sheet->rowOf(QStringLiteral("tv3"))->isEnabled());
        QCOMPARE(RemoteDevicesSheet::subtitleOf(rig.family->status.value(QStringLiteral("tv2"))),
                 QStringLiteral("Profile · Current source\nSam asks for Cartoons"));
        tap(sheet->rowOf(QStringLiteral("tv1")));
        QTRY_COMPARE(extras.size(), 1);
        // The argument is true for the parent sheet, the same meaning as in showExtras().
        QCOMPARE(extras.at(0).at(0).toBool(), true);

        page->devices();
        QTRY_VERIFY(showing<RemoteDevicesSheet>(rig.nav));
        sheet = showing<RemoteDevicesSheet>(rig.nav);
        tap(sheet->rowOf(QStringLiteral("tv2")));
        // The cast is tested first because the top page may not be a remote page during the
        // change. The rig's own page pointer still means the page from open(), so the new one is
        // reached through the navigator.
        QTRY_VERIFY(qobject_cast<RemoteScreen *>(rig.nav->top()) && qobject_cast<RemoteScreen *>(rig.nav->top())->device().id == QStringLiteral("tv2"));
        // The first page and the new remote make two; a page pushed over the old one would make
        // three.
        QCOMPARE(rig.nav->depth(), 2);
        QVERIFY(qobject_cast<RemoteScreen *>(rig.nav->top())->openParents());
        // The page that was replaced sends its lock as it closes, just as it does when popped.
        QVERIFY(rig.link->whats().contains(QStringLiteral("parent-lock")));
    }
};

LURO_TEST(RemoteScreenTest)
#include "tst_remote_screen.moc"
