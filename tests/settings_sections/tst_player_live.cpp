/*
 * Tests the player and live TV settings by driving a real settings screen on a SettingsRig and
 * comparing rows, dialogs and stored values. Values that a test needs beforehand are mostly
 * written to the store before rig.open(). Flows that stop at a dialog are begun with startTask,
 * answered by the test and then checked through their finished flag. Loads that retry depend on
 * the rig's own timers, so runToEnd has to advance these or the flow would stay pending. Where
 * requests matter, a FakeXtreamServer plays the source and records them.
 */
#include "section_dialogs.h"
#include "settings_rig.h"

#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "state/catalogues.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/settings/group_manager.h"
#include "ui/screens/settings/player_live_sections.h"
#include "ui/screens/settings/settings_rows.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Lets a flow that waits on the rig's timers (the retries of a load) run to its end.
bool runToEnd(SettingsRig &rig, const std::function<bool()> &finished)
{
    // The condition is tested before each round, so a finished flow costs no further time. The
    // limit of 500 rounds of 500 ms allows 250 seconds on the rig's timers, though the real waits
    // add up to only about 2.5 seconds.
    for (int i = 0; i < 500 && !finished(); ++i) {
        rig.timers.advance(std::chrono::milliseconds(500));
        rig.settle();
        // Advancing the rig's timers does not run the real event loop for any length of time; this
        // short wait lets pending events through between two rounds.
        QTest::qWait(5);
    }
    // Asked once more, because the last round may have been the one that finished the flow.
    return finished();
}

// Joins key and label as "key=label", so that one list comparison checks both along with the
// order. An empty key leaves the text starting with "=", as in "=Built-in player".
QStringList labels(const QList<ChoiceOption> &options)
{
    QStringList out;
    for (const ChoiceOption &option : options)
        out << option.key + QLatin1Char('=') + option.label;
    return out;
}

} // namespace

