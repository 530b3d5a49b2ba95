/*
 * Exercises the hand-off of resume points between paired devices from both ends: answering
 * received commands, and pulling from or pushing to scripted devices on a fake link. Each test
 * builds its own CarryRig, saves points in its library, drives CarryOn and then checks the stored
 * positions and the commands recorded by the link. Time passes only when a test advances the rig's
 * clock or timers, so rest periods and polling are checked without real waiting. Many refusals and
 * an uneventful pull look alike from the result, which is why the tests also count discoveries and
 * sent commands.
 */
#include "carry_rig.h"

#include "support/test_env.h"
#include "support/test_registry.h"

#include "services/settings/settings_store.h"
#include "services/sources/demo_provider.h"
#include "services/storage/profile_store.h"
#include "state/carry_on.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "state/viewers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Equals the default duration in CarryRig::point(), so it is also the "d" expected on the wire.
const qint64 kHour = 3'600'000;

QJsonObject asking(const QString &profile, const QString &source)
{
    return QJsonObject{{"do", "resume?"}, {"p", profile}, {"a", source}};
}

// Takes any JSON value as entries, so a test can send something other than an array.
QJsonObject giving(const QString &profile, const QString &source, const QJsonValue &entries)
{
    return QJsonObject{{"do", "resume"}, {"p", profile}, {"a", source}, {"e", entries}};
}

// Folds the flag and the reason into one string, so a single comparison checks both: "no:profile"
// for a refusal, "ok:1" for an accepted list with one entry merged.
QString whyOf(const LinkReply &reply)
{
    return (reply.ok ? QStringLiteral("ok:") : QStringLiteral("no:")) + reply.why;
}

// Keeps the order of the array, which the newest-first check relies on. An element without "k"
// shows up as an empty string instead of vanishing.
QStringList keysOf(const QJsonArray &entries)
{
    QStringList out;
    for (const QJsonValue &e : entries)
        out << e.toObject().value("k").toString();
    return out;
}

} // namespace

