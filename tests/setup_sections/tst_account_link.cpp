/*
 * Drives the account and Send to TV sections of the settings page and compares what the rows say
 * with what the settings and app state hold. A test builds a SettingsRig, usually signs in to a
 * FakeXtreamServer, stores its starting values, and only then opens the page. It acts on a row
 * through activate(), a click or key presses. Results that arrive later are polled with the QTRY
 * macros, while preparing writes are awaited at once. Each test makes its own rig, so the order in
 * which the tests run carries no meaning.
 */
#include "sections_support.h"

#include "keys_journey.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "services/sources/provider_config.h"
#include "state/accounts.h"
#include "state/sources.h"
#include "ui/kit/widgets/pending_page.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/settings/account_section.h"
#include "ui/screens/settings/send_to_tv_section.h"
#include "ui/screens/settings/settings_rows.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The titles of the rows a section shows, in order.
QStringList rowTitles(SettingsRig &rig, const QString &section)
{
    // Titles come out tab by tab, then row by row, so a comparison checks order as well as
    // presence. Sections of the same title in two tabs would be joined into one list. An unknown
    // section gives an empty list, just like a section without rows; sectionShown tells the two
    // apart.
    QStringList titles;
    for (const SettingsTab &tab : rig.areas().tabs()) {
        for (const SettingsSection &shown : tab.items) {
            if (shown.title != section)
                continue;
            for (QWidget *row : shown.rows) {
                // A LinkForgetRow wraps a list row, so its title is read from the inner row.
                // Another kind of widget adds its object name instead of being skipped, which
                // makes an unexpected row show up in the comparison.
                if (auto *list = qobject_cast<SettingsListRow *>(row))
                    titles << list->titleText();
                else if (auto *forget = qobject_cast<LinkForgetRow *>(row))
                    titles << forget->row()->titleText();
                else
                    titles << row->objectName();
            }
        }
    }
    return titles;
}

// Matches the exact title in every tab, and counts a section even when it holds no rows.
bool sectionShown(SettingsRig &rig, const QString &section)
{
    for (const SettingsTab &tab : rig.areas().tabs()) {
        for (const SettingsSection &shown : tab.items) {
            if (shown.title == section)
                return true;
        }
    }
    return false;
}

// The argument is a bare list of JSON members, without braces, and goes in straight after a comma.
// It must not be empty, or the object would end in a trailing comma and no longer be valid JSON.
// The second literal opens with the brace that closes "user_info".
QByteArray accountReply(const QByteArray &userInfo)
{
    return R"({"user_info":{"username":"ann","password":"hidden","auth":1,"status":"Active",)" + userInfo
        + R"(},"server_info":{"url":"127.0.0.1","timestamp_now":1767000000}})";
}

// The panel's reply has to be set before this call, because the account details are fetched here.
void signInWithAccount(SettingsRig &rig, FakeXtreamServer &panel)
{
    rig.signIn(panel);
    // A failing QVERIFY returns from this helper only. The test is marked as failed, but its own
    // body goes on without the notification and settling below.
    QVERIFY(awaitTask(rig.state->sources().refreshAccountInfo([] { return true; })).ok());
    rig.state->notifyListeners();
    rig.settle();
}

// The user text serves both as the entry's first argument and as the login, so different users
// make different entries on the same panel.
SavedAccount savedLogin(const FakeXtreamServer &panel, const QString &user)
{
    return SavedAccount(user, ProviderConfig::xtream(panel.server(), user, QStringLiteral("pw")));
}

// A read that fails counts as "not forgotten", so a polling caller keeps waiting instead of
// passing on an error. A missing value and an empty one both count as forgotten.
bool pinForgotten(SettingsRig &rig)
{
    const auto pin = awaitTask(rig.state->settings().grownUpsPin().pin());
    return pin.ok() && (!pin.value->has_value() || (*pin.value)->isEmpty());
}

// The length follows the constant, so the boundary cases below move along with the limit, while
// their names go on saying 40.
QString fortyOf(QChar c)
{
    return QString(SendToTv::kMaxNameLength, c);
}

} // namespace

