/*
 * Checks how the recorder finds out how much room is left where it writes. Pure helpers come first
 * (drive letter, command line, parsing), then real child processes, then the Windows query with
 * its process runner replaced by a lambda, and last the folder and volume queries on the real file
 * system. The queries share one convention that many of the cases pin down: -1 stands for an
 * unknown figure, whatever the reason. Asynchronous calls are run to their end with awaitTask.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "services/recording/recorder_space.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

class TestRecorderSpace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void driveLetters()
    {
        QCOMPARE(Recorder::driveLetterOf("D:\\Recordings"), std::optional<QChar>('D'));
        // The letter comes back in the case it was written in, and a forward slash serves as well
        // as a backslash.
        QCOMPARE(Recorder::driveLetterOf("c:/x"), std::optional<QChar>('c'));
        QVERIFY(!Recorder::driveLetterOf("\\\\nas\\share"));
        QVERIFY(!Recorder::driveLetterOf(""));
        QVERIFY(!Recorder::driveLetterOf("1:/x"));
        QCOMPARE(Recorder::driveLetterOf("e:"), std::optional<QChar>('e'));
        QVERIFY(!Recorder::driveLetterOf("D"));
        QVERIFY(!Recorder::driveLetterOf("Dx:\\Recordings"));
        QVERIFY(!Recorder::driveLetterOf("/home/me"));
        // The two bytes are the UTF-8 form of one character, É, so the text has the right shape of
        // letter, colon and separator. A test with QChar::isLetter() would accept it.
        QVERIFY(!Recorder::driveLetterOf(QString::fromUtf8("\xc3\x89:\\x"))); // a letter, but not A-Z
        QCOMPARE(Recorder::powershellFreeArguments('E'),
                 (QStringList{"-NoProfile", "-Command", "(Get-PSDrive -Name E).Free"}));
    }

    void parsedOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<qint64>("bytes");
        // The value is above 2^32, so a 32-bit parse would fail, and the CR LF at the end has to
        // be tolerated.
        QTest::newRow("number") << QByteArray("123456789012\r\n") << qint64(123456789012);
        QTest::newRow("empty") << QByteArray("") << qint64(-1);
        QTest::newRow("blank") << QByteArray("  \n") << qint64(-1);
        QTest::newRow("text") << QByteArray("Get-PSDrive : Cannot find drive") << qint64(-1);
        // This one parses as a number, yet it must become -1 as well, so that a caller has a
        // single value to test for.
        QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
        QTest::newRow("decimal") << QByteArray("12.5") << qint64(-1);
    }
    void parsedOutput()
    {
        QFETCH(QByteArray, output);
        QFETCH(qint64, bytes);
        QCOMPARE(Recorder::parseFreeBytes(output), bytes);
    }

    void childProcess()
    {
        // The output of a real child, with no shell between.
        QCOMPARE(*awaitTask(Recorder::freeBytesFromProcess("echo", {"4096"})).value, qint64(4096));
        // Started directly, echo gets "4096;" and "rm" as plain arguments and prints "4096; rm",
        // which is no number. A shell would have ended the command at the semicolon and left a
        // valid 4096.
        QCOMPARE(*awaitTask(Recorder::freeBytesFromProcess("echo", {"4096;", "rm"})).value, qint64(-1));
        // A child that succeeds but prints nothing gives no figure either: the exit code alone is
        // not enough.
        QCOMPARE(*awaitTask(Recorder::freeBytesFromProcess("true", {})).value, qint64(-1));
        QCOMPARE(*awaitTask(Recorder::freeBytesFromProcess("/nonexistent/luro-no-program", {})).value, qint64(-1));
    }

    void hungChildIsCutOff()
    {
        QElapsedTimer timer;
        timer.start();
        // The child would run for 30 s against a limit of 150 ms. The bound of 5 s below is loose
        // enough for a slow machine and still far from 30 s.
        QCOMPARE(*awaitTask(Recorder::freeBytesFromProcess("sleep", {"30"}, 150ms)).value, qint64(-1));
        QVERIFY(timer.elapsed() < 5000);
        QCOMPARE(Recorder::kFreeBytesTimeLimit, 5000ms);
    }

    void windowsQueryThroughRunner()
    {
        QList<QStringList> runs;
        auto runner = [&runs](QString program, QStringList arguments) -> QCoro::Task<qint64> {
            // Program and arguments go into one list, so a single comparison covers the whole
            // command line; the 777 must come back unchanged.
            runs.append(QStringList{program} + arguments);
            co_return 777;
        };
        QCOMPARE(*awaitTask(Recorder::windowsFreeBytes("D:\\Recordings", runner)).value, qint64(777));
        QCOMPARE(runs, (QList<QStringList>{{"powershell", "-NoProfile", "-Command", "(Get-PSDrive -Name D).Free"}}));
        // The last path, ";:", has its colon in the right place but no letter before it, so it
        // must not reach the command text.
        for (const char *path : {"\\\\nas\\share", "D", "Dx:\\r", "/home/me", "", ";:"})
            QCOMPARE(*awaitTask(Recorder::windowsFreeBytes(path, runner)).value, qint64(-1));
        QCOMPARE(runs.size(), 1); // no child for a path without a drive
        auto failing = [](QString, QStringList) -> QCoro::Task<qint64> {
            throw std::runtime_error("no shell");
            // Never reached, but a co_return is what makes the lambda a coroutine. Without it the
            // exception would leave the call itself and not the awaited task.
            co_return 0;
        };
        QCOMPARE(*awaitTask(Recorder::windowsFreeBytes("C:\\", failing)).value, qint64(-1));
        // The real child-process runner behind it: a program that is not there gives no figure.
        auto missing = [](QString, QStringList arguments) {
            return Recorder::freeBytesFromProcess("/nonexistent/luro-powershell", std::move(arguments), 1000ms);
        };
        QCOMPARE(*awaitTask(Recorder::windowsFreeBytes("C:\\", missing)).value, qint64(-1));
    }

    void freeSpace()
    {
        QTemporaryDir dir;
        QVERIFY(*awaitTask(Recorder::freeBytesAt(dir.path())).value > 0);
        // A missing folder does not fall back to the space of the nearest parent that exists.
        QCOMPARE(*awaitTask(Recorder::freeBytesAt(dir.path() + "/no/such/folder")).value, qint64(-1));
        QCOMPARE(*awaitTask(Recorder::freeBytesAt(QString())).value, qint64(-1));
    }

    void places()
    {
        const auto defaults = awaitTask(Recorder::volumes());
        QVERIFY(defaults.ok());
        QCOMPARE(defaults.value->size(), 1);
        const RecordVolume v = defaults.value->first();
        QCOMPARE(v.path, QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                             .filePath("Luro/Recordings"));
        QCOMPARE(v.label, v.path);
        QVERIFY(!v.removable);

        QTemporaryDir dir;
        // A folder that is given replaces the default one and is not listed beside it, so the size
        // is 1 again. It exists, so its figure has to be a real one.
        const auto given = awaitTask(Recorder::volumes(dir.path()));
        QCOMPARE(given.value->size(), 1);
        QCOMPARE(given.value->first().path, dir.path());
        QVERIFY(given.value->first().freeBytes > 0);
    }
};
LURO_TEST(TestRecorderSpace)

#include "tst_recorder_space.moc"
