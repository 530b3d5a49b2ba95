/*
 * Exercises profiles from JSON text to stored file: how one is parsed and copied, and how the
 * store creates, orders, limits, saves and removes them. Most cases seed the store file or start
 * without one, run init() to its end through awaitTask, act on the store, and then compare its
 * list, and often the raw JSON, with what is expected. The file is shared by the cases, so it is
 * cleared before each. Where times matter a ManualClock is passed in, because creation time
 * decides the order.
 */
#include "storage_fixture.h"
#include "support/await.h"
#include "support/test_registry.h"

#include "platform/clock.h"
#include "services/storage/profile_store.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString kName = QStringLiteral("profiles_v1");

// Goes to the file instead of asking the store, so a check sees what was written and not what is
// held in memory. Text that does not parse as an object gives an empty one.
QJsonObject storedObject()
{
    return QJsonDocument::fromJson(StoreFiles::read(kName)).object();
}

} // namespace

class TestProfileStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no case starts with
    // profiles left by an earlier one. Without a file, remove just returns false.
    void init() { QFile::remove(StoreFiles::path(kName)); }

    void firstStartCreatesOneLegacyProfile()
    {
        ManualClock clock;
        ProfileStore store(clock);
        QSignalSpy spy(&store, &ProfileStore::changed);
        QVERIFY(awaitTask(store.init(QStringLiteral("  Me  "))).ok());
        QCOMPARE(store.all().size(), 1);
        const Profile me = store.all().first();
        QCOMPARE(me.name(), QStringLiteral("  Me  ")); // the first name is not cleaned
        QVERIFY(me.legacy());
        QVERIFY(me.storeSuffix().isEmpty());
        QVERIFY(!me.palette());
        // The equality needs a clock that stands still between init and this line.
        QCOMPARE(me.created(), clock.nowMs());
        QVERIFY(Profile::isValidId(me.id()));
        QCOMPARE(spy.count(), 1);
        // Written at once, without waiting for the write-back delay.
        QCOMPARE(storedObject().value(me.id()).toObject().value(QStringLiteral("legacy")).toBool(), true);

        // A second store on the same file must load the stored profile. The name given to init
        // matters only when a first profile has to be made, so "Other" creates nothing.
        ProfileStore again(clock);
        QVERIFY(awaitTask(again.init(QStringLiteral("Other"))).ok());
        QCOMPARE(again.all().size(), 1);
        QCOMPARE(again.all().first().id(), me.id());
    }

    void addCleansNamesAndOrdersByCreation()
    {
        ManualClock clock;
        ProfileStore store(clock);
        QVERIFY(awaitTask(store.init(QStringLiteral("Me"))).ok());
        // Gives Anna a later creation time than the first profile. With equal times the generated
        // ids would decide the order, and the check of all()[1] would hold only by chance.
        clock.advance(std::chrono::seconds(1));
        const auto added = awaitTask(store.add(3, QStringLiteral("  Anna \t  and   Bo "), true));
        QVERIFY(added.ok());
        const Profile anna = *added.value;
        QCOMPARE(anna.name(), QStringLiteral("Anna and Bo"));
        QVERIFY(anna.kids() && !anna.locked() && !anna.legacy());
        // The call names no palette, yet an added profile has one, unlike the first profile made
        // by init.
        QCOMPARE(anna.palette().value_or(QString()), QStringLiteral("luro_onyx"));
        QCOMPARE(anna.storeSuffix(), QStringLiteral("__p_") + anna.id());
        clock.advance(std::chrono::seconds(1));
        // 25 letters go in and the first 20, a to t, come out.
        const auto longName = awaitTask(store.add(1, QStringLiteral("abcdefghijklmnopqrstuvwxy")));
        QCOMPARE(longName.value->name(), QStringLiteral("abcdefghijklmnopqrst"));
        QCOMPARE(store.all().size(), 3);
        QCOMPARE(store.all()[1].id(), anna.id());
        QCOMPARE(store.byId(anna.id())->name(), anna.name());
        QVERIFY(!store.byId(QString()));
        QVERIFY(!store.byId(QStringLiteral("zzzzzz")));
    }

    void saveAndRemove()
    {
        ManualClock clock;
        ProfileStore store(clock);
        QVERIFY(awaitTask(store.init(QStringLiteral("Me"))).ok());
        const Profile me = store.all().first();
        // A refusal is the value false and not an error: value is filled only when the task did
        // not throw.
        QVERIFY(!*awaitTask(store.remove(me.id())).value); // never the last one
        QCOMPARE(store.all().size(), 1);
        const Profile kid = *awaitTask(store.add(2, QStringLiteral("Kid"))).value;
        // Moves the clock so that updated() can be told from created(): copyWith stamps the new
        // time, while the creation time must stay.
        clock.advance(std::chrono::minutes(1));
        ProfileChanges rename;
        rename.name = QStringLiteral(" New  name ");
        rename.locked = true;
        QVERIFY(awaitTask(store.save(kid.copyWith(rename, clock))).ok());
        const Profile saved = *store.byId(kid.id());
        QCOMPARE(saved.name(), QStringLiteral("New name"));
        QVERIFY(saved.locked());
        QCOMPARE(saved.updated(), clock.nowMs());
        QCOMPARE(saved.created(), kid.created());
        QVERIFY(*awaitTask(store.remove(kid.id())).value);
        QVERIFY(!store.byId(kid.id()));
        // Saving the stale copy must succeed without bringing the profile back, either in memory
        // or in the file.
        QVERIFY(awaitTask(store.save(saved)).ok()); // removed meanwhile: nothing happens
        QVERIFY(!store.byId(kid.id()));
        QVERIFY(!storedObject().contains(kid.id()));
    }

    void limitOfSixAndEqualTimesById()
    {
        // Seven entries, one above the limit, in mixed order. C, D, E and F have the times 1 to 4
        // and come first. G, B and A share the time 5, so their ids decide: aaaaaa is fifth,
        // bbbbbb sixth and zzzzz2 seventh.
        const QByteArray seven = R"({"zzzzz2":{"name":"G","created":5},"bbbbbb":{"name":"B","created":5},)"
                                 R"("aaaaaa":{"name":"A","created":5},"cccccc":{"name":"C","created":1},)"
                                 R"("dddddd":{"name":"D","created":2},"eeeeee":{"name":"E","created":3},)"
                                 R"("ffffff":{"name":"F","created":4}})";
        StoreFiles::write(kName, seven);
        ProfileStore store;
        QVERIFY(awaitTask(store.init(QStringLiteral("Me"))).ok());
        QStringList ids;
        for (const Profile &p : store.all())
            ids << p.id();
        QCOMPARE(ids, (QStringList{"cccccc", "dddddd", "eeeeee", "ffffff", "aaaaaa", "bbbbbb", "zzzzz2"}));
        // Entries over the limit are still listed, but nothing can be added, and the seventh in
        // order is not usable while the sixth is.
        QVERIFY(!store.canAdd());
        QVERIFY(store.usable(*store.byId(QStringLiteral("bbbbbb"))));
        QVERIFY(!store.usable(*store.byId(QStringLiteral("zzzzz2"))));
    }

    // The kids and colour columns are compared only for readable rows; in the others false and 0
    // are fillers.
    void readingEntries_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("kids");
        QTest::addColumn<int>("colour");
        // A kids value of the wrong type reads as false and keeps the entry, whereas a palette of
        // the wrong type, further down, rejects it.
        QTest::newRow("kids as text") << "abcdef" << QByteArray(R"({"name":"A","kids":"yes"})") << true << false << 0;
        // 3.7 is cut to 3, not rounded to 4.
        QTest::newRow("fractional colour") << "abcdef" << QByteArray(R"({"name":"A","colour":3.7})") << true << false << 3;
        QTest::newRow("kids true") << "abcdef" << QByteArray(R"({"name":"A","kids":true})") << true << true << 0;
        QTest::newRow("empty name") << "abcdef" << QByteArray(R"({"name":""})") << false << false << 0;
        QTest::newRow("not an object") << "abcdef" << QByteArray(R"([1])") << false << false << 0;
        QTest::newRow("palette number") << "abcdef" << QByteArray(R"({"name":"A","palette":3})") << false << false << 0;
        // Ids end up in store file names: only the generated form is accepted.
        QTest::newRow("id with path") << "../x" << QByteArray(R"({"name":"A"})") << false << false << 0;
        QTest::newRow("id with slash") << "ab/cde" << QByteArray(R"({"name":"A"})") << false << false << 0;
        QTest::newRow("id too long") << "abcdefg" << QByteArray(R"({"name":"A"})") << false << false << 0;
        // Six lower-case letters are not enough: l is outside the id alphabet that
        // newIdsUseTheAlphabet spells out.
        QTest::newRow("id with l") << "abcdel" << QByteArray(R"({"name":"A"})") << false << false << 0;
        QTest::newRow("id upper case") << "ABCDEF" << QByteArray(R"({"name":"A"})") << false << false << 0;
    }
    void readingEntries()
    {
        QFETCH(QString, id);
        QFETCH(QByteArray, json);
        QFETCH(bool, readable);
        QFETCH(bool, kids);
        QFETCH(int, colour);
        // The array gives the parser a valid top level and lets at(0) hand over the fragment as a
        // QJsonValue. The row "not an object" becomes [[1]], so fromJson is given an array.
        const QJsonValue value = QJsonDocument::fromJson("[" + json + "]").array().at(0);
        const std::optional<Profile> p = Profile::fromJson(id, value);
        QCOMPARE(p.has_value(), readable);
        if (p) {
            QCOMPARE(p->kids(), kids);
            QCOMPARE(p->colour(), colour);
        }
    }

    void unreadableEntriesAreSkippedNotRemoved()
    {
        StoreFiles::write(kName, R"({"../evil":{"name":"X"},"abcdef":{"name":"A","created":1}})");
        ProfileStore store;
        QVERIFY(awaitTask(store.init(QStringLiteral("Me"))).ok());
        QCOMPARE(store.all().size(), 1);
        QVERIFY(!store.byId(QStringLiteral("../evil")));
        // Adding makes the store write its file again, and the entry it could not read must
        // survive that.
        QVERIFY(awaitTask(store.add(1, QStringLiteral("B"))).ok());
        QVERIFY(storedObject().contains(QStringLiteral("../evil")));
    }

    void theLastReadableProfileStaysBesideUnreadableEntries()
    {
        StoreFiles::write(kName, R"({"../evil":{"name":"X"},"abcdef":{"name":"A","created":1}})");
        ProfileStore store;
        QVERIFY(awaitTask(store.init(QStringLiteral("Me"))).ok());
        // Only readable profiles count here: the file has two entries, but abcdef is the last one
        // that can be used, so remove answers false.
        QVERIFY(!*awaitTask(store.remove(QStringLiteral("abcdef"))).value);
        QCOMPARE(store.all().size(), 1);
    }

    void storeWithoutReadableProfileGetsTheFirstOne()
    {
        // Every entry is unreadable; the id source first offers a key already taken.
        StoreFiles::write(kName, R"({"abcdef":{"name":""},"../evil":{"name":"X"}})");
        // Ids are handed out in this order. abcdef is a key in the file even though its entry is
        // unreadable, so init must pass over it and take ghijkm. The lambda refers to this list,
        // which therefore has to outlive the store.
        QStringList offered{QStringLiteral("abcdef"), QStringLiteral("ghijkm")};
        ManualClock clock;
        ProfileStore store(clock, [&] { return offered.takeFirst(); });
        QVERIFY(awaitTask(store.init(QStringLiteral("Me"))).ok());
        QCOMPARE(store.all().size(), 1);
        const Profile me = store.all().first();
        QCOMPARE(me.id(), QStringLiteral("ghijkm"));
        QVERIFY(me.legacy());
        const QJsonObject stored = storedObject();
        // Had the new profile overwritten this entry, the name would be "Me".
        QCOMPARE(stored.value(QStringLiteral("abcdef")).toObject().value(QStringLiteral("name")).toString(), QString());
        QVERIFY(stored.contains(QStringLiteral("../evil")));
        QVERIFY(stored.contains(QStringLiteral("ghijkm")));
    }

    void addDrawsAgainForATakenId()
    {
        // init takes the first aaaaaa. add is offered the same id, finds it taken and draws
        // bbbbbb. The list being empty at the end shows that all three were drawn.
        QStringList offered{QStringLiteral("aaaaaa"), QStringLiteral("aaaaaa"), QStringLiteral("bbbbbb")};
        ManualClock clock;
        ProfileStore store(clock, [&] { return offered.takeFirst(); });
        QVERIFY(awaitTask(store.init(QStringLiteral("Me"))).ok());
        const auto added = awaitTask(store.add(4, QStringLiteral("Kid")));
        QVERIFY(added.ok());
        QCOMPARE(added.value->id(), QStringLiteral("bbbbbb"));
        QCOMPARE(store.byId(QStringLiteral("aaaaaa"))->name(), QStringLiteral("Me"));
        QVERIFY(offered.isEmpty());
    }

    void copyWithKeepsEverythingButUpdated()
    {
        const auto p = Profile::fromJson(QStringLiteral("abc234"),
                                         QJsonDocument::fromJson(R"({"name":"A","colour":2,"kids":true,)"
                                                                 R"("palette":"p1","legacy":true,"created":7,"updated":8})")
                                             .object());
        QVERIFY(p);
        // 99 differs from the parsed 8, so it can only have come from this clock.
        ManualClock clock(QDateTime::fromMSecsSinceEpoch(99));
        const Profile copy = p->copyWith({}, clock);
        QCOMPARE(copy.toJson().value(QStringLiteral("updated")).toInteger(), 99);
        QJsonObject a = copy.toJson();
        QJsonObject b = p->toJson();
        // The one field allowed to differ is taken out of both sides before they are compared.
        a.remove(QStringLiteral("updated"));
        b.remove(QStringLiteral("updated"));
        QCOMPARE(a, b);
        QCOMPARE(copy.storeSuffix(), QString()); // legacy
        // The input had no "locked", but toJson writes it anyway. The list is alphabetical because
        // QJsonObject sorts its keys.
        QCOMPARE(QStringList(p->toJson().keys()),
                 (QStringList{"colour", "created", "kids", "legacy", "locked", "name", "palette", "updated"}));
    }

    void newIdsUseTheAlphabet()
    {
        const QRegularExpression form(QStringLiteral("^[abcdefghijkmnpqrstuvwxyz23456789]{6}$"));
        QSet<QString> seen;
        for (int i = 0; i < 200; ++i) {
            const QString id = ProfileStore::newId();
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // Up to nine repeats are tolerated: at least 191 of the 200 ids must differ.
        QVERIFY(seen.size() > 190);
        // The empty suffix has to be valid because legacy profiles use it. What follows "__p_" is
        // checked as well, so a path is turned down.
        QVERIFY(Profile::isValidStoreSuffix(QString()));
        QVERIFY(Profile::isValidStoreSuffix(QStringLiteral("__p_abc234")));
        QVERIFY(!Profile::isValidStoreSuffix(QStringLiteral("__p_../x")));
        QVERIFY(!Profile::isValidStoreSuffix(QStringLiteral("_x")));
    }
};
LURO_TEST(TestProfileStore)

#include "tst_profile_store.moc"
