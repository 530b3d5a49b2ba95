#include "support/await.h"
#include "support/test_registry.h"

#include "services/recording/recorder_space.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestRecorderSpace : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void driveLetters()
    {
        QCOMPARE(Recorder::driveLetterOf("D:\\Recordings"), std::optional<QChar>('D'));
        QCOMPARE(Recorder::driveLetterOf("c:/x"), std::optional<QChar>('c'));
        QVERIFY(!Recorder::driveLetterOf("\\\\nas\\share"));
        QVERIFY(!Recorder::driveLetterOf(""));
        QVERIFY(!Recorder::driveLetterOf("1:/x"));
        QCOMPARE(Recorder::powershellFreeArguments('E'),
                 (QStringList{"-NoProfile", "-Command", "(Get-PSDrive -Name E).Free"}));
    }

    void parsedOutput_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<qint64>("bytes");
        QTest::newRow("number") << QByteArray("123456789012\r\n") << qint64(123456789012);
        QTest::newRow("empty") << QByteArray("") << qint64(-1);
        QTest::newRow("blank") << QByteArray("  \n") << qint64(-1);
        QTest::newRow("text") << QByteArray("Get-PSDrive : Cannot find drive") << qint64(-1);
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
        QCOMPARE(*awaitTask(Recorder::freeBytesFromProcess("echo", {"4096;", "rm"})).value, qint64(-1));
        QCOMPARE(*awaitTask(Recorder::freeBytesFromProcess("true", {})).value, qint64(-1));
        QCOMPARE(*awaitTask(Recorder::freeBytesFromProcess("/nonexistent/luro-no-program", {})).value, qint64(-1));
    }

    void freeSpace()
    {
        QTemporaryDir dir;
        QVERIFY(*awaitTask(Recorder::freeBytesAt(dir.path())).value > 0);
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
        const auto given = awaitTask(Recorder::volumes(dir.path()));
        QCOMPARE(given.value->size(), 1);
        QCOMPARE(given.value->first().path, dir.path());
        QVERIFY(given.value->first().freeBytes > 0);
    }
};
LURO_TEST(TestRecorderSpace)

#include "tst_recorder_space.moc"
