/*
 * Checks what a guide hit, a channel paired with one programme, shows and does. The label tests
 * run in a fixed time zone, set once for the whole class, since "Tomorrow" and "Yesterday" depend
 * on local midnight. The action tests pass hits to actOnHit() and read the outcome from the rig's
 * host, as player calls or messages: a programme on now plays, a later one toggles a reminder, a
 * past one goes the catch-up way, and a locked channel asks for the PIN first.
 */
#include "live_rig.h"

#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/live/shared/ask_pin.h"
#include "ui/screens/live/shared/guide_hit_tile.h"

#include <QPushButton>
#include <QTest>

#include <ctime>

using namespace std::chrono_literals;

namespace {

// The time is read in the zone in force at the call, so the rows made with it rely on
// initTestCase() having set TZ.
QDateTime local(int y, int m, int d, int h, int min)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Start and stop are kept as seconds since the epoch: a 30 minute hit stops 1800 seconds after its
// start. The programme's own channel id is a fixed "c"; the tests tell channels apart by the
// MediaItem.
GuideHit hitAt(const MediaItem &channel, const QDateTime &start, int minutes, const QString &title = QStringLiteral("Match"))
{
    GuideHit hit;
    hit.channel = channel;
    hit.prog.channel = QStringLiteral("c");
    hit.prog.title = title;
    hit.prog.start = start.toSecsSinceEpoch();
    hit.prog.stop = start.addSecs(minutes * 60).toSecsSinceEpoch();
    return hit;
}

} // namespace