// The sections "Player" and "Live TV".
class PlayerLiveTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void playerOptions_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("options");
        // The built-in player has the empty key, which is also what the first row stores.
        const QString builtIn = QStringLiteral("=Built-in player");
        QTest::newRow("built-in") << QString() << QStringList{builtIn};
        QTest::newRow("known, gone from the device") << QStringLiteral("com.brouken.player")
                                                     << QStringList{builtIn, QStringLiteral("com.brouken.player=Just Player")};
        // An id without a known name is kept as a choice and serves as its own label, so the
        // stored setting stays visible. The word "ask" in the next row must add no choice at all.
        QTest::newRow("unknown id") << QStringLiteral("org.example.play")
                                    << QStringList{builtIn, QStringLiteral("org.example.play=org.example.play")};
        QTest::newRow("ask is no player") << QStringLiteral("ask") << QStringList{builtIn};
    }
    void playerOptions()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, options);
        SettingsRig rig;
        // Written and awaited before the screen opens, so the options are worked out from this
        // value.
        awaitTask(rig.state->settings().playback().setExternalPlayer(stored));
        rig.open();
        QCOMPARE(labels(rig.screen->playerOptions()), options);
    }

    void invalidCertificates_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("after");
        QTest::newRow("cancel") << QStringLiteral("certificates-cancel") << false;
        QTest::newRow("allow") << QStringLiteral("certificates-allow") << true;
        // An empty answer means that the dialog is closed without a button, which has to count as
        // a refusal.
        QTest::newRow("dismissed") << QString() << false;
    }
    // Turning on asks, "Cancel" first; turning off writes at once.
    void invalidCertificates()
    {
        QFETCH(QString, answer);
        QFETCH(bool, after);
        SettingsRig rig;
        rig.open();
        rig.setBool(QStringLiteral("showAdvanced"), true);
        SettingsListRow *row = rig.row(QStringLiteral("Allow invalid home certificates"));
        QVERIFY(row && !row->isOn());
        row->activate();
        OverlayDialog *question = nullptr;
        // The assignment sits inside the condition so that the lookup is repeated until the dialog
        // appears, and the pointer stays usable afterwards. The inner parentheses make it a single
        // expression for the macro.
        QTRY_VERIFY((question = shownOverlay<OverlayDialog>(rig, QStringLiteral("certificates-question"))));
        QTRY_VERIFY(question->findChild<QPushButton *>(QStringLiteral("certificates-cancel"))->hasFocus());
        // As long as the question is open nothing may have been stored, or a dismissal would come
        // too late.
        QVERIFY(!rig.state->settings().playback().allowInvalidHomeCertificates());
        if (answer.isEmpty())
            question->close(std::nullopt);
        else
            question->findChild<QPushButton *>(answer)->click();
        rig.settle();
        QTRY_COMPARE(rig.state->settings().playback().allowInvalidHomeCertificates(), after);
        // The row is looked up again, so the check does not rely on the earlier pointer surviving
        // the change.
        QTRY_COMPARE(rig.row(QStringLiteral("Allow invalid home certificates"))->isOn(), after);
        if (!after)
            return;
        rig.row(QStringLiteral("Allow invalid home certificates"))->activate();
        rig.settle();
        // Turning the setting off has to skip the question, and the stored value then falls back
        // to false without an answer.
        QVERIFY(!shownOverlay<OverlayDialog>(rig, QStringLiteral("certificates-question")));
        QTRY_VERIFY(!rig.state->settings().playback().allowInvalidHomeCertificates());
    }

    void userAgent_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("reset");
        QTest::addColumn<QString>("after");
        // Spaces at the ends go while the one inside stays. Blank text counts as no entry and
        // leaves "Earlier/1"; the reset row never uses its typed text.
        QTest::newRow("trimmed") << QStringLiteral("  Box/2.0 (TV) ") << false << QStringLiteral("Box/2.0 (TV)");
        QTest::newRow("blank ignored") << QStringLiteral("   ") << false << QStringLiteral("Earlier/1");
        QTest::newRow("reset to default") << QString() << true << PlaybackPreferences::defaultUserAgent();
    }
    // The new agent reaches the active source at once: its next request carries it.
    void userAgent()
    {
        QFETCH(QString, typed);
        QFETCH(bool, reset);
        QFETCH(QString, after);
        FakeXtreamServer panel;
        SettingsRig rig;
        // Starting from a value of its own lets the rows be told apart: "Earlier/1" means nothing
        // was changed, and the default can only come from the reset. It is set before signing in,
        // so the source begins with the old agent.
        awaitTask(rig.state->settings().playback().setUserAgent(QStringLiteral("Earlier/1")));
        rig.signIn(panel);
        rig.open();
        rig.setBool(QStringLiteral("showAdvanced"), true);
        QCOMPARE(rig.row(QStringLiteral("User agent"))->subtitle(), QStringLiteral("Earlier/1"));
        // Started and not awaited, because the flow needs the dialog to be answered by the clicks
        // below before it can end.
        auto flow = startTask(PlayerLiveSections::editUserAgent(rig.screen));
        SettingsTextDialog *dialog = nullptr;
        QTRY_VERIFY((dialog = shownOverlay<SettingsTextDialog>(rig)));
        QCOMPARE(dialog->field()->text(), QStringLiteral("Earlier/1"));
        if (reset) {
            dialog->findChild<QPushButton *>(QStringLiteral("settings-text-reset"))->click();
        } else {
            dialog->field()->setText(typed);
            dialog->findChild<QPushButton *>(QStringLiteral("settings-text-save"))->click();
        }
        QVERIFY(runToEnd(rig, [&] { return flow->finished; }));
        QCOMPARE(rig.state->settings().playback().userAgent(), after);
        QCOMPARE(rig.row(QStringLiteral("User agent"))->subtitle(), after);
        // The count taken here proves that a new request was made; without it, last() could be one
        // sent before the agent changed.
        const qsizetype before = panel.requests().size();
        auto loading = startTask(rig.state->catalogues().ensureLoaded(MediaKind::live, true));
        QVERIFY(runToEnd(rig, [&] { return loading->finished; }));
        QVERIFY(panel.requests().size() > before);
        QCOMPARE(QString::fromUtf8(panel.requests().last().userAgent), after);
    }

    void hiddenChannels_data()
    {
        QTest::addColumn<int>("hidden");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("none") << 0 << QStringLiteral("No channels hidden (hold OK on a channel to hide it)");
        QTest::newRow("three") << 3 << QStringLiteral("3 channel(s) hidden - tap to bring them back");
    }
    void hiddenChannels()
    {
        QFETCH(int, hidden);
        QFETCH(QString, subtitle);
        SettingsRig rig;
        TextSet keys;
        // For 3 the keys are "live:0", "live:1" and "live:2"; for 0 an empty set is stored.
        for (int i = 0; i < hidden; ++i)
            keys.insert(QStringLiteral("live:%1").arg(i));
        awaitTask(rig.state->settings().browse().setHiddenChannels(keys));
        rig.open();
        rig.setBool(QStringLiteral("showAdvanced"), true);
        SettingsListRow *row = rig.row(QStringLiteral("Show hidden channels"));
        QCOMPARE(row->subtitle(), subtitle);
        // With nothing hidden the row is disabled, so the case without channels ends here and the
        // rest can activate the row.
        QCOMPARE(row->isEnabled(), hidden > 0);
        if (!hidden)
            return;
        row->activate();
        // The store is emptied first and the subtitle follows, so each is waited for in turn.
        QTRY_VERIFY(rig.state->settings().browse().hiddenChannels().isEmpty());
        QTRY_COMPARE(rig.row(QStringLiteral("Show hidden channels"))->subtitle(),
                     QStringLiteral("No channels hidden (hold OK on a channel to hide it)"));
    }

    void refresh_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("refreshed") << false;
        QTest::newRow("server error") << true;
    }
    // A refresh that fails tells why in plain words instead of claiming success.
    void refresh()
    {
        QFETCH(bool, fails);
        FakeXtreamServer panel;
        SettingsRig rig;
        rig.signIn(panel);
        rig.open();
        // The server starts failing only after sign-in and opening, so the page already has
        // channels and the refresh alone meets the error.
        if (fails)
            panel.setMode(FakeXtreamServer::Mode::ServerError);
        auto flow = startTask(PlayerLiveSections::refreshChannels(rig.screen));
        // A failing load goes through its retries on the rig's timers, so a plain wait would not
        // bring it to an end.
        QVERIFY(runToEnd(rig, [&] { return flow->finished; }));
        const QString told = snackText(rig);
        // snackText gives an empty string when no bar is visible. Without this check the failing
        // case would pass on silence, as empty text also differs from the success message.
        QVERIFY(!told.isEmpty());
        // Compares two truth values: the success message has to appear when the server answers and
        // must not appear when it fails.
        QCOMPARE(told == u"Channels and guide refreshed", !fails);
        // The channels the page had stay.
        QVERIFY(!rig.state->catalogues().itemsOf(MediaKind::live).isEmpty());
    }

    // "Clear recently watched" asks first, naming what goes, with "Cancel" focused.
    void clearRecentlyWatchedAsks()
    {
        SettingsRig rig;
        awaitTask(rig.state->openProfileStores());
        // One entry in My List serves as the evidence: it has to be there while the question is
        // open and still be there after "Cancel".
        rig.state->viewers().toggleMyList(QStringLiteral("movie:1"));
        rig.open();
        rig.row(QStringLiteral("Clear recently watched"))->activate();
        OverlayDialog *question = nullptr;
        QTRY_VERIFY((question = shownOverlay<OverlayDialog>(rig, QStringLiteral("clear-library-question"))));
        QTRY_VERIFY(question->findChild<QPushButton *>(QStringLiteral("clear-library-cancel"))->hasFocus());
        QCOMPARE(rig.state->viewers().myList().size(), 1);
        question->findChild<QPushButton *>(QStringLiteral("clear-library-cancel"))->click();
        rig.settle();
        QCOMPARE(rig.state->viewers().myList().size(), 1);
    }

    void manageGroups_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("pinPasses");
        QTest::newRow("no PIN") << QString() << true;
        QTest::newRow("right PIN") << QStringLiteral("1234") << true;
        // The PIN is stored the same as in the row above; what differs is the result that the test
        // gives to the prompt.
        QTest::newRow("wrong PIN") << QStringLiteral("1234") << false;
    }
    // The group manager opens behind the PIN, knows whether one is set, and every view is told
    // when it closes.
    void manageGroups()
    {
        QFETCH(QString, pin);
        QFETCH(bool, pinPasses);
        SettingsRig rig;
        if (!pin.isEmpty())
            awaitTask(rig.state->settings().grownUpsPin().setPin(pin));
        rig.open();
        // The screen may learn about the PIN after it has opened, so this is waited for before the
        // flow that depends on it starts.
        QTRY_COMPARE(rig.screen->pinSet(), !pin.isEmpty());
        auto flow = startTask(PlayerLiveSections::openGroupManager(rig.screen));
        if (!pin.isEmpty()) {
            PinDialog *prompt = nullptr;
            QTRY_VERIFY((prompt = shownOverlay<PinDialog>(rig)));
            // The prompt is closed with the wanted result and no digits are typed, so this covers
            // what the flow does with the answer and not the checking of the PIN.
            prompt->close(pinPasses);
        }
        rig.settle();
        if (!pinPasses) {
            QTRY_VERIFY(flow->finished);
            // A refused PIN has to end the flow with the settings screen still on top, so that no
            // group manager was left open.
            QCOMPARE(rig.nav->top(), rig.screen.data());
            return;
        }
        GroupManager *manager = nullptr;
        QTRY_VERIFY((manager = qobject_cast<GroupManager *>(rig.nav->top())));
        // The hint shows whether the manager was told about the PIN: without one it points to
        // Settings, with one it explains the lock.
        QCOMPARE(manager->hint()->text(), pin.isEmpty()
                                              ? QStringLiteral("Untick a group to hide it. Set a PIN in Settings to lock groups.")
                                              : QStringLiteral("Untick a group to hide it. Tap the lock to require your PIN."));
        // Counting begins after the manager has opened, so notices from the opening do not count
        // as the one expected on closing.
        int notices = 0;
        connect(rig.state.get(), &AppState::changed, this, [&notices] { ++notices; });
        rig.nav->pop();
        QTRY_VERIFY(flow->finished);
        QVERIFY(notices > 0);
    }

    // The guide correction runs from −6 h to +6 h with "None" between.
    void guideCorrection()
    {
        // The keys are minutes in steps of an hour, so index i stands for (i - 6) * 60: index 0
        // gives -360, index 6 gives 0 and index 12 gives 360. That makes 13 choices with "None" in
        // the middle.
        const QStringList shown = labels(PlayerLiveSections::guideCorrectionOptions());
        QCOMPARE(shown.size(), 13);
        QCOMPARE(shown.first(), QStringLiteral("-360=-6 h"));
        QCOMPARE(shown.at(6), QStringLiteral("0=None"));
        QCOMPARE(shown.at(7), QStringLiteral("60=+1 h"));
        QCOMPARE(shown.last(), QStringLiteral("360=+6 h"));
    }
};
LURO_TEST(PlayerLiveTest)

#include "tst_player_live.moc"
