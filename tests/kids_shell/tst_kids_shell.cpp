/*
 * Drives a KidsShell through a KidsRig and checks which sections it offers, where navigation
 * lands, how kids time is counted and when the grown-ups entry asks for the PIN. The tests write
 * settings first, then open the shell, and pass later changes on with notify() and the passing of
 * time with tick(). Calls that wait for a person, such as a pushed page, a sheet or the grown-ups
 * entry, run through startTask, so a test can act meanwhile and watch their finished flag. The
 * helpers at the top look up the prompt or dialog that is open at that moment, as both come and go
 * while an entry runs.
 */
#include "kids_rig.h"

#include "support/live_test_source.h"
#include "support/test_registry.h"

#include "services/kids/kids_time_policy.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/kids_time_records.h"
#include "services/settings/settings_store.h"
#include "services/sources/provider_config.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "ui/kit/widgets/choice_dialog.h"
#include "ui/screens/kids/kids_parent_time_dialog.h"
#include "ui/screens/kids/kids_pending_pages.h"
#include "ui/screens/kids/kids_shell.h"
#include "ui/screens/kids/kids_time_bar.h"
#include "ui/screens/kids/kids_time_finished.h"
#include "ui/screens/kids/kids_world_button.h"
#include "ui/screens/live/shared/ask_pin.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Strips the "kids-nav-" prefix from the object names and keeps the order of worldButtons(), so
// comparing the result with a list checks the order of the buttons as well.
QStringList buttonIds(const KidsShell &shell)
{
    QStringList ids;
    for (const KidsWorldButton *b : shell.worldButtons())
        ids << b->objectName().mid(QStringLiteral("kids-nav-").size());
    return ids;
}

// The PIN prompt shown now, if any.
PinDialog *pinPrompt(KidsRig &rig)
{
    // A dismissed prompt can still be found as a child of the scope, so each one is asked whether
    // it is dismissed; without that, an answered prompt would pass for an open one.
    for (PinDialog *d : rig.scope->findChildren<PinDialog *>()) {
        if (!d->isDismissed())
            return d;
    }
    return nullptr;
}

// Finds the grown-ups dialog in the same way as pinPrompt: dismissed ones are passed over, and
// null means none is open.
KidsParentTimeDialog *grownUpsDialog(KidsRig &rig)
{
    for (KidsParentTimeDialog *d : rig.scope->findChildren<KidsParentTimeDialog *>()) {
        if (!d->isDismissed())
            return d;
    }
    return nullptr;
}

// Waits until the PIN prompt or the grown-ups dialog shows (the PIN is read and the lock-out
// record written on the way).
void waitForPromptOrDialog(KidsRig &rig)
{
    (void)QTest::qWaitFor([&] { return pinPrompt(rig) || grownUpsDialog(rig); }, 10000);
    // The result of the wait is dropped, so after 10 seconds this returns with neither on screen;
    // callers have to look for the prompt or dialog themselves.
    rig.settle();
}

// Waits for the dialog alone, so when a PIN prompt is in the way it must be answered first.
// Returns null after 10 seconds without a dialog.
KidsParentTimeDialog *waitForDialog(KidsRig &rig)
{
    (void)QTest::qWaitFor([&] { return grownUpsDialog(rig) != nullptr; }, 10000);
    rig.settle();
    return grownUpsDialog(rig);
}

// Reads the stored count for the day the state's clock is in, so the same records give a fresh
// count once the clock has moved to another day.
int usedSeconds(KidsRig &rig)
{
    return rig.settings().kidsTime().kidsSecondsToday(rig.state->clock().now());
}

// A film-and-series source for the films rule.
void giveFilmSource(KidsRig &rig)
{
    // The source alone does not bring up "vod"; a kids film group or a film or series pick is
    // needed too.
    rig.state->sources().setVodSource(std::make_shared<LiveTestSource>(QStringLiteral("films")));
}

} // namespace

