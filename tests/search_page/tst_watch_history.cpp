/*
 * Drives the watch history page inside a whole application rig: entries are recorded with
 * markPlayed(), HistoryRig::open() brings the page up, and the tests then look at its rows, press
 * keys and take screenshots. Rows and buttons are found by object names built from the entry's
 * key. The expected times are local ones, so the zone is set once before the tests and removed
 * after them. After hiding an entry, leaving the page or changing the store, settle() runs before
 * the result is checked.
 */
#include "detail_rig.h"

#include "keys_journey.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/storage/library_store.h"
#include "state/viewers.h"
#include "ui/kit/theme/n3.h"
#include "ui/screens/search/watch_history_screen.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <ctime>

namespace {

// 5 March 2024 09:07 in the test's time zone (Central Europe, an hour ahead of UTC in March).
qint64 nineOhSeven()
{
    // Built in UTC so that the number is the same whatever zone the process runs in; 08:07 UTC
    // plus one hour gives 09:07.
    return QDateTime(QDate(2024, 3, 5), QTime(8, 7), Qt::UTC).toMSecsSinceEpoch();
}

// Entries made without a time share the same minute, so a test that depends on the order of the
// rows has to pass its own time.
WatchHistoryEntry entry(const QString &key, const QString &title, std::optional<QString> subtitle = std::nullopt,
                        qint64 at = nineOhSeven())
{
    WatchHistoryEntry e;
    e.key = key;
    e.title = title;
    e.subtitle = std::move(subtitle);
    e.updatedMs = at;
    return e;
}

// row() and emptyShown() go through page, which is null until open() has run, so open() comes
// first in each test.
struct HistoryRig : DetailRig
{
    // A QPointer turns null when the page is destroyed, which lets a test ask about the page after
    // Back has closed it.
    QPointer<WatchHistoryScreen> page;

    explicit HistoryRig(QSize window = QSize(1280, 720)) : DetailRig(true, window)
    {
        // One hour after the default entry time of 08:07 UTC, so the recorded entries lie in the
        // past.
        clock.set(QDateTime(QDate(2024, 3, 5), QTime(9, 7), Qt::UTC));
    }

    // Opens the page from the current top screen and then reads it back from the navigator, so the
    // first settle() must come before the cast. The cast gives null if another screen is on top.
    // The second settle() gives the page time to build its rows.
    WatchHistoryScreen *open()
    {
        detach(openWatchHistory(nav->top()), QStringLiteral("History"));
        scope->show();
        KitTest::activate(scope.get());
        settle();
        page = qobject_cast<WatchHistoryScreen *>(nav->top());
        settle();
        return page;
    }

    // Gives null for a row that is not built, even if its entry is in the list; the test of the
    // long history relies on that.
    QWidget *row(const QString &key) const { return page->findChild<QWidget *>(QStringLiteral("watch-history-row-") + key); }
    bool emptyShown() const
    {
        // isVisibleTo() asks about the label relative to the page, so the answer does not depend
        // on the window itself being shown. The label has to exist while there are rows too, since
        // the pointer is used unchecked.
        return page->findChild<QLabel *>(QStringLiteral("watch-history-empty"))->isVisibleTo(page);
    }
};

} // namespace

