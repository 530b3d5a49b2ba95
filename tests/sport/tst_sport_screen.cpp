/*
 * Drives the Sport screen by key presses, tile activations and clock moves, then checks the texts,
 * tiles, focus and settings that follow. A test builds its own SportRig, loads a guide whose
 * minutes count from 19:00, stores teams if it needs them, and only then opens the screen; a
 * channel is locked after that. Much of the work ends on a later turn, so settle() or a QTRY macro
 * usually stands between an action and its check.
 */
#include "sport_rig.h"

#include "support/test_registry.h"

#include "platform/detach.h"
#include "services/guide/guide_index.h"
#include "services/settings/settings_store.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/live/shared/guide_hit_tile.h"
#include "ui/screens/multiview/multiview_screen.h"
#include "ui/screens/sport/my_teams_dialog.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

namespace {

const QString kNothingMatching = QStringLiteral("Nothing matching right now \u2014 try another filter.");
const QString kNoSport = QStringLiteral("No sport found in the guide for the rest of today.");
const QString kMatchDayNotice = QStringLiteral("Match day needs at least two live matches.");

FocusTile *control(SportScreen *screen, const QString &name)
{
    return screen->findChild<FocusTile *>(name);
}

// Names the sport chips by the rest of their object name, with a star on a selected one: a
// selected sport-chip-Rugby becomes "Rugby*". The prefix has 11 characters, which mid(11) cuts
// off, so the two have to change together.
QStringList chipsOf(SportScreen *screen)
{
    QStringList out;
    for (FocusTile *tile : screen->findChildren<FocusTile *>()) {
        if (tile->objectName().startsWith(QLatin1String("sport-chip-")))
            out << tile->objectName().mid(11) + (chipFaceOf(tile)->isSelected() ? QStringLiteral("*") : QString());
    }
    return out;
}

QStringList titlesOf(const QList<GuideHitTile *> &tiles)
{
    QStringList out;
    for (const GuideHitTile *tile : tiles)
        out << tile->hit().prog.title;
    return out;
}

QStringList keysOf(const QList<MediaItem> &channels)
{
    QStringList out;
    for (const MediaItem &channel : channels)
        out << channel.key();
    return out;
}

// A football match on now on each of these channels.
QList<GuideLine> matchesOn(const QStringList &channels)
{
    // Channel i takes names 2i and 2i + 1, wrapped at ten: the first gets Arsenal v Chelsea, the
    // third Fulham v Burnley, and a sixth would get Arsenal v Chelsea again. The team rows of
    // matchDay_data() rely on this order.
    const QStringList teams{"Arsenal", "Chelsea", "Leeds", "Everton", "Fulham", "Burnley", "Wolves", "Spurs", "Hull", "Derby"};
    QList<GuideLine> lines;
    for (int i = 0; i < channels.size(); ++i)
        lines << GuideLine{channels[i], -30, 120, teams[(2 * i) % teams.size()] + " v " + teams[(2 * i + 1) % teams.size()]};
    return lines;
}

// Presses OK on Match day and answers the channels it opened (none when it showed its
// notice); the focus is back on Match day after the page has closed.
QStringList runMatchDay(SportRig &rig)
{
    FocusTile *matchDay = rig.screen->findChild<FocusTile *>("sport-match-day");
    matchDay->setFocus();
    QTest::keyClick(matchDay, Qt::Key_Return);
    // The no-spoiler setting is written on a worker before the page is pushed.
    QTest::qWaitFor([&rig] {
        // Match day ends with a page on top or with a message, and the wait stops at whichever
        // comes first. If neither comes in time the answer is empty, and the caller's checks fail.
        rig.settle();
        return qobject_cast<MultiviewScreen *>(rig.live.nav->top()) || !rig.live.host->lastMessage().isEmpty();
    });
    QStringList opened;
    if (auto *page = qobject_cast<MultiviewScreen *>(rig.live.nav->top())) {
        opened = keysOf(page->channels());
        rig.live.nav->pop();
        rig.settle();
    }
    // A lost focus is answered as a list holding one sentence. That equals neither an empty list
    // nor a list of keys, so the caller's comparison fails and prints where the focus went.
    if (QApplication::focusWidget() != matchDay)
        return {QStringLiteral("focus left Match day for ") + (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none"))};
    return opened;
}

} // namespace

// Qt Test runs the private slots as tests, and matchDay() once for each row that matchDay_data()
// adds.
class SportScreenTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // On now and coming up with their counts, the chips of the sports present, the first tile
    // focused and the ended match in neither section.
    void sections()
    {
        SportRig rig;
        // At 19:00 the first two are on air (18:30 to 20:30 and 18:40 to 19:40), the rugby starts
        // at 20:00 and Leeds v Everton ended at 18:00. Gardening World starts at 19:30 but is not
        // sport, so it gives no tile and no chip.
        rig.load({{"s1", -30, 120, "Arsenal v Chelsea"},
                  {"s2", -20, 60, "Live Darts"},
                  {"s3", 60, 90, "Six Nations Rugby"},
                  {"s4", -120, 60, "Leeds v Everton"},
                  {"s5", 30, 60, "Gardening World", "Lifestyle"}});
        SportScreen *screen = rig.open();
        QCOMPARE(textOf(screen, "sport-heading-now"), QStringLiteral("On now  \u00b7  2"));
        QCOMPARE(textOf(screen, "sport-heading-later"), QStringLiteral("Coming up  \u00b7  1"));
        QCOMPARE(titlesOf(screen->tiles()).size(), 3);
        QCOMPARE(titlesOf(screen->tiles()).last(), QStringLiteral("Six Nations Rugby"));
        QCOMPARE(chipsOf(screen), (QStringList{"All*", "Football", "Rugby", "Darts & Snooker"}));
        QCOMPARE(QApplication::focusWidget(), screen->tiles().first());
        // The rugby still to come has a tile but no place in the zap list: three tiles, two
        // channels.
        QCOMPARE(keysOf(screen->listing().zapList).size(), 2);
        QVERIFY(screen->timer()->isActive());
        QCOMPARE(screen->timer()->interval(), 60'000);
    }

    // A chosen sport whose last hit has gone falls back to "All"; the filters' empty texts.
    void filtersAndFallBack()
    {
        SportRig rig;
        // The rugby runs from 18:50 to 19:02, so it is on now at first and over after the three
        // minutes added below. The football lasts until 20:30.
        rig.load({{"s1", -30, 120, "Arsenal v Chelsea"}, {"s3", -10, 12, "Six Nations Rugby"}});
        SportScreen *screen = rig.open();
        control(screen, "sport-chip-Rugby")->activate();
        rig.settle();
        QCOMPARE(titlesOf(screen->tiles()), QStringList{"Six Nations Rugby"});
        QCOMPARE(chipsOf(screen), (QStringList{"All", "Football", "Rugby*"}));

        // The rugby is on air, yet this filter hides it, so it does not go by the time alone.
        // Sport exists but none passes the filters, which gives a different text from a day
        // without sport.
        control(screen, "sport-live-only")->activate();
        rig.settle();
        QVERIFY(chipFaceOf(control(screen, "sport-live-only"))->isSelected());
        QCOMPARE(textOf(screen, "guide-status"), kNothingMatching);
        control(screen, "sport-live-only")->activate();
        rig.settle();

        rig.advance(3min);
        QCOMPARE(screen->filters().sport, QStringLiteral("All"));
        QCOMPARE(chipsOf(screen), (QStringList{"All*", "Football"}));
        QCOMPARE(titlesOf(screen->tiles()), QStringList{"Arsenal v Chelsea"});
    }

    // A programme is on air, but its category is Lifestyle and nothing counts as sport. With no
    // tile to take it, the focus goes to Match day.
    void noSportAtAll()
    {
        SportRig rig;
        rig.load({{"s5", -30, 60, "Gardening World", "Lifestyle"}});
        SportScreen *screen = rig.open();
        QCOMPARE(textOf(screen, "guide-status"), kNoSport);
        QCOMPARE(chipsOf(screen), QStringList{"All*"});
        QVERIFY(screen->tiles().isEmpty());
        QCOMPARE(QApplication::focusWidget(), control(screen, "sport-match-day"));
    }

    // The only hit ended after the list was computed: both headings at 0 with their lines.
    void endedSinceComputed()
    {
        SportRig rig;
        // It runs from 18:01 to 19:01, so the 61 seconds below put the clock one second past its
        // end.
        rig.load({{"s1", -59, 60, "Arsenal v Chelsea"}});
        SportScreen *screen = rig.open();
        QCOMPARE(textOf(screen, "sport-heading-now"), QStringLiteral("On now  \u00b7  1"));
        // Seen before the list of the new minute is in.
        rig.live.clock.advance(61s);
        // refresh() checks the hits it already has against the current time. The clock is moved
        // directly because rig.advance() would wait for a new list, and a list without sport shows
        // the no-sport text instead of two headings at 0.
        screen->refresh();
        QCOMPARE(textOf(screen, "sport-heading-now"), QStringLiteral("On now  \u00b7  0"));
        QCOMPARE(textOf(screen, "sport-heading-later"), QStringLiteral("Coming up  \u00b7  0"));
        QCOMPARE(textOf(screen, "sport-nothing-now"), QStringLiteral("Nothing on right now"));
        QCOMPARE(textOf(screen, "sport-nothing-later"), QStringLiteral("Nothing more today"));
        QVERIFY(screen->tiles().isEmpty());
    }

    // The refresh button is off while a load runs; the small spinner shows only when an earlier
    // load exists.
    void refreshAndSpinner()
    {
        SportRig rig;
        rig.load({{"s1", -30, 120, "Arsenal v Chelsea"}});
        SportScreen *screen = rig.open();
        auto *refresh = screen->findChild<QPushButton *>("sport-refresh");
        auto *spinner = screen->findChild<QWidget *>("sport-spinner");
        QVERIFY(refresh->isEnabled());
        QVERIFY(!spinner->isVisible());
        QCOMPARE(refresh->toolTip(), QStringLiteral("Refresh guide"));

        // Held answers keep the load running until releaseHeld(), which gives the checks below a
        // steady state to look at.
        rig.panel.setMode(FakeXtreamServer::Mode::Held);
        refresh->click();
        rig.settle();
        QTRY_VERIFY(rig.state().guide().loading());
        screen->refresh();
        QVERIFY(!refresh->isEnabled());
        QVERIFY(spinner->isVisible());
        QCOMPARE(screen->tiles().size(), 1);
        // Set back before the release, so that a request sent after it is not held in turn.
        rig.panel.setMode(FakeXtreamServer::Mode::Normal);
        rig.panel.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state().guide().loading(), 10'000);
        rig.settle();
        QVERIFY(refresh->isEnabled());
        QVERIFY(!spinner->isVisible());
    }

    // The first load under way: the status's loading text, no small spinner, refresh off.
    void firstLoadRunning()
    {
        SportRig rig;
        // The empty load signs in and reads the channels; clear() then drops the guide, so the
        // next load counts as the first.
        rig.load({});
        rig.state().guide().clear();
        rig.panel.setMode(FakeXtreamServer::Mode::Held);
        SportScreen *screen = rig.open();
        screen->findChild<QPushButton *>("sport-refresh")->click();
        QTRY_VERIFY(rig.state().guide().loading());
        screen->refresh();
        QVERIFY(!screen->findChild<QPushButton *>("sport-refresh")->isEnabled());
        QVERIFY(!screen->findChild<QWidget *>("sport-spinner")->isVisible());
        QVERIFY(textOf(screen, "guide-status").startsWith(QStringLiteral("Loading the full TV guide")));
        rig.panel.setMode(FakeXtreamServer::Mode::Normal);
        rig.panel.releaseHeld();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.state().guide().loading(), 10'000);
    }

    void matchDay_data()
    {
        QTest::addColumn<QList<GuideLine>>("guide");
        QTest::addColumn<QStringList>("teams");
        QTest::addColumn<bool>("lock");
        QTest::addColumn<QStringList>("opened"); // guide ids; none: the notice
        // Three matches run at once on s1, from 18:30, 18:40 and 18:50. Match day counts channels
        // and not matches, so this makes one, below the two it needs.
        QList<GuideLine> oneChannel = matchesOn({"s1", "s1", "s1"});
        oneChannel[1].fromMinutes = -20;
        oneChannel[2].fromMinutes = -10;
        QTest::newRow("three on one channel") << oneChannel << QStringList() << false << QStringList();
        QTest::newRow("five channels, the first four")
            << matchesOn({"s1", "s2", "s3", "s4", "s5"}) << QStringList() << false
            << QStringList{"s1", "s2", "s3", "s4"};
        // Liverpool is in none of the matches, and Match day does not fall back to other teams.
        QTest::newRow("teams not playing") << matchesOn({"s1", "s2", "s3"}) << QStringList{"Liverpool"} << false
                                           << QStringList();
        // Case does not matter: arsenal finds the match on s1 and Fulham the one on s3, while
        // Leeds v Everton on s2 is passed over.
        QTest::newRow("teams playing") << matchesOn({"s1", "s2", "s3"}) << QStringList{"arsenal", "Fulham"} << false
                                       << QStringList{"s1", "s3"};
        QTest::newRow("a locked channel stays out")
            << matchesOn({"s1", "late1", "s2"}) << QStringList() << true << QStringList{"s1", "s2"};
        QTest::newRow("only a locked second") << matchesOn({"s1", "late1"}) << QStringList() << true << QStringList();
    }
    void matchDay()
    {
        QFETCH(QList<GuideLine>, guide);
        QFETCH(QStringList, teams);
        QFETCH(bool, lock);
        QFETCH(QStringList, opened);
        SportRig rig;
        rig.load(guide);
        if (!teams.isEmpty())
            QVERIFY(rig.live.ok(rig.state().settings().guide().setMyTeams(TextSet::fromList(teams))));
        rig.open();
        // Locked after the guide's channel map was made, as a profile pick does.
        if (lock)
            rig.lockLate();
        QStringList expected;
        for (const QString &id : opened)
            expected << rig.key(id);
        QCOMPARE(runMatchDay(rig), expected);
        // Opening Match day switches no-spoilers on; a run that ends in the notice leaves it off.
        QCOMPARE(rig.state().settings().guide().noSpoilers(), !opened.isEmpty());
        QCOMPARE(rig.live.host->lastMessage(), opened.isEmpty() ? kMatchDayNotice : QString());
    }

    // The zap list holds the channels on now that may be played; a locked one plays alone,
    // after the PIN.
    void zapList()
    {
        SportRig rig;
        // Three matches are on now and the one on s3 starts at 19:30, which makes four tiles. The
        // locked late1 keeps its tile and only drops out of the zap list.
        rig.load(matchesOn({"s1", "late1", "s2"}) << GuideLine{"s3", 30, 60, "Hull v Derby"});
        SportScreen *screen = rig.open();
        rig.lockLate();
        screen->refresh();
        QCOMPARE(keysOf(screen->listing().zapList), (QStringList{rig.key("s1"), rig.key("s2")}));
        const QList<GuideHitTile *> tiles = screen->tiles();
        QCOMPARE(tiles.size(), 4);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), tiles[2]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        rig.settle();
        // s2 is the third tile but stands at index 1 of the zap list, and 1 is the number expected
        // after "player:". Its tile index would count the locked channel too.
        QCOMPARE(rig.live.host->calls.filter("player:"),
                 QStringList{QStringLiteral("player:1:%1,%2").arg(rig.key("s1"), rig.key("s2"))});
        // OK on the match to come sets its reminder and the bell follows.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), tiles[3]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        rig.settle();
        QVERIFY(rig.live.host->lastMessage().startsWith(QStringLiteral("Reminder set")));
        // Setting the reminder replaces the tile, and the focus has to pass to the new one. The
        // old pointer is only compared by address, as its widget may be gone.
        QVERIFY(screen->tiles()[3] != tiles[3]);
        QCOMPARE(QApplication::focusWidget(), screen->tiles()[3]);
    }

    // The dialog lists today's team names sorted; Save keeps teams chosen earlier.
    void teamsDialog()
    {
        SportRig rig;
        rig.load({{"s1", -30, 120, "Arsenal v Chelsea"}, {"s2", 60, 120, "burnley v Aston Villa"}});
        QVERIFY(rig.live.ok(rig.state().settings().guide().setMyTeams(TextSet{"Leeds"})));
        SportScreen *screen = rig.open();
        QCOMPARE(chipFaceOf(control(screen, "sport-teams"))->label(), QStringLiteral("Change my teams"));
        // Started without waiting for its end, since the test itself has to work the dialog it
        // opens.
        detach(screen->chooseTeams(), QStringLiteral("test"));
        rig.settle();
        auto *dialog = rig.live.host->findChild<MyTeamsDialog *>();
        QVERIFY(dialog);
        QStringList names;
        for (const FocusTile *row : dialog->rows())
            names << row->accessibleName();
        // Sorting ignores case: burnley comes before Chelsea, where plain character order would
        // put it last.
        QCOMPARE(names, (QStringList{"Arsenal", "Aston Villa", "burnley", "Chelsea"}));
        QCOMPARE(QApplication::focusWidget(), dialog->rows().first());
        // OK picks Arsenal in the first row; two steps down pass Aston Villa and reach burnley.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        dialog->findChild<QPushButton *>("my-teams-save")->click();
        rig.settle();
        QCOMPARE(rig.state().settings().guide().myTeams(), (TextSet{"Leeds", "Arsenal", "burnley"}));
        QVERIFY(control(screen, "sport-my-teams")->isEnabled());

        // Back cancels and nothing changes.
        detach(screen->chooseTeams(), QStringLiteral("test"));
        rig.settle();
        dialog = rig.live.host->findChild<MyTeamsDialog *>();
        // The first row is changed before Escape, so the unchanged set shows that the change was
        // dropped.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        rig.settle();
        QCOMPARE(rig.state().settings().guide().myTeams(), (TextSet{"Leeds", "Arsenal", "burnley"}));

        // "My teams" keeps the matches of the teams.
        control(screen, "sport-my-teams")->activate();
        rig.settle();
        QCOMPARE(titlesOf(screen->tiles()), (QStringList{"Arsenal v Chelsea", "burnley v Aston Villa"}));
    }

    // Live Darts is sport but names no teams. With no rows the dialog focuses Save; with no team
    // stored the filter is off and the button says Choose, not Change.
    void noTeamNames()
    {
        SportRig rig;
        rig.load({{"s2", -20, 60, "Live Darts"}});
        SportScreen *screen = rig.open();
        QVERIFY(!control(screen, "sport-my-teams")->isEnabled());
        QCOMPARE(chipFaceOf(control(screen, "sport-teams"))->label(), QStringLiteral("Choose my teams"));
        detach(screen->chooseTeams(), QStringLiteral("test"));
        rig.settle();
        auto *dialog = rig.live.host->findChild<MyTeamsDialog *>();
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel *>("my-teams-empty")->text(), QStringLiteral("No teams were found in today's guide."));
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("my-teams-save"));
        dialog->findChild<QPushButton *>("my-teams-cancel")->click();
        rig.settle();
    }

    // A long list is built as the focus comes near its end, and every tile is reached by Down.
    void longList()
    {
        QList<GuideLine> guide;
        // Seven half-hour slots on six channels: number 0 is on s1 at 19:10, number 41 on s6 from
        // 22:10 to 22:40. None has begun at 19:00, so all 42 are coming up.
        for (int i = 0; i < 42; ++i)
            guide << GuideLine{QStringLiteral("s%1").arg(i % 6 + 1), 10 + (i / 6) * 30, 30,
                               QStringLiteral("Home %1 v Away %1").arg(i)};
        SportRig rig;
        rig.load(guide);
        SportScreen *screen = rig.open();
        QCOMPARE(textOf(screen, "sport-heading-later"), QStringLiteral("Coming up  \u00b7  42"));
        QVERIFY(screen->tiles().size() < 42);
        // The first tile already has the focus, so 41 presses reach the last. settle() lets
        // further tiles be built before the next press.
        for (int i = 1; i < 42; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
            rig.settle();
        }
        QCOMPARE(screen->tiles().size(), 42);
        QCOMPARE(QApplication::focusWidget(), screen->tiles().last());
    }

    // Match day that ends after the screen has gone pushes nothing.
    void goneMeanwhile()
    {
        SportRig rig;
        // Two channels are enough for Match day to open its page, so the depth of 1 at the end is
        // due to the deleted screen.
        rig.load(matchesOn({"s1", "s2"}));
        rig.open();
        detach(rig.screen->matchDay(), QStringLiteral("test"));
        delete rig.screen;
        rig.screen = nullptr;
        rig.settle();
        QCOMPARE(rig.live.nav->depth(), 1);
    }
};

LURO_TEST(SportScreenTest)
#include "tst_sport_screen.moc"
