/*
 * Exercises a preference store kept as a JSON file, using real files in a temporary directory that
 * is made anew for each test. The setters change the value in memory and return a coroutine task
 * whose result tells whether the disk write worked. Most tests therefore await a write and then
 * open the same path again to see what reached the disk. Others first put raw bytes, a plain file
 * or a folder in the way, to check that opening still gives a usable empty store and that later
 * writes recover.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "platform/prefs/preferences_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

// The result is null both when opening did not complete and when it completed with a null store.
std::shared_ptr<PreferencesStore> openStore(const QString &path)
{
    Awaited<std::shared_ptr<PreferencesStore>> opened = awaitTask(PreferencesStore::open(path));
    if (!opened.ok() || !*opened.value)
        return nullptr;
    // The first dereference gives the awaited result, itself a shared pointer. It is only valid
    // after the ok() test above.
    return *opened.value;
}

// The write's outcome; std::nullopt when it did not complete in time.
std::optional<bool> writeOutcome(QCoro::Task<bool> task)
{
    // A QCoro task can only be moved, so the caller gives it up here and cannot await it again.
    Awaited<bool> done = awaitTask(std::move(task), 5000);
    if (!done.ok())
        return std::nullopt;
    return *done.value;
}

// A timeout (std::nullopt) and a reported failure (false) both differ from an optional holding
// true, so either one gives false here. Tests that must tell them apart use writeOutcome.
bool awaitWrite(QCoro::Task<bool> task)
{
    return writeOutcome(std::move(task)) == std::optional<bool>(true);
}

// For writes that should complete and report failure. Negating awaitWrite would also accept a
// write that never finished; std::nullopt does not equal this value.
const std::optional<bool> kFailed(false);

// A file that cannot be opened and an empty file both give an empty array.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts exact bytes on disk without going through the store. The parent folder must exist, because
// QFile does not create it. A failed check marks the test as failed but returns only from this
// helper. The bytes are flushed when the file object is destroyed at the end.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestPreferencesStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row, so no test sees another's
    // files. The "prefs" folder is deliberately absent here: the first write has to make it, and
    // tests that need it earlier create it themselves.
    void init()
    {
        // Assigning a new object destroys the previous one, which deletes its folder from disk.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_path = m_dir->filePath(QStringLiteral("prefs/preferences.json"));
    }

    // Only the two ends of the path are checked, so the folders between home and LuroPlayer may
    // differ from one platform to another.
    void defaultPathIsInApplicationSupport()
    {
        QVERIFY(PreferencesStore::defaultPath().endsWith(QStringLiteral("/LuroPlayer/preferences.json")));
        QVERIFY(PreferencesStore::defaultPath().startsWith(QDir::homePath()));
    }

    // A missing file is an ordinary first start, not damage, so nothing may be set aside as
    // ".corrupt".
    void missingFileOpensEmpty()
    {
        auto store = openStore(m_path);
        QVERIFY(store);
        QVERIFY(store->keys().isEmpty());
        QVERIFY(!store->containsKey(QStringLiteral("look")));
        // Negating the optional asks whether a value is present. A stored false would count as
        // present and fail this check.
        QVERIFY(!store->getBool(QStringLiteral("look")));
        QVERIFY(!QFile::exists(m_path + QStringLiteral(".corrupt")));
    }

    // Every type comes back as itself after a restart, and only through its own getter.
    void typesSurviveReopening()
    {
        // This value shows whether integers stay exact: passed through a double,
        // 9223372036854775807 would become 9223372036854775808.
        const qint64 big = std::numeric_limits<qint64>::max();
        // The magnitude of this value does not fit a positive qint64, so reading the digits first
        // and negating afterwards would overflow.
        const qint64 small = std::numeric_limits<qint64>::min();
        {
            // The inner block ends this handle before the path is opened again, so the values
            // compared below have to come from the file.
            auto store = openStore(m_path);
            QVERIFY(store);
            QVERIFY(awaitWrite(store->setBool(QStringLiteral("flag"), false)));
            QVERIFY(awaitWrite(store->setInt(QStringLiteral("big"), big)));
            QVERIFY(awaitWrite(store->setInt(QStringLiteral("small"), small)));
            // JSON does not distinguish 1 from 1.0. Only a type stored beside each value can bring
            // "one" back as an integer and "oneD" as a double.
            QVERIFY(awaitWrite(store->setInt(QStringLiteral("one"), 1)));
            QVERIFY(awaitWrite(store->setDouble(QStringLiteral("oneD"), 1.0)));
            // 0.1 has no exact binary form, so it compares equal later only if enough digits were
            // written.
            QVERIFY(awaitWrite(store->setDouble(QStringLiteral("tenth"), 0.1)));
            QVERIFY(awaitWrite(store->setDouble(QStringLiteral("huge"), 1e300)));
            QVERIFY(awaitWrite(store->setString(QStringLiteral("text"), QStringLiteral("Café \U0001F600 \"q\"\n"))));
            QVERIFY(awaitWrite(store->setString(QStringLiteral("emptyText"), QString())));
            QVERIFY(awaitWrite(store->setStringList(QStringLiteral("list"), {QStringLiteral("a"), QString(), QStringLiteral("ü")})));
            QVERIFY(awaitWrite(store->setStringList(QStringLiteral("emptyList"), {})));
            // JSON needs the quote, the backslash and control characters below 0x20 escaped, while
            // the slash may stand as it is.
            QVERIFY(awaitWrite(store->setStringList(QStringLiteral("marks"), {QStringLiteral("a\"b\\c"), QStringLiteral("\t\x01\x1f/")})));
            QVERIFY(awaitWrite(store->setString(QStringLiteral(""), QStringLiteral("empty key"))));
        }
        auto store = openStore(m_path);
        QVERIFY(store);
        // Keys come back sorted, not in the order they were set: the empty key first, and "one"
        // before "oneD" because it is a prefix of it.
        QCOMPARE(store->keys(),
                 QStringList({QString(), "big", "emptyList", "emptyText", "flag", "huge", "list", "marks", "one", "oneD", "small", "tenth", "text"}));
        QCOMPARE(store->getBool("flag"), std::optional<bool>(false));
        QCOMPARE(store->getInt("big"), std::optional<qint64>(big));
        QCOMPARE(store->getInt("small"), std::optional<qint64>(small));
        QCOMPARE(store->getInt("one"), std::optional<qint64>(1));
        QCOMPARE(store->getDouble("oneD"), std::optional<double>(1.0));
        QCOMPARE(store->getDouble("tenth"), std::optional<double>(0.1));
        QCOMPARE(store->getDouble("huge"), std::optional<double>(1e300));
        QCOMPARE(store->getString("text"), std::optional<QString>(QStringLiteral("Café \U0001F600 \"q\"\n")));
        // An optional holding an empty string is not an empty optional: the entry exists and its
        // text is empty.
        QCOMPARE(store->getString("emptyText"), std::optional<QString>(QString()));
        QCOMPARE(store->getStringList("list"), std::optional<QStringList>({"a", "", "ü"}));
        QCOMPARE(store->getStringList("emptyList"), std::optional<QStringList>(QStringList()));
        QCOMPARE(store->getStringList("marks"), std::optional<QStringList>({QStringLiteral("a\"b\\c"), QStringLiteral("\t\x01\x1f/")}));
        QCOMPARE(store->getString(""), std::optional<QString>(QStringLiteral("empty key")));

        // A value read through another type's getter is absent, never converted.
        QVERIFY(!store->getDouble("one"));
        // Even 1.0, which an integer could hold exactly, is not handed out as one.
        QVERIFY(!store->getInt("oneD"));
        QVERIFY(!store->getBool("one"));
        QVERIFY(!store->getString("list"));
        QVERIFY(!store->getStringList("text"));
        // Empty values keep their type as well, so an empty text does not pass for an empty list,
        // nor the reverse below.
        QVERIFY(!store->getStringList("emptyText"));
        QVERIFY(!store->getString("emptyList"));
        QVERIFY(std::holds_alternative<qint64>(*store->value("one")));
        QVERIFY(std::holds_alternative<double>(*store->value("oneD")));
        QVERIFY(!store->value("absent"));

        // Replacing a value with one of another type replaces the type as well.
        QVERIFY(awaitWrite(store->setString("one", "1")));
        QVERIFY(!store->getInt("one"));
        QCOMPARE(store->getString("one"), std::optional<QString>("1"));
    }

    // A setter or remove() takes effect in memory during the call itself, before its task is
    // awaited. Code may read the new state at once without waiting for the disk.
    void setValueIsVisibleBeforeItsWriteEnds()
    {
        auto store = openStore(m_path);
        QVERIFY(store);
        QCoro::Task<bool> write = store->setInt("volume", 40);
        QCOMPARE(store->getInt("volume"), std::optional<qint64>(40));
        QVERIFY(store->containsKey("volume"));
        QCoro::Task<bool> removal = store->remove("volume");
        QVERIFY(!store->containsKey("volume"));
        QVERIFY(awaitWrite(std::move(write)));
        QVERIFY(awaitWrite(std::move(removal)));
        QVERIFY(!openStore(m_path)->containsKey("volume"));
    }

    // Many writes started back to back all complete, and the disk ends with the last value.
    void lastWriteWins()
    {
        auto store = openStore(m_path);
        QVERIFY(store);
        std::vector<QCoro::Task<bool>> writes;
        for (int i = 0; i < 40; ++i) {
            writes.push_back(store->setInt("counter", i));
            writes.push_back(store->setStringList("history", {QString::number(i)}));
        }
        // Write number 81, after 40 rounds of two. The file must end with counter 39 and without
        // history, although 40 earlier writes set it.
        writes.push_back(store->remove("history"));
        // Awaiting starts only after the last write was issued, so the writes really do pile up.
        for (QCoro::Task<bool> &write : writes)
            QVERIFY(awaitWrite(std::move(write)));
        auto reopened = openStore(m_path);
        QCOMPARE(reopened->getInt("counter"), std::optional<qint64>(39));
        QVERIFY(!reopened->containsKey("history"));
        // Only the file itself is left: no temporary file beside it.
        QCOMPARE(QDir(QFileInfo(m_path).path()).entryList(QDir::Files), QStringList({"preferences.json"}));
    }

    // The caller may drop its handle while a write is still running: the write still lands.
    void writeOutlivesTheCallersHandle()
    {
        auto store = openStore(m_path);
        QVERIFY(store);
        QCoro::Task<bool> write = store->setString("palette", "luro_onyx");
        // This was the test's only handle, dropped between starting the write and awaiting it. The
        // task has to keep alive whatever it still needs.
        store.reset();
        QVERIFY(awaitWrite(std::move(write)));
        QCOMPARE(openStore(m_path)->getString("palette"), std::optional<QString>("luro_onyx"));
    }

    void removeAndClear()
    {
        auto store = openStore(m_path);
        QVERIFY(store);
        QVERIFY(awaitWrite(store->setBool("a", true)));
        QVERIFY(awaitWrite(store->setBool("b", true)));
        QVERIFY(awaitWrite(store->remove("a")));
        // Removing a key that is not there counts as success.
        QVERIFY(awaitWrite(store->remove("never-there")));
        QCOMPARE(openStore(m_path)->keys(), QStringList({"b"}));
        QVERIFY(awaitWrite(store->clear()));
        QVERIFY(store->keys().isEmpty());
        QVERIFY(openStore(m_path)->keys().isEmpty());
    }

    // JSON has no form for NaN or infinity. The refusal comes before the value in memory changes,
    // so 50.0 remains both there and on disk, unlike a failed disk write, which keeps the new
    // value in memory.
    void nonFiniteDoubleIsRefused()
    {
        auto store = openStore(m_path);
        QVERIFY(store);
        QVERIFY(awaitWrite(store->setDouble("volume", 50.0)));
        QCOMPARE(writeOutcome(store->setDouble("volume", std::numeric_limits<double>::quiet_NaN())), kFailed);
        QCOMPARE(writeOutcome(store->setDouble("volume", std::numeric_limits<double>::infinity())), kFailed);
        QCOMPARE(store->getDouble("volume"), std::optional<double>(50.0));
        QCOMPARE(openStore(m_path)->getDouble("volume"), std::optional<double>(50.0));
    }

    void fileAndFolderArePrivate()
    {
        auto store = openStore(m_path);
        QVERIFY(store);
        QVERIFY(awaitWrite(store->setString("pinHint", "x")));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // The mask drops the "user" bits that Qt reports in addition to these; with them the exact
        // comparisons below would fail.
        const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup
            | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::WriteOther
            | QFileDevice::ExeOther;
        QCOMPARE(QFileInfo(m_path).permissions() & all, owner);
        // The folder also needs the owner's execute bit, without which its files could not be
        // reached.
        QCOMPARE(QFileInfo(QFileInfo(m_path).path()).permissions() & all, owner | QFileDevice::ExeOwner);

        // A file left readable by others is made private by the next write.
        QVERIFY(QFile::setPermissions(m_path, owner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        QVERIFY(awaitWrite(store->setString("pinHint", "y")));
        QCOMPARE(QFileInfo(m_path).permissions() & all, owner);
    }

    // A failed disk write reports false but does not roll back: the new value stays readable in
    // memory.
    void failedWriteGivesFalseAndKeepsTheValue()
    {
        // The store's folder cannot be made: a plain file stands where it should be.
        writeRaw(m_dir->filePath("prefs"), "not a folder");
        auto store = openStore(m_path);
        QVERIFY(store);
        QCOMPARE(writeOutcome(store->setInt("pinFails", 2)), kFailed);
        QCOMPARE(store->getInt("pinFails"), std::optional<qint64>(2));
        // Once the folder can be made, the next write stores everything held in memory.
        QVERIFY(QFile::remove(m_dir->filePath("prefs")));
        // This call sets only kidsMode, yet pinFails reaches the disk too, because a write stores
        // the whole set of values and not just the change.
        QVERIFY(awaitWrite(store->setBool("kidsMode", true)));
        auto reopened = openStore(m_path);
        QCOMPARE(reopened->getInt("pinFails"), std::optional<qint64>(2));
        QCOMPARE(reopened->getBool("kidsMode"), std::optional<bool>(true));
    }

    // The rows show the expected form: version 1 and a "values" object whose entries are arrays of
    // a type letter and a value. One bad entry is enough to set the whole file aside.
    void corruptFileIsSetAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x01\x02 not json");
        QTest::newRow("empty file") << QByteArray();
        // The text stops inside the word true, as a file does when its writing was interrupted.
        QTest::newRow("cut short") << QByteArray(R"({"version":1,"values":{"a":["b",tr)");
        QTest::newRow("top level array") << QByteArray("[1,2]");
        QTest::newRow("unknown version") << QByteArray(R"({"version":2,"values":{}})");
        QTest::newRow("values not an object") << QByteArray(R"({"version":1,"values":[]})");
        QTest::newRow("unknown type letter") << QByteArray(R"({"version":1,"values":{"a":["x",1]}})");
        QTest::newRow("type and value disagree") << QByteArray(R"({"version":1,"values":{"a":["b",1]}})");
        QTest::newRow("fractional int") << QByteArray(R"({"version":1,"values":{"a":["i",1.5]}})");
        // 1e30 is whole but far above the qint64 maximum of about 9.2e18, so it must be rejected
        // rather than clamped.
        QTest::newRow("int out of range") << QByteArray(R"({"version":1,"values":{"a":["i",1e30]}})");
        QTest::newRow("list with a number") << QByteArray(R"({"version":1,"values":{"a":["l",["x",2]]}})");
        QTest::newRow("entry without a value") << QByteArray(R"({"version":1,"values":{"a":["s"]}})");
        // Valid, but over the cap: not read at all.
        QTest::newRow("over the cap") << QByteArray(R"({"version":1,"values":{}})")
                                             + QByteArray(PreferencesStore::kMaxFileBytes, ' ');
    }
    void corruptFileIsSetAside()
    {
        QFETCH(QByteArray, content);
        QVERIFY(QDir().mkpath(QFileInfo(m_path).path()));
        writeRaw(m_path, content);
        auto store = openStore(m_path);
        QVERIFY(store);
        QVERIFY(store->keys().isEmpty());
        const QString aside = m_path + QStringLiteral(".corrupt");
        QCOMPARE(readAll(aside), content);
        QVERIFY(awaitWrite(store->setBool("fresh", true)));
        // Checked again after a write, which must create a new file at m_path and leave the
        // set-aside bytes alone.
        QCOMPARE(readAll(aside), content);
        QCOMPARE(openStore(m_path)->getBool("fresh"), std::optional<bool>(true));
    }

    void unreadablePathOpensEmpty()
    {
        // A folder where the file should be cannot be read as a file.
        QVERIFY(QDir().mkpath(m_path));
        auto store = openStore(m_path);
        QVERIFY(store);
        QVERIFY(store->keys().isEmpty());
        // The folder itself was moved aside, which frees the path for the write that follows.
        QVERIFY(QFileInfo(m_path + QStringLiteral(".corrupt")).isDir());
        QVERIFY(awaitWrite(store->setBool("fresh", true)));
        QCOMPARE(openStore(m_path)->getBool("fresh"), std::optional<bool>(true));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};
LURO_TEST(TestPreferencesStore)

#include "tst_preferences_store.moc"