class TestCarryOn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function, so stores written by one test do not reach the
    // next.
    void init() { TestEnv::freshHome(); }

    // Every refusal of a received command and the two commands answered.
    void answers()
    {
        CarryRig rig;
        CarryOn &carry = CarryOn::of(*rig.state);
        const QString me = rig.profileName();
        const QString source = rig.source();
        QCOMPARE(me, QStringLiteral("me"));
        QCOMPARE(source.size(), 64);
        QCOMPARE(source, source.toLower());
        rig->library().saveProgress(CarryRig::point("movie:1", 600'000, 1'000));

        QCOMPARE(whyOf(carry.answer(asking("someone", source))), QStringLiteral("no:profile"));
        QCOMPARE(whyOf(carry.answer(asking(me, QString(64, u'0')))), QStringLiteral("no:source"));
        QCOMPARE(whyOf(carry.answer(QJsonObject{{"do", "play"}, {"p", me}, {"a", source}})), QStringLiteral("no:bad"));
        // The profile and source are right here; the refusal comes from the entries being an
        // object instead of an array.
        QCOMPARE(whyOf(carry.answer(giving(me, source, QJsonObject{}))), QStringLiteral("no:bad"));
        const LinkReply offered = carry.answer(asking(me, source));
        QCOMPARE(whyOf(offered), QStringLiteral("ok:"));
        QCOMPARE(offered.data.value("a").toString(), source);
        QCOMPARE(keysOf(offered.data.value("e").toArray()), QStringList{"movie:1"});
        QVERIFY(!offered.data.value("e").toArray().first().toObject().contains("url"));

        // Only the first of three is merged; the same point again is not newer.
        const QJsonArray three{CarryOn::wireEntry(CarryRig::point("movie:2", 900'000, 2'000)),
                               CarryOn::wireEntry(CarryRig::point("movie:1", 1'200'000, 5'000)),
                               CarryOn::wireEntry(CarryRig::point("series:9", 100'000, 5'000))};
        QCOMPARE(whyOf(carry.answer(giving(me, source, three))), QStringLiteral("ok:1"));
        QCOMPARE(rig->library().resume("movie:2")->positionMs, 900'000);
        // The second element is newer than the stored point (5'000 against 1'000) and its film is
        // in the catalogue, so the unchanged position shows the one-entry limit at work, not the
        // age rule.
        QCOMPARE(rig->library().resume("movie:1")->positionMs, 600'000);
        QCOMPARE(whyOf(carry.answer(giving(me, source, three))), QStringLiteral("ok:0"));

        // Kids mode answers "kids" while the setting is on, "off" once it is off.
        QVERIFY(awaitTask(rig->settings().kids().setKidsMode(true)).ok());
        QCOMPARE(whyOf(carry.answer(asking(me, source))), QStringLiteral("no:kids"));
        QVERIFY(awaitTask(rig->settings().playback().setCarryOn(false)).ok());
        // Kids mode is still on at this point, so this fixes the precedence: "off" wins over
        // "kids".
        QCOMPARE(whyOf(carry.answer(asking(me, source))), QStringLiteral("no:off"));
        QVERIFY(awaitTask(rig->settings().kids().setKidsMode(false)).ok());
        QCOMPARE(whyOf(carry.answer(asking(me, source))), QStringLiteral("no:off"));
        // Both settings are back to an accepting state before the source changes, so the last
        // "off" can only come from the demo.
        QVERIFY(awaitTask(rig->settings().playback().setCarryOn(true)).ok());
        QCOMPARE(whyOf(carry.answer(asking(me, source))), QStringLiteral("ok:"));

        // The demo as the main source turns the hand-off off.
        QVERIFY(awaitTask(rig->sources().activate(std::make_shared<DemoProvider>(), false)).ok());
        QCOMPARE(whyOf(carry.answer(asking(me, source))), QStringLiteral("no:off"));
    }

    // A profile name differing in letter case and spaces is the same profile.
    void profileNamesMeetTrimmedAndLowered()
    {
        CarryRig rig;
        const std::optional<Profile> current = rig->currentProfile();
        QVERIFY(current);
        QVERIFY(awaitTask(rig->viewers().saveProfile(current->copyWith(ProfileChanges{.colour = {}, .kids = {}, .locked = {}, .name = QStringLiteral("  MeGan "), .palette = {}}))).ok());
        QCOMPARE(rig.profileName(), QStringLiteral("megan"));
        // The lowering and trimming happen on the asking side, in profileName(). The answer
        // compares exactly: "megan" is accepted, while "MeGan" is refused although the profile is
        // stored with those capitals.
        QCOMPARE(whyOf(CarryOn::of(*rig.state).answer(asking("megan", rig.source()))), QStringLiteral("ok:"));
        QCOMPARE(whyOf(CarryOn::of(*rig.state).answer(asking("MeGan", rig.source()))), QStringLiteral("no:profile"));
    }

    // The list offered: newest first, no catch-up, at most 10.
    void entriesOffered()
    {
        CarryRig rig;
        // At 99'000 this is the newest point of all, so it would head the list if catch-up were
        // not filtered out.
        rig->library().saveProgress(CarryRig::point("cu:live:3:1700000000000", 600'000, 99'000));
        // Saves "movie:100" to "movie:111" at times 1'000 to 1'011. With a limit of ten and the
        // newest first, "movie:111" leads and the two oldest, 100 and 101, drop out.
        for (int i = 0; i < 12; ++i)
            rig->library().saveProgress(CarryRig::point(QStringLiteral("movie:%1").arg(100 + i), 600'000, 1'000 + i));
        const QJsonArray offered = CarryOn::entriesFor(rig->library());
        QCOMPARE(offered.size(), 10);
        QCOMPARE(keysOf(offered).first(), QStringLiteral("movie:111"));
        QVERIFY(!keysOf(offered).join(',').contains("cu:"));
        const QJsonObject first = offered.first().toObject();
        QCOMPARE(first.value("i").toString(), QStringLiteral("movie:111"));
        QCOMPARE(first.value("p").toInteger(), 600'000);
        QCOMPARE(first.value("d").toInteger(), kHour);
        QCOMPARE(first.value("u").toInteger(), 1'011);
    }

    // What a received list may bring in.
    void mergeRules()
    {
        CarryRig rig;
        LibraryStore &library = rig->library();
        library.saveProgress(CarryRig::point("movie:1", 600'000, 5'000));
        library.saveProgress(CarryRig::point("movie:2", 600'000, 5'000));
        library.saveProgress(CarryRig::point("ep:series:9:4", 600'000, 9'000));
        // The test of whether an item exists here is handed to merge() by the caller. It looks in
        // the loaded catalogues, so "movie:2" and "series:9" pass and "movie:404" does not.
        const auto known = [&](const QString &key) { return rig->catalogues().byKey(key).has_value(); };
        const auto wire = [](const ResumeEntry &e) { return QJsonValue(CarryOn::wireEntry(e)); };
        // Newer than the stored point (6'000 against 5'000), so only the position of 700'000
        // beyond the duration of 600'000 can get it refused.
        QJsonObject overDuration = CarryOn::wireEntry(CarryRig::point("movie:2", 700'000, 6'000, 600'000));
        QJsonObject notInteger = CarryOn::wireEntry(CarryRig::point("movie:2", 700'000, 6'000));
        notInteger.insert("p", 1.5);
        QJsonObject withUrl = CarryOn::wireEntry(CarryRig::point("ep:series:9:5", 700'000, 6'000));
        // An address sent by another device must not be stored: the entry is merged, but its url
        // is dropped, as checked further down.
        withUrl.insert("url", "http://127.0.0.1:1/elsewhere.ts");

        struct Case
        {
            const char *what;
            QJsonValue element;
            bool merged;
        };
        // The rows run in order against one library, so an accepted row changes what later ones
        // meet. The faulty "movie:2" rows carry time 6'000; had one been merged, "equal time,
        // further" at 5'000 would count as older and fail.
        const QList<Case> cases{
            {"not an object", QJsonValue("movie:2"), false},
            {"no key", QJsonObject{{"i", "movie:2"}, {"t", "x"}, {"p", 700'000}, {"d", kHour}, {"u", 6'000}}, false},
            {"catch-up", wire(CarryRig::point("cu:live:3:1", 700'000, 6'000)), false},
            {"unknown film", wire(CarryRig::point("movie:404", 700'000, 6'000)), false},
            {"position past duration", overDuration, false},
            {"position not an integer", notInteger, false},
            {"equal time, equal position", wire(CarryRig::point("movie:1", 600'000, 5'000)), false},
            {"equal time, further", wire(CarryRig::point("movie:2", 660'000, 5'000)), true},
            {"older", wire(CarryRig::point("ep:series:9:4", 1'200'000, 8'000)), false},
            {"episode of a known series", withUrl, true},
        };
        for (const Case &c : cases) {
            // One element per call, so the returned count can only be 0 or 1 and the failure
            // message names the row.
            const int merged = CarryOn::merge(library, QJsonArray{c.element}, known);
            QVERIFY2(merged == (c.merged ? 1 : 0), c.what);
        }
        // Holds the tie rule: at the same time of 5'000 the further position, 660'000 over
        // 600'000, replaces the stored one. The episode keeps 600'000 because a later time beats a
        // further position.
        QCOMPARE(library.resume("movie:2")->positionMs, 660'000);
        QCOMPARE(library.resume("movie:1")->positionMs, 600'000);
        QCOMPARE(library.resume("ep:series:9:4")->positionMs, 600'000);
        QVERIFY(!library.resume("movie:404"));
        const std::optional<ResumeEntry> episode = library.resume("ep:series:9:5");
        QVERIFY(episode);
        QVERIFY(!episode->url);

        // Only the first ten elements are looked at.
        QJsonArray eleven;
        for (int i = 0; i < 10; ++i)
            eleven.append(QJsonValue(i));
        // On its own this point would be merged, being newer than the stored 5'000. The ten
        // numbers before it are rejected yet still use up the ten places.
        eleven.append(wire(CarryRig::point("movie:1", 900'000, 50'000)));
        QCOMPARE(CarryOn::merge(library, eleven, known), 0);
    }

    // Two pulls at once share one run; within 180 s of an accepted answer the next returns 0
    // without asking; after that the devices are asked again.
    void sharedPullsAndRest()
    {
        CarryRig rig;
        rig.link->add("tv1", "Lounge", ScriptedPeer::replying(rig.offering({CarryRig::point("movie:1", 700'000, 7'000)})));
        // Must come before the pulls: it keeps the first one unfinished, so that the second finds
        // a run to join.
        rig.link->holdDiscovery();
        auto first = CarryOn::of(*rig.state).pull();
        auto second = CarryOn::of(*rig.state).pull();
        rig.link->release();
        const Awaited<int> a = awaitTask(std::move(first));
        const Awaited<int> b = awaitTask(std::move(second));
        QVERIFY(a.ok() && b.ok());
        QCOMPARE(*a.value, 1);
        // Both callers get the result of the shared run, although only one point was merged in
        // total.
        QCOMPARE(*b.value, 1);
        QCOMPARE(rig.link->discoveries, 1);
        QCOMPARE(rig.link->commandsTo("tv1"), QStringList{"resume?"});
        QCOMPARE(rig->library().resume("movie:1")->positionMs, 700'000);

        rig.clock.advance(100s);
        QCOMPARE(*awaitTask(CarryOn::of(*rig.state).pull()).value, 0);
        QCOMPARE(rig.link->discoveries, 1);
        // 100 s plus 81 s makes 181 s, just past the rest of 180 s. Both pulls return 0, so the
        // discovery count is what tells resting from asking.
        rig.clock.advance(81s);
        QCOMPARE(*awaitTask(CarryOn::of(*rig.state).pull()).value, 0); // asked again; nothing newer
        QCOMPARE(rig.link->discoveries, 2);
    }

    // Refusals, devices offline or without the pairing and answers for another source leave no
    // rest: the next pull asks again. A device that dropped the pairing is never sent to.
    void pullsSkipWhatIsNotAccepted()
    {
        CarryRig rig;
        rig.link->add("a", "Attic", ScriptedPeer::replying(R"({"ok":false,"why":"profile"})"));
        rig.link->add("b", "Bedroom", ScriptedPeer::replying(rig.offering({CarryRig::point("movie:2", 700'000, 7'000)})),
                      ScriptedPeer::Pairing::lapsed);
        rig.link->add("c", "Cellar", ScriptedPeer::replying(rig.offering({CarryRig::point("movie:2", 700'000, 7'000)},
                                                                         QString(64, u'f'))));
        // Accepted by its flag, but it names no source and its "e" is not an array.
        rig.link->add("d", "Den", ScriptedPeer::replying(R"({"ok":true,"why":"","data":{"e":"none"}})"));
        QCOMPARE(*awaitTask(CarryOn::of(*rig.state).pull()).value, 0);
        QCOMPARE(rig.link->commandsTo("a"), QStringList{"resume?"});
        QVERIFY(rig.link->commandsTo("b").isEmpty());
        QCOMPARE(rig.link->commandsTo("c"), QStringList{"resume?"});
        const QJsonObject asked = rig.link->sent.first().second;
        // Compares the whole object, so a field added to or dropped from the request fails here.
        QCOMPARE(asked, asking(rig.profileName(), rig.source()));
        QVERIFY(!rig->library().resume("movie:2"));
        // Follows at once, without moving the clock; a second discovery therefore proves that the
        // first pull started no rest.
        QCOMPARE(*awaitTask(CarryOn::of(*rig.state).pull()).value, 0);
        QCOMPARE(rig.link->discoveries, 2);

        // No paired device at all: nothing is asked.
        rig.link->devices.clear();
        QCOMPARE(*awaitTask(CarryOn::of(*rig.state).pull()).value, 0);
        QCOMPARE(rig.link->discoveries, 2);
    }

    // A device answered by this state's own side: what it offers comes back equal and is kept
    // as it is.
    void roundTripThroughTheAnswer()
    {
        CarryRig rig;
        rig->library().saveProgress(CarryRig::point("movie:1", 700'000, 7'000));
        // The reply comes from the same CarryOn that is busy pulling, so answer() has to work
        // while a pull is under way.
        rig.link->add("self", "Mirror", [&rig](const QJsonObject &command) { return CarryOn::of(*rig.state).answer(command); });
        // The offered point has the stored time and position, 7'000 and 700'000, and an equal
        // point does not count as newer.
        QCOMPARE(*awaitTask(CarryOn::of(*rig.state).pull()).value, 0);
        QCOMPARE(rig.link->commandsTo("self"), QStringList{"resume?"});
        QCOMPARE(rig->library().resume("movie:1")->positionMs, 700'000);
    }

    // Switching profile while the pull waits for the catalogues ends it with 0 and brings
    // nothing into the new profile.
    void profileSwitchDuringTheCatalogueWait()
    {
        CarryRig rig(false);
        rig.link->add("tv1", "Lounge", ScriptedPeer::replying(rig.offering({CarryRig::point("movie:1", 700'000, 7'000)})));
        // Set before the pull starts, since items() reads the flag only on entry. The catalogues
        // then stay unloaded and the pull keeps waiting.
        rig.shelf->hold = true;
        auto pulling = CarryOn::of(*rig.state).pull();
        rig.timers.advance(1'500ms);
        // The pull polls for the catalogues every 500 ms, which makes three waits in the 1'500 ms
        // advanced.
        QVERIFY(rig.timers.asked.count(500ms) >= 3);
        const std::optional<Profile> other = *awaitTask(rig->viewers().addProfile(2, false, QStringLiteral("Guest"))).value;
        QVERIFY(other);
        QVERIFY(awaitTask(rig->viewers().pickProfile(*other)).ok());
        // One more polling step wakes the pull after the switch, so that it can notice the changed
        // profile and end.
        rig.timers.advance(500ms);
        const Awaited<int> merged = awaitTask(std::move(pulling));
        QVERIFY(merged.ok());
        QCOMPARE(*merged.value, 0);
        // It ended before looking for devices, so the scripted offer was never requested.
        QCOMPARE(rig.link->discoveries, 0);
        QVERIFY(!rig->library().resume("movie:1"));
        // Lets the catalogue calls still suspended on the signal run on before the rig is torn
        // down.
        rig.shelf->release();
    }

    // A push goes to the paired devices that accepted the request for this profile and source.
    void pushesToAcceptingDevices()
    {
        CarryRig rig;
        rig.link->add("a", "Attic", ScriptedPeer::replying(rig.offering({})));
        rig.link->add("b", "Bedroom", ScriptedPeer::replying(rig.offering({})), ScriptedPeer::Pairing::lapsed);
        rig.link->add("c", "Cellar", ScriptedPeer::replying(R"({"ok":false,"why":"source"})"));
        rig.link->add("d", "Den", ScriptedPeer::replying(rig.offering({}, QString(64, u'e'))));
        rig.link->add("e", "Eaves", ScriptedPeer::replying(rig.offering({}))).offline = true;
        QVERIFY(awaitTask(CarryOn::of(*rig.state).push(CarryRig::point("movie:1", 700'000, 7'000))).ok());
        // A push takes two steps: the device is asked first, and the point follows only if its
        // answer accepts this profile and source.
        QCOMPARE(rig.link->commandsTo("a"), (QStringList{"resume?", "resume"}));
        QVERIFY(rig.link->commandsTo("b").isEmpty());
        QCOMPARE(rig.link->commandsTo("c"), QStringList{"resume?"});
        QCOMPARE(rig.link->commandsTo("d"), QStringList{"resume?"});
        QVERIFY(rig.link->commandsTo("e").isEmpty());
        // Index 1 relies on the order of sending: "a" gets its question and then its point before
        // another device is asked.
        const QJsonObject pushed = rig.link->sent.at(1).second;
        QCOMPARE(pushed.value("p").toString(), rig.profileName());
        QCOMPARE(pushed.value("a").toString(), rig.source());
        QCOMPARE(keysOf(pushed.value("e").toArray()), QStringList{"movie:1"});

        const qsizetype sent = rig.link->sent.size();
        QVERIFY(awaitTask(CarryOn::of(*rig.state).push(CarryRig::point("cu:live:3:1700000000000", 700'000, 7'000))).ok());
        // The count is compared with the one taken before, as earlier commands stay recorded. No
        // change means that not even the question goes out for a catch-up point.
        QCOMPARE(rig.link->sent.size(), sent);
    }
};

// The include after it brings in the moc output, needed because the Q_OBJECT class is defined in a
// source file; it has to come after the class.
LURO_TEST(TestCarryOn)
#include "tst_carry_on.moc"