class GuideHits : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // An unset TZ reads back as an empty array, which cleanupTestCase() takes as the sign to
        // unset it again.
        m_tz = qgetenv("TZ");
        qputenv("TZ", "Europe/London");
        // The C library keeps the zone it has read; without this call the changed variable might
        // not be seen.
        tzset();
    }
    void cleanupTestCase()
    {
        if (m_tz.isEmpty())
            qunsetenv("TZ");
        else
            qputenv("TZ", m_tz);
        tzset();
        // The clock format is shared by the whole process. A failed comparison in when() returns
        // before its own reset, so it is put back here too.
        setUse24HourClock(true);
    }

    // Calendar days in local time, across a month end and a year end.
    void when_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<bool>("clock24");
        QTest::addColumn<QString>("label");
        // The hit lasts 30 minutes, 20:00 to 20:30, so 20:10 falls inside it.
        QTest::newRow("on now") << local(2026, 5, 3, 20, 10) << local(2026, 5, 3, 20, 0) << true << "Now";
        QTest::newRow("later today") << local(2026, 5, 3, 9, 0) << local(2026, 5, 3, 18, 45) << true << "18:45";
        // Only two and a half hours ahead, yet past midnight, so it is tomorrow; comparing day
        // numbers (31 and 1) would not show that.
        QTest::newRow("month end") << local(2026, 1, 31, 22, 0) << local(2026, 2, 1, 0, 30) << true << "Tomorrow 00:30";
        QTest::newRow("month end, 12-hour") << local(2026, 1, 31, 22, 0) << local(2026, 2, 1, 0, 30) << false
                                            << "Tomorrow 12:30am";
        QTest::newRow("year end") << local(2026, 12, 31, 23, 0) << local(2027, 1, 1, 0, 30) << true << "Tomorrow 00:30";
        QTest::newRow("yesterday over a year end") << local(2027, 1, 1, 0, 10) << local(2026, 12, 31, 22, 0) << true
                                                   << "Yesterday 22:00";
        // Two days ahead is neither today nor tomorrow, so the date is written out.
        QTest::newRow("another day") << local(2026, 3, 10, 12, 0) << local(2026, 3, 12, 9, 0) << true << "12 Mar 09:00";
        // London is an hour ahead of UTC in July: 23:30 and 00:15 are 22:30 and 23:15 UTC, both on
        // 1 July. Days counted in UTC would miss the "Tomorrow".
        QTest::newRow("summer time") << local(2026, 7, 1, 23, 30) << local(2026, 7, 2, 0, 15) << true << "Tomorrow 00:15";
    }
    void when()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, start);
        QFETCH(bool, clock24);
        QFETCH(QString, label);
        setUse24HourClock(clock24);
        QCOMPARE(whenLabel(hitAt(liveChannel("1", "One", std::nullopt), start, 30), now), label);
        setUse24HourClock(true);
    }

    void sportIcons_data()
    {
        QTest::addColumn<QString>("sport");
        QTest::addColumn<QString>("glyph");
        QTest::newRow("football") << "Football" << "sports_soccer";
        QTest::newRow("darts") << "Darts & Snooker" << "adjust";
        QTest::newRow("racing") << "Racing" << "emoji_events";
        QTest::newRow("other") << "Other sport" << "sports";
        // A null string, unlike an empty one, stands for no sport at all and is passed on as
        // nullopt; a sport that is merely unknown gets the general glyph above.
        QTest::newRow("none") << QString() << "tv";
    }
    void sportIcons()
    {
        QFETCH(QString, sport);
        QFETCH(QString, glyph);
        QCOMPARE(sportIcon(sport.isNull() ? std::nullopt : std::optional(sport)), glyph);
    }

    // On now: the zap list from the hit's channel, or the channel alone when it is not in it.
    void playsOnNow()
    {
        LiveRig rig;
        rig.activate(sampleGroups(), sampleChannels());
        const QList<MediaItem> channels = sampleChannels();
        // Started ten minutes ago and lasts an hour, so it is on now.
        const GuideHit hit = hitAt(channels[2], rig.clock.now().addSecs(-600), 60);
        QVERIFY(awaitTask(actOnHit(rig.root, hit, QList<MediaItem>{channels[0], channels[2]})).ok());
        QVERIFY(awaitTask(actOnHit(rig.root, hit, QList<MediaItem>{channels[0], channels[1]})).ok());
        // Each call reads as start index, then the channel keys. In the first list the hit's
        // channel is at index 1; the second list lacks it, so it plays alone from index 0.
        QCOMPARE(rig.host->calls, (QStringList{"player:1:live:1,live:3", "player:0:live:3"}));
    }

    void remindersAndCatchup()
    {
        LiveRig rig;
        rig.activate(sampleGroups(), sampleChannels());
        const QList<MediaItem> channels = sampleChannels();
        const QDateTime later = rig.clock.now().addSecs(3600);
        const GuideHit next = hitAt(channels[1], later, 30, QStringLiteral("Derby"));
        // The same hit is acted on twice: the first time sets the reminder, the second takes it
        // away.
        QVERIFY(awaitTask(actOnHit(rig.root, next)).ok());
        QVERIFY(awaitTask(actOnHit(rig.root, next)).ok());
        // Began two hours ago and ran 30 minutes, so it ended an hour and a half ago. This channel
        // has no catch-up, while the one used for the next hit has.
        const GuideHit over = hitAt(channels[1], rig.clock.now().addSecs(-7200), 30);
        QVERIFY(awaitTask(actOnHit(rig.root, over)).ok());
        const GuideHit archived = hitAt(channels[0], rig.clock.now().addSecs(-7200), 30);
        QVERIFY(awaitTask(actOnHit(rig.root, archived)).ok());
        // The messages are compared in the order of the four actions above, with the reminder's
        // time made from the same start.
        QCOMPARE(rig.host->messages(),
                 (QStringList{QStringLiteral("Reminder set \u2014 we'll tell you when Derby starts (%1)").arg(hhmm(later)),
                              "Reminder removed", "Sky Sports doesn't have catch-up.",
                              "Catch-up isn't available for this programme."}));
    }

    // A hit found before its group was locked plays only after the PIN.
    void lockedChannelAsksThePin()
    {
        LiveRig rig;
        rig.activate(sampleGroups(), sampleChannels());
        rig.setPin(QStringLiteral("4321"));
        QVERIFY(rig.ok(rig.state->settings().browse().setLockedGroups(TextSet{QStringLiteral("late")})));
        const GuideHit hit = hitAt(sampleChannels()[3], rig.clock.now().addSecs(-60), 30);

        // Started without waiting, because the task can't finish until the test has answered the
        // dialog.
        auto cancelled = startTask(actOnHit(rig.root, hit));
        QTRY_VERIFY(rig.nav->findChild<PinDialog *>());
        rig.nav->findChild<PinDialog *>()->findChild<QPushButton *>(QStringLiteral("pin-cancel"))->click();
        QTRY_VERIFY(cancelled->finished);
        // Cancelling finishes the task but must start no player.
        QVERIFY(rig.host->calls.isEmpty());

        auto allowed = startTask(actOnHit(rig.root, hit));
        QTRY_VERIFY(rig.nav->findChild<PinDialog *>());
        auto *dialog = rig.nav->findChild<PinDialog *>();
        dialog->field()->setText(QStringLiteral("4321"));
        dialog->findChild<QPushButton *>(QStringLiteral("pin-unlock"))->click();
        QTRY_VERIFY(allowed->finished);
        // The list holds a single call, so the cancelled try added nothing. No zap list was given,
        // so the channel plays alone.
        QCOMPARE(rig.host->calls, QStringList{"player:0:live:4"});
    }

    void tileAndStatus()
    {
        LiveRig rig;
        rig.activate(sampleGroups(), sampleChannels());
        // The tile's callback holds a reference to this counter, so it is declared before the tile
        // and outlives it.
        int pressed = 0;
        GuideHitTile tile(hitAt(sampleChannels()[0], rig.clock.now(), 30), [&] { ++pressed; }, false, false, rig.root);
        tile.activate();
        QCOMPARE(pressed, 1);
        GuideStatus status(rig.state->guide(), QStringLiteral("No sport on today."), rig.root);
        QCOMPARE(status.text(), QStringLiteral("No sport on today."));
        QCOMPARE(status.glyph(), QStringLiteral("event_busy"));
    }

private:
    QByteArray m_tz;
};

LURO_TEST(GuideHits)
#include "tst_guide_hits.moc"