class TstWatchHistory : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        // Changing the variable alone is not enough: tzset() makes the C library read TZ again.
        tzset();
    }

    void cleanupTestCase()
    {
        // TZ belongs to the whole process, so it must not outlast this class.
        qunsetenv("TZ");
        tzset();
    }

    // The time of a row: local, day and month without leading zeros, 24-hour time.
    void timeLine_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("expected");
        QTest::newRow("morning") << nineOhSeven() << "5/3/2024  09:07";
        // Summer time is two hours ahead of UTC: 13:05 becomes 15:05.
        QTest::newRow("afternoon, summer time")
            << QDateTime(QDate(2024, 7, 14), QTime(13, 5), Qt::UTC).toMSecsSinceEpoch() << "14/7/2024  15:05";
        // 23:30 plus one hour passes midnight, so day, month and year all have to come from the
        // local time.
        QTest::newRow("before midnight UTC is the next day here")
            << QDateTime(QDate(2023, 12, 31), QTime(23, 30), Qt::UTC).toMSecsSinceEpoch() << "1/1/2024  00:30";
    }
    void timeLine()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, expected);
        QCOMPARE(historyTime(ms), expected);
    }

    // A live entry without a subtitle and one with a subtitle, latest first; only the hide
    // buttons take the focus, and hiding the last entry shows the empty text at once.
    void rowsAndHiding()
    {
        HistoryRig rig;
        rig.state->viewers().markPlayed(entry(QStringLiteral("live:xtream:101"), QStringLiteral("News One")));
        // Recorded 60,000 ms after the live entry, which puts it on top and makes its time 09:08.
        rig.state->viewers().markPlayed(entry(QStringLiteral("ep:series:7:3"), QStringLiteral("The Show"),
                                              QStringLiteral("S1 E3"), nineOhSeven() + 60'000));
        rig.open();
        QCOMPARE(rig.page->entryCount(), 2);
        QVERIFY(!rig.emptyShown());
        QWidget *live = rig.row(QStringLiteral("live:xtream:101"));
        QWidget *episode = rig.row(QStringLiteral("ep:series:7:3"));
        QVERIFY(live && episode);
        // A smaller y is higher on the page, so the later entry comes first.
        QVERIFY(episode->y() < live->y());
        QCOMPARE(live->accessibleName(), QStringLiteral("News One"));
        QCOMPARE(live->accessibleDescription(), QStringLiteral("5/3/2024  09:07"));
        QCOMPARE(live->property("glyph").toString(), QStringLiteral("live_tv"));
        // The subtitle goes before the time with a dot between them; the live row above has no
        // subtitle and shows the time alone.
        QCOMPARE(episode->accessibleDescription(), QStringLiteral("S1 E3 · 5/3/2024  09:08"));
        QCOMPARE(episode->property("glyph").toString(), QStringLiteral("play_circle"));
        QCOMPARE(live->focusPolicy(), Qt::NoFocus);

        // The page opens with the focus on the hide button of the top row. If the check fails, the
        // focus chain is printed.
        QVERIFY2(KeysJourney::focusIn(QStringLiteral("watch-history-hide-ep:series:7:3")), KeysJourney::focusChain().constData());
        KeysJourney::press(Qt::Key_Down);
        QVERIFY(KeysJourney::focusIn(QStringLiteral("watch-history-hide-live:xtream:101")));
        KeysJourney::press(Qt::Key_Up);
        QVERIFY(KeysJourney::focusIn(QStringLiteral("watch-history-hide-ep:series:7:3")));
        KeysJourney::press(Qt::Key_Up);
        QVERIFY2(KeysJourney::focusIn(QStringLiteral("watch-history-back")), KeysJourney::focusChain().constData());
        // OK on a button is its click (the root view's rule); Space is the same key for a button.
        KeysJourney::press(Qt::Key_Down);
        KeysJourney::press(Qt::Key_Space);
        rig.settle();
        // The focus must move to the button of the remaining row, or the next Space would not hide
        // it.
        QCOMPARE(rig.page->entryCount(), 1);
        QVERIFY(KeysJourney::focusIn(QStringLiteral("watch-history-hide-live:xtream:101")));
        KeysJourney::press(Qt::Key_Space);
        rig.settle();
        QCOMPARE(rig.page->entryCount(), 0);
        QVERIFY(rig.emptyShown());
        // Hiding removes the entry from the stored history, not just from the page.
        QVERIFY(rig.state->viewers().watchHistory().isEmpty());

        // Back leaves the page.
        KeysJourney::press(Qt::Key_Escape);
        rig.settle();
        // The page may be deleted already or still exist below another screen; both count as
        // having left it.
        QVERIFY(rig.page.isNull() || rig.nav->top() != rig.page);
    }

    // After 251 recordings the newest 200 are listed, built as they come near the view; a
    // profile switch shows the other profile's history.
    void longHistoryAndProfiles()
    {
        // The entries are one second apart, so movie:250 is the newest and the list of 200 runs
        // down to movie:51; movie:0 to movie:50 fall out.
        HistoryRig rig;
        for (int i = 0; i < 251; ++i)
            rig.state->viewers().markPlayed(entry(QStringLiteral("movie:%1").arg(i), QStringLiteral("Film %1").arg(i),
                                                  std::nullopt, nineOhSeven() + i * 1000));
        rig.open();
        QCOMPARE(rig.page->entryCount(), 200);
        QVERIFY(rig.row(QStringLiteral("movie:250")));
        // movie:51 is the 200th and last entry: it is counted in entryCount(), but its row is far
        // from the view and not built yet.
        QVERIFY(!rig.row(QStringLiteral("movie:51")));
        QVERIFY(rig.page->rowsBuilt() < 40);

        // The page stays open during the switch. It has to go from 200 entries to the single one
        // of the other profile without being opened again.
        awaitTask(rig.state->library().useProfile(QStringLiteral("_other")));
        awaitTask(rig.state->library().clear());
        rig.state->viewers().markPlayed(entry(QStringLiteral("movie:x"), QStringLiteral("Other film")));
        rig.settle();
        QCOMPARE(rig.page->entryCount(), 1);
        QVERIFY(rig.row(QStringLiteral("movie:x")));
    }

    void screenshots_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("720p") << QSize(1280, 720);
        QTest::newRow("1080p") << QSize(1920, 1080);
    }
    void screenshots()
    {
        QFETCH(QSize, window);
        HistoryRig rig(window);
        rig.state->viewers().markPlayed(entry(QStringLiteral("live:xtream:101"), QStringLiteral("News One")));
        rig.state->viewers().markPlayed(entry(QStringLiteral("ep:series:7:3"), QStringLiteral("The Show"),
                                              QStringLiteral("S1 E3 · The Long Night"), nineOhSeven() + 60'000));
        rig.state->viewers().markPlayed(entry(QStringLiteral("movie:9"), QStringLiteral("Arena of Kings"),
                                              std::nullopt, nineOhSeven() + 120'000));
        rig.open();
        const QImage shot = rig.shot(QStringLiteral("watch_history_%1x%2").arg(window.width()).arg(window.height()));
        // The image must have as many pixels as the window, because the positions below are used
        // directly as pixel positions.
        QCOMPARE(shot.size(), window);
        // The page's background at the bottom right, clear of every row.
        QVERIFY(Screenshots::near(shot.pixelColor(window.width() - 40, window.height() - 20), N3::bg()));
        // The live icon is drawn in the accent colour somewhere in its box.
        QWidget *live = rig.row(QStringLiteral("live:xtream:101"));
        // The row's top left corner in the coordinates of the scope, to match the positions in the
        // screenshot.
        const QPoint box = live->mapTo(rig.scope.get(), QPoint(0, 0));
        bool accent = false;
        const int side = qRound(Ui::u(26));
        // Searches the left strip of the row, as wide as the icon box and as high as the row. Both
        // loops stop at the first match.
        for (int y = 0; y < live->height() && !accent; ++y) {
            for (int x = 0; x < side && !accent; ++x)
                accent = Screenshots::near(shot.pixelColor(box.x() + x, box.y() + y), N3::accent(), 30);
        }
        QVERIFY(accent);
    }
};

LURO_TEST(TstWatchHistory)
#include "tst_watch_history.moc"