// Covers sections, layout, the time limit and key navigation. Each test declares its KidsWorld
// before the rig, so the world outlives the rig, and a second rig on the same world acts as a
// restart.
class KidsShellTest final : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void offeredSectionsAndBase_data()
    {
        // An empty optional leaves the tiles setting unwritten, while an empty list is written as
        // such. The two differ: unwritten offers every section the films rule allows, an empty
        // list leaves home alone.
        QTest::addColumn<std::optional<QStringList>>("tiles");
        QTest::addColumn<bool>("filmSource");
        QTest::addColumn<QString>("filmPick"); // kids groups "group", or a phone pick
        QTest::addColumn<bool>("savedLink");
        QTest::addColumn<QStringList>("offered");
        QTest::addColumn<QString>("base");

        const QStringList all{"home", "live", "vod", "fav", "recent"};
        QTest::newRow("never set, films allowed") << std::optional<QStringList>() << true << "group" << false << all << "home";
        // The saved link does not make "fav" the base here, because "fav" is not offered.
        QTest::newRow("empty") << std::optional(QStringList()) << true << "group" << true << QStringList{"home"} << "home";
        QTest::newRow("no film source") << std::optional<QStringList>() << false << "group" << false
                                        << QStringList{"home", "live", "fav", "recent"} << "home";
        // A film source with neither groups nor picks has nothing to show children, so "vod" is
        // left out just as it is without a source.
        QTest::newRow("no groups, no picks") << std::optional<QStringList>() << true << "" << false
                                             << QStringList{"home", "live", "fav", "recent"} << "home";
        // The prefix of the pick decides: "series:7" counts for the films rule, "live:7" in the
        // next row does not.
        QTest::newRow("a series pick") << std::optional<QStringList>() << true << "series:7" << false << all << "home";
        QTest::newRow("a live pick only") << std::optional<QStringList>() << true << "live:7" << false
                                          << QStringList{"home", "live", "fav", "recent"} << "home";
        QTest::newRow("saved link: favourites first") << std::optional<QStringList>() << true << "group" << true << all << "fav";
        // The tiles are stored as recent, live but expected as live, recent, so the offered order
        // is fixed and does not follow the stored one. Home is added although the list does not
        // name it.
        QTest::newRow("saved link without fav") << std::optional(QStringList{"recent", "live"}) << false << "" << true
                                                << QStringList{"home", "live", "recent"} << "home";
    }
    void offeredSectionsAndBase()
    {
        QFETCH(std::optional<QStringList>, tiles);
        QFETCH(bool, filmSource);
        QFETCH(QString, filmPick);
        QFETCH(bool, savedLink);
        QFETCH(QStringList, offered);
        QFETCH(QString, base);

        KidsWorld world;
        KidsRig rig(world);
        SettingsStore &settings = rig.settings();
        // Category and playlist picks are stored per content scope, so they are written under the
        // scope the catalogues report for this state.
        const QString scope = rig.state->catalogues().remoteContentScope();
        // Writes only when the row has a value; writing an empty list for the "never set" rows
        // would turn them into the "empty" case.
        if (tiles)
            QVERIFY(rig.write(settings.kids().setKidsTiles(*tiles)));
        if (filmSource)
            giveFilmSource(rig);
        // "group" allows films through the kids groups, other text is stored as a remote category
        // pick, and empty text writes neither.
        if (filmPick == u"group")
            QVERIFY(rig.write(settings.kids().setKidVodGroups(TextSet{QStringLiteral("movie:1")})));
        else if (!filmPick.isEmpty())
            QVERIFY(rig.write(settings.browse().setRemoteCategoryPicks(scope, TextSet{filmPick})));
        if (savedLink)
            QVERIFY(rig.write(settings.kids().setKidsPlaylistPicks(scope, {QStringLiteral("link:https://example.org/a|Songs")})));
        rig.open();
        KidsShell &shell = *rig.shell;
        QCOMPARE(shell.offered(), offered);
        QCOMPARE(shell.base(), base);
        QCOMPARE(shell.currentSection(), base);
        // Home has its own tile and is not among the world buttons, so it is taken out before the
        // comparison.
        QStringList worlds = offered;
        worlds.removeAll(QStringLiteral("home"));
        QCOMPARE(buttonIds(shell), worlds);
        QVERIFY(shell.page(base) && shell.page(base)->isVisible());
        if (base == u"fav") {
            // It follows the base by itself and asks the favourites to focus at 80 and 400 ms.
            QVERIFY(shell.followsBase());
            rig.tick(80ms);
            QCOMPARE(shell.favourites()->focusRequests(), 1);
            // 80 ms and another 320 ms make 400 ms since the start, the time of the second
            // request.
            rig.tick(320ms);
            QCOMPARE(shell.favourites()->focusRequests(), 2);
        }
        // Back on the base does nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        rig.settle();
        QCOMPARE(shell.currentSection(), base);
        QCOMPARE(rig.exits, 0);
    }

    // Until something is opened by hand, the shell moves along when its base changes. Here a saved
    // link turns the base from "home" into "fav", and openSection("live") then ends the following.
    void followsTheBaseUntilTheFirstNavigation()
    {
        KidsWorld world;
        KidsRig rig(world);
        rig.open();
        KidsShell &shell = *rig.shell;
        QCOMPARE(shell.currentSection(), QStringLiteral("home"));
        const QString scope = rig.state->catalogues().remoteContentScope();
        QVERIFY(rig.write(rig.settings().kids().setKidsPlaylistPicks(scope, {QStringLiteral("link:https://example.org/a|Songs")})));
        rig.notify();
        QCOMPARE(shell.currentSection(), QStringLiteral("fav"));
        shell.openSection(QStringLiteral("live"));
        QVERIFY(!shell.followsBase());
        // The base is still "fav", so this notification would pull the shell away from "live" if
        // it were still following.
        rig.notify();
        QCOMPARE(shell.currentSection(), QStringLiteral("live"));
        // Sections reached by following the base count as visited too, not just the one opened by
        // hand.
        QCOMPARE(shell.visited(), (QSet<QString>{"home", "fav", "live"}));
        // Back goes to the base; with a folder open on "fav" it only closes the folder.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        rig.settle();
        QCOMPARE(shell.currentSection(), QStringLiteral("fav"));
        shell.favourites()->setFolderOpen(true);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        rig.settle();
        QVERIFY(!shell.favourites()->folderOpen());
        QCOMPARE(shell.currentSection(), QStringLiteral("fav"));
        // A page once built stays, also when its section stops being offered.
        QWidget *live = shell.page(QStringLiteral("live"));
        QVERIFY(rig.write(rig.settings().kids().setKidsTiles({QStringLiteral("fav")})));
        rig.notify();
        // The pointer was taken before the tiles shrank, so equality shows that the same widget
        // was kept and not a new one built.
        QCOMPARE(shell.page(QStringLiteral("live")), live);
        QCOMPARE(buttonIds(shell), QStringList{"fav"});
        // A current section no longer offered falls back to home.
        shell.openSection(QStringLiteral("recent"));
        // The fallback is home even though "fav" is offered and a link is saved.
        QCOMPARE(shell.currentSection(), QStringLiteral("home"));
    }

    // Makes "vod" the current section first and then clears the kids film groups. The film source
    // stays, so it is the missing group alone that withdraws the section and its button.
    void filmsLeavingFallBackToHome()
    {
        KidsWorld world;
        KidsRig rig(world);
        giveFilmSource(rig);
        QVERIFY(rig.write(rig.settings().kids().setKidVodGroups(TextSet{QStringLiteral("movie:1")})));
        rig.open();
        rig.shell->openSection(QStringLiteral("vod"));
        QCOMPARE(rig.shell->currentSection(), QStringLiteral("vod"));
        QVERIFY(rig.write(rig.settings().kids().setKidVodGroups({})));
        rig.notify();
        QCOMPARE(rig.shell->currentSection(), QStringLiteral("home"));
        QVERIFY(!buttonIds(*rig.shell).contains(QStringLiteral("vod")));
    }

    // The rows sit on both sides of the width edge: 599 is narrow, 600 is not. A height of 479
    // counts as short only when the window is not narrow, so 599 x 479 is narrow and not short,
    // and the two flags are never both set.
    void narrowAndShortEdges_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("narrow");
        QTest::addColumn<bool>("isShort");
        QTest::newRow("599 x 720 narrow") << QSize(599, 720) << true << false;
        QTest::newRow("600 x 720 wide") << QSize(600, 720) << false << false;
        QTest::newRow("600 x 479 short") << QSize(600, 479) << false << true;
        QTest::newRow("599 x 479 narrow, not short") << QSize(599, 479) << true << false;
    }
    void narrowAndShortEdges()
    {
        QFETCH(QSize, window);
        QFETCH(bool, narrow);
        QFETCH(bool, isShort);
        KidsWorld world;
        KidsRig rig(world, QSizeF(window));
        rig.open();
        KidsShell &shell = *rig.shell;
        QCOMPARE(shell.size(), window);
        QCOMPARE(shell.narrow(), narrow);
        QCOMPARE(shell.isShort(), isShort);
        QWidget *pill = shell.unlimitedPill();
        const QRect home = shell.homeTile()->geometry();
        const QRect searchBox = shell.findChild<QWidget *>(QStringLiteral("kids-search-area"))->geometry();
        QVERIFY(!searchBox.intersects(pill->geometry()));
        QVERIFY(!searchBox.intersects(home));
        // Narrow: search and then the chip lie below the top bar; otherwise beside it.
        QCOMPARE(searchBox.top() >= home.bottom(), narrow);
        // Comparing with the flag checks both directions: the pill must lie below the search box
        // in a narrow window and must not in a wide one.
        QCOMPARE(pill->geometry().top() > searchBox.bottom(), narrow);
        // Buttons turn compact with isShort() and not with the height alone, so at 599 x 479 they
        // keep their full form and still have to end within the window.
        for (const KidsWorldButton *b : shell.worldButtons()) {
            QCOMPARE(b->fields().compact, isShort);
            QVERIFY(b->geometry().bottom() <= window.height());
        }
        // Short: the pill leaves its text out.
        QCOMPARE(pill->width() < 120, isShort);
    }

    // Walks through a limit of 2 minutes: opening counts 60 s and leaves 1 minute, and the next 60
    // s reach 120 s and bring up the finished page. Everything open above the shell has to close
    // at that point, and the tasks waiting on it have to end.
    void finishedPageWithinATickClosesWhatLiesAbove()
    {
        KidsWorld world;
        KidsRig rig(world);
        QVERIFY(rig.write(rig.settings().kidsTime().setKidsDailyMinutes(2)));
        rig.open();
        KidsShell &shell = *rig.shell;
        // The minute under way counts at once.
        QTRY_COMPARE(usedSeconds(rig), 60);
        QVERIFY(!shell.finishedShown());
        QVERIFY(shell.timeOverlay() && shell.timeOverlay()->isVisible());
        QTRY_COMPARE(shell.timeOverlay()->bar()->label(), QStringLiteral("1 minute left"));
        QVERIFY(shell.timeOverlay()->warning()->isVisible());

        // A player page and a sheet over the shell, and a PIN prompt a grown-up is typing into.
        auto *player = new QWidget;
        player->setObjectName(QStringLiteral("player"));
        // The push task stays unfinished while the page is open, so its finished flag later shows
        // that the page was closed from outside.
        auto playing = startTask(rig.nav->push(player));
        auto choosing = startTask(pickOption(player, {{"a", "A"}, {"b", "B"}}, QStringLiteral("Sheet"), QStringLiteral("a")));
        rig.settle();
        // The depth counts the shell and the player; the sheet lies on the player and adds no
        // level.
        QCOMPARE(rig.nav->depth(), 2);
        // The second minute uses up the limit. The checks that follow wait, as the count is
        // written and the pages close some time after the tick.
        rig.tick(60s);
        QTRY_VERIFY(shell.finishedShown());
        QTRY_VERIFY(playing->finished);
        QTRY_VERIFY(choosing->finished);
        QCOMPARE(rig.nav->depth(), 1);
        QVERIFY(shell.finishedPage()->grownUps()->hasFocus());

        // Until allowed again, a page pushed above closes at once; one behind the PIN stays.
        auto *another = new QWidget;
        auto pushed = startTask(rig.nav->push(another));
        QTRY_VERIFY(pushed->finished);
        auto *adding = new QWidget;
        // The mark is set before the push, because a page without it is closed as soon as it is
        // pushed, as the one before was.
        KidsShell::markBehindPin(adding);
        auto kept = startTask(rig.nav->push(adding));
        rig.settle();
        QCOMPARE(rig.nav->top(), adding);
        // Removes the kept page by hand so that the finished page is on top again for the key
        // press below.
        rig.nav->pop();
        rig.settle();

        // Back stays on the finished page and the count goes on.
        QTest::keyClick(shell.finishedPage()->grownUps(), Qt::Key_Escape);
        rig.settle();
        QTRY_VERIFY(shell.finishedShown());
        rig.tick(60s);
        // 60 s at opening and two ticks of 60 s make 180 s, past the limit of 120 s: the count
        // does not stop at the limit.
        QTRY_COMPARE(usedSeconds(rig), 180);
        QTRY_VERIFY(shell.finishedShown());

        // A bonus lifts it at the next build; the visited pages were kept.
        QWidget *home = shell.page(QStringLiteral("home"));
        QVERIFY(rig.write(rig.settings().kidsTime().giveKidsBonus(15)));
        rig.notify();
        QVERIFY(!shell.finishedShown());
        QCOMPARE(shell.page(QStringLiteral("home")), home);
        // The limit is overdrawn by a minute here, yet the bar shows the full 15, so the bonus is
        // not reduced by the time already used.
        QCOMPARE(shell.timeOverlay()->bar()->label(), QStringLiteral("15 minutes left"));
    }

    // Each inner block builds a new rig on the same world, and what the rig before it stored is
    // read back. With a limit of 3 minutes the count goes 60, 120, 180 (finished) and 240 s, then
    // starts again on the next day.
    void restartKeepsTheCountAndTheFinishedPage()
    {
        KidsWorld world;
        {
            KidsRig rig(world);
            QVERIFY(rig.write(rig.settings().kidsTime().setKidsDailyMinutes(3)));
            rig.open();
            QTRY_COMPARE(usedSeconds(rig), 60);
            // Half a minute is not enough to count another one; it leaves the first minute cut
            // short, which the next block builds on.
            rig.tick(30s);
        }
        {
            // Leaving within each minute still counts every minute begun.
            KidsRig rig(world);
            rig.open();
            // Opening counts a new minute at once, so 60 s become 120 s although only 30 s have
            // passed on the clock.
            QTRY_COMPARE(usedSeconds(rig), 120);
            QVERIFY(!rig.shell->finishedShown());
            rig.tick(60s);
            QTRY_COMPARE(usedSeconds(rig), 180);
            QTRY_VERIFY(rig.shell->finishedShown());
        }
        {
            KidsRig rig(world);
            rig.open();
            QTRY_VERIFY(rig.shell->finishedShown());
            // Opening straight onto the finished page counts its minute as well, 180 s becoming
            // 240 s.
            QTRY_COMPARE(usedSeconds(rig), 240);
        }
        {
            // Another day starts from nothing.
            world.clock.advance(24h);
            // The clock has moved before this rig exists, so the shell opens in the new day
            // instead of crossing midnight while open.
            KidsRig rig(world);
            rig.open();
            QVERIFY(!rig.shell->finishedShown());
            QTRY_COMPARE(usedSeconds(rig), 60);
        }
    }

    // Works on the records and the policy directly without opening a shell, so no minute is
    // counted and the clock stands still between the checks.
    void storeClampsReachTheBar()
    {
        KidsWorld world;
        KidsRig rig(world);
        KidsTimeRecords &time = rig.settings().kidsTime();
        // Reads the inputs anew on each call, so each check sees the write just before it.
        const auto left = [&] {
            return KidsTimePolicy::minutesLeft(KidsTimeInputs::read(time, world.clock.now()));
        };
        // A bonus of 0 is raised to the smallest one, 1 minute.
        QVERIFY(rig.write(time.giveKidsBonus(0)));
        QCOMPARE(left(), std::optional(1));
        // The minute left from the first bonus is kept: 121 fits that 1 plus a bonus held to 120.
        QVERIFY(rig.write(time.giveKidsBonus(500)));
        QCOMPARE(left(), std::optional(121));
        // 1440 is the number of minutes in a day, and the last valid bedtime minute below is 1439,
        // or 23:59.
        QVERIFY(rig.write(time.setKidsDailyMinutes(2000)));
        QCOMPARE(time.kidsDailyMinutes(), 1440);
        QVERIFY(rig.write(time.setKidsBedtimeMinute(1500)));
        QCOMPARE(time.kidsBedtimeMinute(), 1439);
        // Any negative value here ends up as -1, which stands for no bedtime, and so there is no
        // deadline either.
        QVERIFY(rig.write(time.setKidsBedtimeMinute(-7)));
        QCOMPARE(time.kidsBedtimeMinute(), -1);
        QVERIFY(!time.kidsBedtimeDeadline());
    }

    // Goes from the home tile to the grown-ups dialog, through the choice of a daily limit and on
    // to a section, with key presses alone. Keys go to whatever has the focus, so each check of
    // the focus name also guards the presses that follow it.
    void keysReachTheGrownUpsAndBack()
    {
        KidsWorld world;
        KidsRig rig(world);
        rig.open();
        KidsShell &shell = *rig.shell;
        QVERIFY(shell.homeTile()->hasFocus());
        // The number of steps is not fixed, but six presses are the most allowed, so a broken
        // focus chain fails the check below instead of looping for ever.
        for (int i = 0; i < 6 && !QApplication::focusWidget()->objectName().startsWith(u"kids-parent-lock"); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
            rig.settle();
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("kids-parent-lock"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        KidsParentTimeDialog *dialog = waitForDialog(rig);
        QVERIFY(dialog); // no PIN is set: straight to the dialog
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("kids-add-content"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("kids-bonus-15"));
        // Escape with the focus on the bonus button closes the dialog; the check below makes sure
        // that merely reaching the button granted nothing.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        rig.settle();
        QVERIFY(!grownUpsDialog(rig));
        QVERIFY(!rig.settings().kidsTime().kidsBonusUntil());
        // A daily limit chosen with the keys; the focus comes back to the Grown-ups button.
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("kids-parent-lock"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(waitForDialog(rig));
        // The dialog opens again with the focus on its first row, so three steps down lead past
        // kids-bonus-15 to the daily limit.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("kids-parent-daily"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("choice-0"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // One step down from choice-0 and Space pick the second choice, which stores 30 minutes;
        // the grown-ups dialog closes along with the list.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QTRY_VERIFY(!grownUpsDialog(rig));
        QTRY_COMPARE(rig.settings().kidsTime().kidsDailyMinutes(), 30);
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("kids-parent-lock"));
        QVERIFY(shell.timeOverlay()->isVisible());
        // Down reaches the world buttons; OK opens a section.
        for (int i = 0; i < 4 && !QApplication::focusWidget()->objectName().startsWith(u"kids-nav-"); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            rig.settle();
        }
        QVERIFY(QApplication::focusWidget()->objectName().startsWith(u"kids-nav-"));
        // 9 is the length of "kids-nav-", which leaves the section id.
        const QString id = QApplication::focusWidget()->objectName().mid(9);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        rig.settle();
        QTRY_COMPARE(shell.currentSection(), id);
        // No link is saved in this test, so the base that Back returns to is home.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        rig.settle();
        QCOMPARE(shell.currentSection(), QStringLiteral("home"));
    }
};

// ---- The grown-ups entry and its grace ----------------------------------------------------------

class KidsGraceTest final : public QObject
{
    Q_OBJECT

    // Runs the grown-ups entry: answers the PIN prompt when one comes, then closes the dialog
    // with Cancel. Whether the PIN was asked.
    static bool enterAndCancel(KidsRig &rig)
    {
        // Kept in a variable so that the end of the entry can be awaited below.
        auto entry = startTask(rig.shell->grownUpsEntry());
        waitForPromptOrDialog(rig);
        bool asked = false;
        // No prompt at this point means the dialog opened directly, either because no PIN is set
        // or because the grace still runs.
        if (PinDialog *prompt = pinPrompt(rig)) {
            asked = true;
            // The prompt is closed with the result of a right PIN; no digits are typed.
            prompt->close(true);
        }
        KidsParentTimeDialog *dialog = waitForDialog(rig);
        if (!dialog)
            return asked;
        dialog->findChild<QPushButton *>(QStringLiteral("kids-parent-cancel"))->click();
        rig.settle();
        // The grace is renewed as the entry ends, so returning earlier would let callers read
        // graceActive() or graceEnd() too soon. A late end gives a warning, as QVERIFY cannot be
        // used in a function that returns a value.
        if (!QTest::qWaitFor([&] { return entry->finished; }, 10000))
            qWarning("The grown-ups entry did not end");
        return asked;
    }

private Q_SLOTS:
    // Each row opens the entry twice and names what happens in between. The grace lasts 120 s, so
    // 100 s stay within it and 121 s are past it; a changed account or an inactive window ends it
    // at once.
    void graceTable_data()
    {
        QTest::addColumn<QString>("between"); // what happens between the two openings
        QTest::addColumn<bool>("askedAgain");
        QTest::newRow("within 120 s") << "wait 100" << false;
        QTest::newRow("after 120 s") << "wait 121" << true;
        QTest::newRow("profile or account switched") << "account" << true;
        QTest::newRow("window left") << "inactive" << true;
        QTest::newRow("window active again only") << "active" << false;
    }
    void graceTable()
    {
        QFETCH(QString, between);
        QFETCH(bool, askedAgain);
        KidsWorld world;
        KidsRig rig(world);
        rig.setPin(QStringLiteral("2468"));
        rig.open();
        // With a PIN set and no grace yet, the first opening must ask; otherwise the second would
        // prove nothing.
        QVERIFY(enterAndCancel(rig));
        QVERIFY(rig.shell->graceActive());
        // "wait 100" is cut after its first five characters, which leaves the seconds. The window
        // rows emit the application state signal themselves, so no real window has to lose its
        // focus.
        if (between.startsWith(u"wait"))
            rig.tick(std::chrono::seconds(between.mid(5).toInt()));
        else if (between == u"account")
            rig.state->sources().setConfig(ProviderConfig::xtream(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("anna"), QStringLiteral("pw")));
        else
            Q_EMIT qApp->applicationStateChanged(between == u"inactive" ? Qt::ApplicationInactive : Qt::ApplicationActive);
        QCOMPARE(enterAndCancel(rig), askedAgain);
    }

    // Without a PIN there is nothing to remember: graceEnd() stays empty, and the second opening
    // goes unasked for want of a PIN and not because of a grace.
    void noPinStoresNoGrace()
    {
        KidsWorld world;
        KidsRig rig(world);
        rig.open();
        QVERIFY(!enterAndCancel(rig));
        QVERIFY(!rig.shell->graceEnd());
        QVERIFY(!enterAndCancel(rig));
    }

    void wrongOrCancelledPinOpensNothing()
    {
        KidsWorld world;
        KidsRig rig(world);
        rig.setPin(QStringLiteral("2468"));
        rig.open();
        // False is a wrong PIN, an empty optional a cancelled prompt. Both run on the same rig,
        // and the second pass has to be asked again, so the first cannot have left a grace behind.
        for (std::optional<bool> answer : {std::optional(false), std::optional<bool>()}) {
            auto entry = startTask(rig.shell->grownUpsEntry());
            waitForPromptOrDialog(rig);
            QVERIFY(pinPrompt(rig));
            pinPrompt(rig)->close(answer);
            QTRY_VERIFY(entry->finished);
            QVERIFY(!grownUpsDialog(rig));
            QVERIFY(!rig.shell->graceActive());
        }
    }

    // A dialog opened under the grace leaves the grace as it was.
    void dialogUnderTheGraceDoesNotRenewIt()
    {
        KidsWorld world;
        KidsRig rig(world);
        rig.setPin(QStringLiteral("2468"));
        rig.open();
        QVERIFY(enterAndCancel(rig));
        // The value is there because the entry above passed the PIN; the end is copied for the
        // comparison after the second opening.
        const QDateTime end = *rig.shell->graceEnd();
        rig.tick(100s);
        QVERIFY(!enterAndCancel(rig));
        QCOMPARE(*rig.shell->graceEnd(), end);
        // 100 s and 21 s make 121 s since the PIN was passed. Had the second opening renewed the
        // grace at 100 s, it would still be running and nothing would be asked.
        rig.tick(21s);
        QVERIFY(enterAndCancel(rig));
    }

    // Leaving needs a PIN typed for this very opening of the dialog. One that opened under the
    // grace asks again on exit, and only a right answer counts as an exit; the first row uses no
    // answer because no second prompt comes.
    void leavingUnderTheGraceAsksThePin_data()
    {
        QTest::addColumn<bool>("underGrace");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::addColumn<int>("exits");
        QTest::newRow("PIN typed for this opening") << false << std::optional<bool>() << 1;
        QTest::newRow("under the grace, right PIN") << true << std::optional(true) << 1;
        QTest::newRow("under the grace, cancelled") << true << std::optional<bool>() << 0;
    }
    void leavingUnderTheGraceAsksThePin()
    {
        QFETCH(bool, underGrace);
        QFETCH(std::optional<bool>, answer);
        QFETCH(int, exits);
        KidsWorld world;
        KidsRig rig(world);
        rig.setPin(QStringLiteral("2468"));
        rig.open();
        // An earlier round through the entry starts the grace, so the opening below comes without
        // a prompt.
        if (underGrace)
            QVERIFY(enterAndCancel(rig));
        auto entry = startTask(rig.shell->grownUpsEntry());
        waitForPromptOrDialog(rig);
        if (!underGrace) {
            QVERIFY(pinPrompt(rig));
            pinPrompt(rig)->close(true);
        }
        QVERIFY(waitForDialog(rig));
        grownUpsDialog(rig)->row(QStringLiteral("kids-parent-exit"))->click();
        rig.settle();
        if (underGrace) {
            QTRY_VERIFY(pinPrompt(rig));
            pinPrompt(rig)->close(answer);
            rig.settle();
        } else {
            // The PIN passed for this opening is enough, so the exit must not ask a second time.
            QVERIFY(!pinPrompt(rig));
        }
        // The entry ends in every row, also when the PIN on leaving is cancelled; only the number
        // of exits differs.
        QTRY_VERIFY(entry->finished);
        QTRY_COMPARE(rig.exits, exits);
    }

    // Opens the entry twice within the grace and picks "add content" each time. The favourites
    // receive the PIN the first time and no value the second, when it was not asked for.
    void addContentPassesThePinOnlyWhenTyped()
    {
        KidsWorld world;
        KidsRig rig(world);
        rig.setPin(QStringLiteral("2468"));
        rig.open();
        for (int opening = 0; opening < 2; ++opening) {
            auto entry = startTask(rig.shell->grownUpsEntry());
            waitForPromptOrDialog(rig);
            if (PinDialog *prompt = pinPrompt(rig)) {
                // A prompt may come in the first pass only; in the second the grace has to cover
                // the opening.
                QCOMPARE(opening, 0);
                prompt->close(true);
            }
            QVERIFY(waitForDialog(rig));
            grownUpsDialog(rig)->row(QStringLiteral("kids-add-content"))->click();
            rig.settle();
            QTRY_VERIFY(entry->finished);
            QCOMPARE(rig.shell->currentSection(), QStringLiteral("fav"));
        }
        QCOMPARE(rig.shell->favourites()->addContentPins(),
                 (QList<std::optional<QString>>{QStringLiteral("2468"), std::nullopt}));
    }

    // With "fav" not offered there is nowhere to add content: row() gives null for that row, and
    // the first focus moves on to the 15 minute bonus.
    void addContentOnlyWithFavourites()
    {
        KidsWorld world;
        KidsRig rig(world);
        QVERIFY(rig.write(rig.settings().kids().setKidsTiles({QStringLiteral("live")})));
        rig.open();
        auto entry = startTask(rig.shell->grownUpsEntry());
        KidsParentTimeDialog *dialog = waitForDialog(rig);
        QVERIFY(dialog);
        QVERIFY(!dialog->row(QStringLiteral("kids-add-content")));
        QCOMPARE(dialog->firstFocus(), dialog->row(QStringLiteral("kids-bonus-15")));
        // Closing the dialog without a choice has to end the entry as well.
        dialog->close();
        QTRY_VERIFY(entry->finished);
    }

    void finishedPageOpensTheEntryAndKeepsThePinPrompt()
    {
        KidsWorld world;
        KidsRig rig(world);
        rig.setPin(QStringLiteral("2468"));
        // The minute counted at opening uses up a limit of 1, so the finished page comes without
        // any tick.
        QVERIFY(rig.write(rig.settings().kidsTime().setKidsDailyMinutes(1)));
        rig.open();
        QTRY_VERIFY(rig.shell->finishedShown());
        rig.shell->finishedPage()->grownUps()->click();
        waitForPromptOrDialog(rig);
        QVERIFY(pinPrompt(rig));
        // A tick while the prompt is open leaves it.
        rig.tick(60s);
        QVERIFY(pinPrompt(rig));
        pinPrompt(rig)->close(true);
        KidsParentTimeDialog *dialog = waitForDialog(rig);
        QVERIFY(dialog);
        rig.tick(60s);
        // Comparing the pointers shows that the dialog outlived the tick, rather than being closed
        // and opened again.
        QCOMPARE(grownUpsDialog(rig), dialog);
        dialog->row(QStringLiteral("kids-bonus-15"))->click();
        rig.settle();
        QTRY_VERIFY(!grownUpsDialog(rig));
        // The entry ends by renewing the grace.
        QTRY_VERIFY(rig.shell->graceActive());
        QVERIFY(!rig.shell->finishedShown());
        // No time passes between the bonus and this check, so the bar shows the full 15 minutes,
        // although the ticks before it went on counting against the limit of 1.
        QCOMPARE(rig.shell->timeOverlay()->bar()->label(), QStringLiteral("15 minutes left"));
    }
};

// Both classes declare Q_OBJECT in a source file and not in a header, so the moc code is included
// at the end, after the classes it refers to.
LURO_TEST(KidsShellTest)
LURO_TEST(KidsGraceTest)
#include "tst_kids_shell.moc"
