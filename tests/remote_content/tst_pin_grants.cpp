#include "content_rig.h"

#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/link/parent_remote_requests.h"
#include "services/link/remote_content_access.h"
#include "services/settings/grown_ups_pin.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"

#include <QTest>

namespace {

QString reasonOf(QCoro::Task<QString> task)
{
    Awaited<QString> done = awaitTask(std::move(task));
    return done.ok() && done.value ? *done.value : QStringLiteral("failed");
}

// The seconds the lock-out runs from now, 0 for none.
qint64 lockSeconds(ContentRig &rig)
{
    const std::optional<QDateTime> until = rig.state->settings().grownUpsPin().pinLockedUntil();
    return until ? std::max<qint64>(0, (until->toMSecsSinceEpoch() - rig.clock.nowMs()) / 1000) : 0;
}

const auto kAlways = [] { return true; };

} // namespace

class TestPinGrants : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init() { TestEnv::freshHome(); }

    // Wrong PINs through the grants: four without a lock, then 30 s doubling to 600 s; while
    // locked even the right PIN is refused uncounted; a right PIN after the lock resets.
    void lockOutTable()
    {
        ContentRig rig;
        GrownUpsPin &pin = rig.state->settings().grownUpsPin();
        RemoteContentAccess access(pin, rig.clock);
        const qint64 expected[] = {0, 0, 0, 0, 30, 60, 120, 240, 480, 600, 600};
        for (int n = 0; n < int(std::size(expected)); ++n) {
            QCOMPARE(reasonOf(access.unlock(QStringLiteral("phone"), rig.scope(), QStringLiteral("1234"), QStringLiteral("0000"), kAlways)),
                     QStringLiteral("wrong_pin"));
            QCOMPARE(pin.pinFails(), n + 1);
            QCOMPARE(lockSeconds(rig), expected[n]);
            if (expected[n] > 0) {
                QCOMPARE(reasonOf(access.unlock(QStringLiteral("phone"), rig.scope(), QStringLiteral("1234"), QStringLiteral("1234"), kAlways)),
                         QStringLiteral("locked"));
                QCOMPARE(pin.pinFails(), n + 1);
                QVERIFY(!access.allowed(QStringLiteral("phone"), rig.scope(), QStringLiteral("1234")));
                rig.clock.advance(std::chrono::seconds(expected[n]));
            }
        }
        QCOMPARE(reasonOf(access.unlock(QStringLiteral("phone"), rig.scope(), QStringLiteral("1234"), QStringLiteral("1234"), kAlways)),
                 QStringLiteral("ok"));
        QCOMPARE(pin.pinFails(), 0);
        QVERIFY(!pin.pinLockedUntil());
        // No household PIN: nothing to unlock and nothing counted.
        QCOMPARE(reasonOf(access.unlock(QStringLiteral("phone"), rig.scope(), QString(), QStringLiteral("0000"), kAlways)),
                 QStringLiteral("no_pin"));
        QCOMPARE(pin.pinFails(), 0);
    }

    // Seventeen callers push the first out; a changed PIN, another scope, the 300 s, lock and
    // clear end grants; a lock while the unlock waits in the queue ends it "expired" with the
    // count reset; a hand-off check leaves no grant.
    void grantTable()
    {
        ContentRig rig;
        GrownUpsPin &pin = rig.state->settings().grownUpsPin();
        RemoteContentAccess access(pin, rig.clock);
        const QString scope = rig.scope();
        for (int n = 0; n < 17; ++n)
            QCOMPARE(reasonOf(access.unlock(QStringLiteral("p%1").arg(n), scope, QStringLiteral("1234"), QStringLiteral("1234"), kAlways)),
                     QStringLiteral("ok"));
        QVERIFY(!access.allowed(QStringLiteral("p0"), scope, QStringLiteral("1234")));
        for (int n = 1; n < 17; ++n)
            QVERIFY(access.allowed(QStringLiteral("p%1").arg(n), scope, QStringLiteral("1234")));
        QCOMPARE(access.grantedCallers().size(), 16);
        // Unlocking again keeps the caller's place: p1 is still the oldest.
        QCOMPARE(reasonOf(access.unlock(QStringLiteral("p1"), scope, QStringLiteral("1234"), QStringLiteral("1234"), kAlways)), QStringLiteral("ok"));
        QCOMPARE(access.grantedCallers().first(), QStringLiteral("p2"));

        QVERIFY(!access.allowed(QStringLiteral("p5"), scope, QStringLiteral("9999"))); // the PIN changed
        QVERIFY(!access.allowed(QStringLiteral("p5"), scope + QStringLiteral("x"), QStringLiteral("1234")));
        access.lock(QStringLiteral("p5"));
        QVERIFY(!access.allowed(QStringLiteral("p5"), scope, QStringLiteral("1234")));
        rig.clock.advance(std::chrono::seconds(300));
        QVERIFY(!access.allowed(QStringLiteral("p6"), scope, QStringLiteral("1234")));

        // A wrong PIN first, so the reset of the count shows.
        QCOMPARE(reasonOf(access.unlock(QStringLiteral("q"), scope, QStringLiteral("1234"), QStringLiteral("0"), kAlways)), QStringLiteral("wrong_pin"));
        auto first = access.unlock(QStringLiteral("q"), scope, QStringLiteral("1234"), QStringLiteral("1234"), kAlways);
        auto second = access.unlock(QStringLiteral("r"), scope, QStringLiteral("1234"), QStringLiteral("1234"), kAlways);
        access.lock(QStringLiteral("q"));
        QCOMPARE(reasonOf(std::move(first)), QStringLiteral("expired"));
        QCOMPARE(reasonOf(std::move(second)), QStringLiteral("expired"));
        QVERIFY(!access.allowed(QStringLiteral("q"), scope, QStringLiteral("1234")));

        // A check that turns stale after the right PIN: count reset, no grant.
        QCOMPARE(reasonOf(access.unlock(QStringLiteral("q"), scope, QStringLiteral("1234"), QStringLiteral("0"), kAlways)), QStringLiteral("wrong_pin"));
        int asked = 0;
        QCOMPARE(reasonOf(access.unlock(QStringLiteral("q"), scope, QStringLiteral("1234"), QStringLiteral("1234"), [&asked] { return ++asked < 2; })),
                 QStringLiteral("expired"));
        QCOMPARE(pin.pinFails(), 0);
        QVERIFY(!access.allowed(QStringLiteral("q"), scope, QStringLiteral("1234")));

        QCOMPARE(reasonOf(access.unlock(QStringLiteral("h"), scope, QStringLiteral("1234"), QStringLiteral("1234"), kAlways, false)), QStringLiteral("ok"));
        QVERIFY(!access.allowed(QStringLiteral("h"), scope, QStringLiteral("1234")));
        QCOMPARE(reasonOf(access.unlock(QStringLiteral("s"), scope, QStringLiteral("1234"), QStringLiteral("1234"), kAlways)), QStringLiteral("ok"));
        access.clear();
        QVERIFY(access.grantedCallers().isEmpty());
    }

    // The open request: ids, refusal and approval with and without grants, a closed prompt, a
    // newer request, a lock while the unlock waits, and the status a phone sees.
    void parentRequests()
    {
        ContentRig rig;
        ParentRemoteRequests &requests = rig.state->parentRequests();
        GrownUpsPin &pin = rig.state->settings().grownUpsPin();
        QList<bool> decisions;
        bool showing = true;
        auto prompt = [&decisions, &showing](bool allow) {
            if (!showing)
                return false;
            decisions << allow;
            return true;
        };
        QJsonObject none = requests.status(QStringLiteral("phone"));
        QVERIFY(none.value(QStringLiteral("request")).isNull() && none.value(QStringLiteral("label")).isNull());

        const QString id = requests.begin(prompt, QStringLiteral("Leave Kids mode"), QStringLiteral("1234"), QStringLiteral("acc:me"));
        QCOMPARE(id.size(), 48);
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{48}$")).match(id).hasMatch());

        QCOMPARE(reasonOf(requests.unlock(QStringLiteral("phone"), QStringLiteral("other"), QStringLiteral("0000"))), QStringLiteral("expired"));
        QCOMPARE(pin.pinFails(), 0);
        QCOMPARE(requests.answer(QStringLiteral("phone"), QStringLiteral("other"), false), QStringLiteral("expired"));
        QCOMPARE(requests.answer(QStringLiteral("phone"), id, true), QStringLiteral("parent_locked"));
        QCOMPARE(reasonOf(requests.unlock(QStringLiteral("phone"), id, QStringLiteral("0000"))), QStringLiteral("wrong_pin"));
        QCOMPARE(pin.pinFails(), 1);
        QCOMPARE(reasonOf(requests.unlock(QStringLiteral("phone"), id, QStringLiteral("1234"))), QStringLiteral("ok"));
        QJsonObject status = requests.status(QStringLiteral("phone"));
        QCOMPARE(status.value(QStringLiteral("request")).toString(), id);
        QCOMPARE(status.value(QStringLiteral("label")).toString(), QStringLiteral("Leave Kids mode"));
        QCOMPARE(status.value(QStringLiteral("unlocked")).toBool(), true);
        QCOMPARE(status.value(QStringLiteral("locked")).toBool(), false);
        QCOMPARE(requests.status(QStringLiteral("stranger")).value(QStringLiteral("unlocked")).toBool(), false);

        // Covered prompt: "expired", and the request stays open.
        showing = false;
        QCOMPARE(requests.answer(QStringLiteral("phone"), id, true), QStringLiteral("expired"));
        QCOMPARE(requests.openId(), std::optional<QString>(id));
        showing = true;
        QCOMPARE(requests.answer(QStringLiteral("phone"), id, true), QStringLiteral("ok"));
        QCOMPARE(decisions, QList<bool>{true});
        QVERIFY(!requests.openId());

        // A newer request of the same account, profile and PIN is covered by the grant; the old
        // id is gone. A refusal needs no grant.
        const QString older = requests.begin(prompt, QStringLiteral("Unlock parental controls"), QStringLiteral("1234"), QStringLiteral("acc:me"));
        const QString newer = requests.begin(prompt, QStringLiteral("Unlock parental controls"), QStringLiteral("1234"), QStringLiteral("acc:me"));
        QVERIFY(older != newer);
        QCOMPARE(requests.answer(QStringLiteral("phone"), older, true), QStringLiteral("expired"));
        QCOMPARE(requests.answer(QStringLiteral("stranger"), newer, false), QStringLiteral("ok"));
        QCOMPARE(decisions, (QList<bool>{true, false}));
        // Another profile's request is not covered.
        const QString otherProfile = requests.begin(prompt, QStringLiteral("Leave Kids mode"), QStringLiteral("1234"), QStringLiteral("acc:bo"));
        QCOMPARE(requests.answer(QStringLiteral("phone"), otherProfile, true), QStringLiteral("parent_locked"));

        // A lock while the unlock waits: "expired", no grant, count reset.
        QCOMPARE(reasonOf(requests.unlock(QStringLiteral("phone"), otherProfile, QStringLiteral("0"))), QStringLiteral("wrong_pin"));
        auto waiting = requests.unlock(QStringLiteral("phone"), otherProfile, QStringLiteral("1234"));
        requests.lock(QStringLiteral("phone"));
        QCOMPARE(reasonOf(std::move(waiting)), QStringLiteral("expired"));
        QCOMPARE(pin.pinFails(), 0);
        QCOMPARE(requests.answer(QStringLiteral("phone"), otherProfile, true), QStringLiteral("parent_locked"));
        requests.end(otherProfile);
        QVERIFY(!requests.openId());
    }

    // A lock-out ends every parent grant and shows in the status.
    void parentLockOut()
    {
        ContentRig rig;
        ParentRemoteRequests &requests = rig.state->parentRequests();
        const QString id = requests.begin([](bool) { return true; }, QStringLiteral("Leave Kids mode"), QStringLiteral("1234"), QStringLiteral(":"));
        QCOMPARE(reasonOf(requests.unlock(QStringLiteral("phone"), id, QStringLiteral("1234"))), QStringLiteral("ok"));
        for (int n = 0; n < 5; ++n)
            QCOMPARE(reasonOf(requests.unlock(QStringLiteral("other"), id, QStringLiteral("0"))), QStringLiteral("wrong_pin"));
        QCOMPARE(reasonOf(requests.unlock(QStringLiteral("other"), id, QStringLiteral("1234"))), QStringLiteral("locked"));
        QCOMPARE(requests.status(QStringLiteral("phone")).value(QStringLiteral("locked")).toBool(), true);
        QCOMPARE(requests.answer(QStringLiteral("phone"), id, true), QStringLiteral("parent_locked"));
        rig.clock.advance(std::chrono::seconds(30));
        QCOMPARE(requests.answer(QStringLiteral("phone"), id, true), QStringLiteral("ok"));
    }
};

LURO_TEST(TestPinGrants)
#include "tst_pin_grants.moc"