// QTest runs the private slots without parameters as tests; a slot ending in _data fills the table
// for the test of the same name, which then runs once for each row.
class TstAccountLink : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dates()
    {
        // Day comes before month, and both are padded to two digits: 5 March gives "05/03".
        QCOMPARE(AccountSection::date(QDate(2026, 3, 5)), QStringLiteral("05/03/2026"));
        // The year is not padded to four digits: 987 stays "987".
        QCOMPARE(AccountSection::date(QDate(987, 12, 25)), QStringLiteral("25/12/987"));
    }

    // No sign-in takes place, so there is no provider. Compared with the signed-in list in
    // accountStates, "TV accounts" is absent.
    void withoutSource()
    {
        SettingsRig rig;
        rig.open();
        QCOMPARE(rowTitles(rig, QStringLiteral("Account")),
                 (QStringList{"Not signed in", "Movies & TV Shows login", "Users", "Sign out"}));
        // The first row is looked up by the name "account", because its title changes with the
        // login: "Not signed in" here, the user and provider label after signing in.
        QCOMPARE(rig.row(QStringLiteral("account"))->subtitle(), QString());
        QCOMPARE(rig.row(QStringLiteral("Movies & TV Shows login"))->subtitle(), QStringLiteral("Not set up yet"));
        QCOMPARE(rig.row(QStringLiteral("Users"))->subtitle(), QStringLiteral("Add another login to this device"));
    }

    void examplesSource()
    {
        SettingsRig rig;
        // The demo is started before the page opens, so the very first build already shows the
        // demo rows in place of the login rows.
        QVERIFY(awaitTask(rig.state->sources().startDemo()).ok());
        rig.open();
        QCOMPARE(rowTitles(rig, QStringLiteral("Account")),
                 (QStringList{"Demo mode - sample content only", "Leave demo mode"}));
        QCOMPARE(rig.row(QStringLiteral("account"))->subtitle(),
                 QStringLiteral("Nothing here is real. Leave demo mode to sign in to your own provider."));
        QVERIFY(!sectionShown(rig, QStringLiteral("Send to TV")));
        // Leaving asks nothing.
        rig.row(QStringLiteral("sign-out"))->activate();
        // Waiting for this setting first gives the check below its meaning: by then the row's
        // action has run, so a question would have had its chance to open.
        QTRY_VERIFY(rig.state->settings().setup().examplesHidden());
        QVERIFY(!rig.scope->findChild<QWidget *>(QStringLiteral("delete-user")));
        QTRY_VERIFY(!AccountSection::showingExamples(*rig.state));
    }

    // The first column is the member list handed to accountReply, the second the tail expected
    // after the expiry date.
    void accountStates_data()
    {
        QTest::addColumn<QByteArray>("userInfo");
        QTest::addColumn<QString>("connections");
        // Both numbers given: 1 active of 2 reads "1/2".
        QTest::newRow("active and maximum") << QByteArray(R"("exp_date":"1798761600","active_cons":"1","max_connections":"2")")
                                            << " · 1/2 connections";
        // A missing active count is shown as 0, as long as there is a maximum.
        QTest::newRow("maximum alone") << QByteArray(R"("exp_date":"1798761600","max_connections":"2")") << " · 0/2 connections";
        // Without a maximum the whole connections part is dropped, even though one active
        // connection is reported.
        QTest::newRow("no maximum") << QByteArray(R"("exp_date":"1798761600","active_cons":"1")") << "";
    }
    void accountStates()
    {
        QFETCH(QByteArray, userInfo);
        QFETCH(QString, connections);
        // Locals are destroyed in reverse order, so declaring the panel before the rig keeps the
        // server alive for as long as the rig may talk to it.
        FakeXtreamServer panel;
        panel.setReply(QString(), accountReply(userInfo));
        SettingsRig rig;
        signInWithAccount(rig, panel);
        rig.open();
        SettingsListRow *account = rig.row(QStringLiteral("account"));
        QCOMPARE(account->titleText(), QStringLiteral("ann · ") + rig.state->sources().provider()->label());
        // fromSecsSinceEpoch gives local time, so the expected date depends on the machine's time
        // zone: the value is midnight UTC on 1 January 2027, which is still 31 December 2026 west
        // of it. Computing the date here instead of writing it out keeps the test independent of
        // the zone.
        const QString expiry = AccountSection::date(QDateTime::fromSecsSinceEpoch(1798761600).date());
        QCOMPARE(account->subtitle(), QStringLiteral("Active · Expires ") + expiry + connections);
        QCOMPARE(rowTitles(rig, QStringLiteral("Account")),
                 (QStringList{"ann · " + rig.state->sources().provider()->label(), "TV accounts", "Movies & TV Shows login",
                              "Users", "Sign out"}));
    }

    void savedAndExtraAccounts()
    {
        FakeXtreamServer panel;
        SettingsRig rig;
        rig.signIn(panel);
        rig.open();
        // With the signed-in account alone, the row invites adding another instead of giving a
        // count.
        QCOMPARE(rig.row(QStringLiteral("TV accounts"))->subtitle(),
                 QStringLiteral("Add another account: its channels join your list"));
        SignInEntries &entries = rig.state->settings().signIns();
        // Lists are written only once read.
        QVERIFY(awaitTask(entries.loadAccounts()).ok());
        QVERIFY(awaitTask(entries.loadLiveExtras()).ok());
        // One saved user is not worth a count: the Users row must keep its invitation, and changes
        // to "2 saved users" only with the second one below.
        QVERIFY(awaitTask(entries.saveAccounts({savedLogin(panel, QStringLiteral("ann"))})).ok());
        // The list is written through the settings, then loaded into the accounts state, and then
        // the listeners are told. The rows are compared only after these steps, and the same order
        // is repeated for the longer lists.
        QVERIFY(awaitTask(rig.state->accounts().loadAccounts()).ok());
        rig.state->notifyListeners();
        rig.settle();
        QCOMPARE(rig.row(QStringLiteral("Users"))->subtitle(), QStringLiteral("Add another login to this device"));
        QVERIFY(awaitTask(entries.saveAccounts({savedLogin(panel, QStringLiteral("ann")), savedLogin(panel, QStringLiteral("bob"))})).ok());
        QVERIFY(awaitTask(entries.saveLiveExtras({savedLogin(panel, QStringLiteral("x1")), savedLogin(panel, QStringLiteral("x2")),
                                                  savedLogin(panel, QStringLiteral("x3"))}))
                    .ok());
        QVERIFY(awaitTask(rig.state->accounts().loadAccounts()).ok());
        rig.state->notifyListeners();
        rig.settle();
        QCOMPARE(rig.row(QStringLiteral("Users"))->subtitle(), QStringLiteral("2 saved users — switch or add"));
        // Three extra accounts plus the signed-in one make 4. The two saved users do not enter
        // this count.
        QCOMPARE(rig.row(QStringLiteral("TV accounts"))->subtitle(),
                 QStringLiteral("4 accounts · see each one's expiry, add or remove"));

        // The film-and-series login says how it is set up.
        const QList<std::pair<QString, QString>> modes{{"same", "Same as Live TV"},
                                                       {"separate", "Separate login"},
                                                       {"off", "Switched off - Live TV only"},
                                                       {"library", "Not set up yet"}};
        // "library" gives the same line as a device where nothing was chosen, as withoutSource
        // shows.
        for (const auto &[mode, line] : modes) {
            QVERIFY(awaitTask(rig.state->settings().setup().setVodMode(mode)).ok());
            // The page is refreshed by hand after each write, so the comparison that follows needs
            // no polling.
            rig.screen->refresh();
            QCOMPARE(rig.row(QStringLiteral("Movies & TV Shows login"))->subtitle(), line);
        }
    }

    // The master question, then the PIN: a cancelled or wrong PIN signs nobody out.
    void signOutAgainstThePin()
    {
        FakeXtreamServer panel;
        SettingsRig rig;
        rig.signIn(panel);
        QVERIFY(awaitTask(rig.state->settings().grownUpsPin().setPin(QStringLiteral("2468"))).ok());
        // A layout is chosen beforehand so that its disappearance at the end proves that signing
        // out cleared it.
        QVERIFY(awaitTask(rig.state->settings().browse().setDashboardLayout(QStringLiteral("pathway"))).ok());
        rig.open();
        // Each call activates the sign-out row again and returns the question's widget, or null if
        // none opened. The earlier question must therefore be gone before the next call, or the
        // old one could be found.
        const auto question = [&] {
            rig.row(QStringLiteral("sign-out"))->activate();
            rig.settle();
            return rig.scope->findChild<QWidget *>(QStringLiteral("delete-user"));
        };
        // Back on the question: nothing.
        QVERIFY(question());
        // Focus starts on the "no" button. The later steps rely on this when they press Return
        // without moving first.
        QVERIFY(KeysJourney::focusIn(QStringLiteral("delete-user-no")));
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();
        QVERIFY(!rig.scope->findChild<PinDialog *>());
        QVERIFY(rig.state->sources().provider());

        // "No, keep master", then the PIN cancelled.
        QVERIFY(question());
        // Return presses the focused "no" button. That answer does not cancel the sign-out: it
        // keeps the master and carries on to the PIN.
        KeysJourney::press(Qt::Key_Return);
        QTRY_VERIFY(rig.scope->findChild<PinDialog *>());
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();
        QTRY_VERIFY(!rig.scope->findChild<PinDialog *>());
        // Cancelling the PIN must leave both the provider and the phase as they were.
        QVERIFY(rig.state->sources().provider());
        QCOMPARE(rig.state->phase(), AppPhase::ready);

        // The right PIN signs out and forgets the PIN.
        QVERIFY(question());
        KeysJourney::press(Qt::Key_Return);
        QTRY_VERIFY(rig.scope->findChild<PinDialog *>());
        // The dialog is closed with an accepting result instead of typing the digits. This covers
        // what sign-out does with the answer, not how the dialog checks a PIN.
        rig.scope->findChild<PinDialog *>()->close(true);
        QTRY_COMPARE(rig.state->phase(), AppPhase::loggedOut);
        QVERIFY(!rig.state->sources().provider());
        // Forgetting goes on after the phase changes: the PIN, then the layout choice last.
        QTRY_VERIFY(pinForgotten(rig));
        QTRY_VERIFY(!rig.state->settings().browse().dashboardLayoutChosen());
        rig.settle();
    }

    // Takes the "yes" answer, where the test above takes "no", and has no PIN stored, so the phase
    // changes straight after the question.
    void signOutWithoutPinAsksOnlyTheQuestion()
    {
        FakeXtreamServer panel;
        SettingsRig rig;
        rig.signIn(panel);
        QVERIFY(awaitTask(rig.state->settings().browse().setDashboardLayout(QStringLiteral("pathway"))).ok());
        rig.open();
        rig.row(QStringLiteral("sign-out"))->activate();
        rig.settle();
        QVERIFY(KeysJourney::focusIn(QStringLiteral("delete-user-no")));
        // Focus rests on "no" at first, so the right arrow is needed to reach "yes".
        QVERIFY(KeysJourney::moveFocusTo(QStringLiteral("delete-user-yes"), Qt::Key_Right));
        KeysJourney::press(Qt::Key_Return);
        QTRY_COMPARE(rig.state->phase(), AppPhase::loggedOut);
        QVERIFY(!rig.scope->findChild<PinDialog *>());
        // Clearing goes on after the phase has changed, so these settings are polled instead of
        // read once.
        QTRY_VERIFY(!rig.state->settings().browse().dashboardLayoutChosen());
        QTRY_VERIFY(!rig.state->settings().setup().profileSetupDone());
        rig.settle();
    }

    // "receiving" is the state expected of the first switch before anything is stored: on for
    // desktop and TV, off for phone and tablet. The handheld forms also get the two phone remote
    // rows, placed before the device's name.
    void sendToTvRows_data()
    {
        QTest::addColumn<FormFactor>("form");
        QTest::addColumn<bool>("receiving");
        QTest::addColumn<QStringList>("titles");
        const QStringList common{"Let phones send to this device", "If Windows asks about Luro", "Carry on on my other devices"};
        QTest::newRow("desktop") << FormFactor::desktop << true << (common + QStringList{"This device's name"});
        QTest::newRow("tv") << FormFactor::tv << true << (common + QStringList{"This device's name"});
        QTest::newRow("phone") << FormFactor::phone << false
                               << (common + QStringList{"Phone remote", "Open remote", "This device's name"});
        QTest::newRow("tablet") << FormFactor::tablet << false
                                << (common + QStringList{"Phone remote", "Open remote", "This device's name"});
    }
    void sendToTvRows()
    {
        QFETCH(FormFactor, form);
        QFETCH(bool, receiving);
        QFETCH(QStringList, titles);
        FakeXtreamServer panel;
        // Every form gets the same size, so differences between the rows come from the form alone.
        SettingsRig rig(QSizeF(1280, 720), form);
        rig.signIn(panel);
        rig.open();
        QCOMPARE(rowTitles(rig, QStringLiteral("Send to TV")), titles);
        SettingsListRow *receive = rig.row(QStringLiteral("Let phones send to this device"));
        QCOMPARE(receive->isOn(), receiving);
        receive->activate();
        QTRY_COMPARE(rig.state->settings().setup().linkReceive(!receiving), !receiving);
        QCOMPARE(rig.row(QStringLiteral("This device's name"))->subtitle(), QStringLiteral("Shown to your other devices"));
        // Only the phone case goes on to switch the remote off; the tablet has the same two rows
        // but stops here.
        if (form != FormFactor::phone)
            return;
        // Turning the phone remote off takes "Open remote" away; the pairings stay.
        rig.row(QStringLiteral("Phone remote"))->activate();
        QTRY_VERIFY(!rig.state->settings().setup().phoneRemoteEnabled());
        rig.settle();
        QTRY_VERIFY(!rowTitles(rig, QStringLiteral("Send to TV")).contains(QStringLiteral("Open remote")));
    }

    // The test starts with "Den" stored, so "Den" in the second column means the typed name was
    // refused, and an empty text means the name was cleared.
    void deviceName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("40 characters") << fortyOf(u'a') << fortyOf(u'a');
        // One character too many is refused as a whole, not cut to length, so the old name stays.
        QTest::newRow("41 characters") << fortyOf(u'b') + u'b' << "Den";
        // Spaces and the tab go before the length is checked: 44 characters typed, 40 left,
        // accepted.
        QTest::newRow("40 after trimming") << "  " + fortyOf(u'c') + " \t" << fortyOf(u'c');
        QTest::newRow("blank clears") << "   " << "";
    }
    void deviceName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        FakeXtreamServer panel;
        SettingsRig rig;
        rig.signIn(panel);
        QVERIFY(awaitTask(rig.state->settings().setup().setLinkName(QStringLiteral("Den"))).ok());
        rig.open();
        // The row needs keyboard focus for the Return key below, and Qt gives focus only to
        // visible widgets, so its area is opened first. Tests that call activate() directly do
        // without this.
        QVERIFY(rig.openArea(QStringLiteral("Devices & storage")));
        SettingsListRow *row = rig.row(QStringLiteral("This device's name"));
        QCOMPARE(row->subtitle(), QStringLiteral("Den"));
        row->setFocus();
        KeysJourney::press(Qt::Key_Return);
        rig.settle();
        auto *dialog = rig.scope->findChild<LinkNameDialog *>(QStringLiteral("link-name-dialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->field()->text(), QStringLiteral("Den"));
        auto *editor = qobject_cast<QLineEdit *>(dialog->field()->editor());
        QVERIFY(editor);
        QCOMPARE(editor->placeholderText(), QStringLiteral("Living room TV"));
        QVERIFY(KeysJourney::focusIn(QStringLiteral("link-name-field")));
        dialog->field()->setText(typed);
        dialog->saveButton()->click();
        rig.settle();
        // The dialog closes in all four cases, also when the name is refused.
        QTRY_VERIFY(!rig.scope->findChild<LinkNameDialog *>(QStringLiteral("link-name-dialog")));
        rig.settle();
        QTRY_COMPARE(rig.state->settings().setup().linkName(), stored);
        // The row pointer was taken before the save, so the page must update this row in place. A
        // cleared name brings the general hint back.
        QTRY_COMPARE(row->subtitle(), stored.isEmpty() ? QStringLiteral("Shown to your other devices") : stored);
    }

    // Entries are grouped by their network part in stored order; "Forget" removes every entry of
    // the network. Paired devices follow the link's peers; the link cannot forget them yet.
    void homesAndPairedDevices()
    {
        FakeXtreamServer panel;
        SettingsRig rig;
        rig.signIn(panel);
        rig.link->add(QStringLiteral("tv-1"), QStringLiteral("Kitchen TV"), ScriptedPeer::replying(R"({"ok":true})"));
        rig.link->add(QStringLiteral("tab-2"), QStringLiteral("Tablet"), ScriptedPeer::replying(R"({"ok":true})"));
        // Three entries but two networks: the part before the bar is the network, so "alpha" and
        // its variant with a dns suffix form one group. The group shows the name of its later
        // entry, "Flat", and not "Home".
        QVERIFY(awaitTask(rig.state->settings().setup().setLinkHomes({{"zeta", "Cabin"},
                                                                       {"alpha", "Home"},
                                                                       {"alpha|dns=10.0.0.1", "Flat"}}))
                    .ok());
        rig.open();
        // Skips the four rows that stand before the networks on this form: the three common ones
        // and the device's name. A new standing row in this section would shift the number here
        // and in the last comparison.
        QCOMPARE(rowTitles(rig, QStringLiteral("Send to TV")).mid(4),
                 (QStringList{"Cabin", "Flat", "Kitchen TV", "Tablet"}));
        // The object name carries the network part alone, without the dns suffix.
        auto *flat = rig.screen->findChild<LinkForgetRow *>(QStringLiteral("settings-home-alpha"));
        QVERIFY(flat && flat->forgetButton()->isEnabled());
        QCOMPARE(flat->row()->subtitle(), QStringLiteral("Home network"));
        auto *tv = rig.screen->findChild<LinkForgetRow *>(QStringLiteral("settings-peer-tv-1"));
        QCOMPARE(tv->row()->subtitle(), QStringLiteral("Paired"));
        QVERIFY(!tv->forgetButton()->isEnabled());

        QVERIFY(rig.openArea(QStringLiteral("Devices & storage")));
        flat->forgetButton()->setFocus();
        KeysJourney::press(Qt::Key_Return);
        // Both "alpha" entries go with one press, including the one whose name was never shown.
        QTRY_COMPARE(rig.state->settings().setup().linkHomesInOrder(),
                     (QList<std::pair<QString, QString>>{{"zeta", "Cabin"}}));
        rig.settle();
        QTRY_COMPARE(rowTitles(rig, QStringLiteral("Send to TV")).mid(4), (QStringList{"Cabin", "Kitchen TV", "Tablet"}));
    }

    // The phone form is needed because desktop and TV have no "Open remote" row. The page that
    // opens is a PendingPage that carries the remote screen's object name.
    void phoneRemoteStandsIn()
    {
        FakeXtreamServer panel;
        SettingsRig rig(QSizeF(1280, 720), FormFactor::phone);
        rig.signIn(panel);
        rig.open();
        rig.row(QStringLiteral("Open remote"))->activate();
        rig.settle();
        QTRY_VERIFY(rig.nav->findChild<PendingPage *>(QStringLiteral("RemoteScreen")));
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so the moc output has
// to be included at the end, after the class is complete.
LURO_TEST(TstAccountLink)
#include "tst_account_link.moc"
