#include "support/test_registry.h"

#include "platform/local_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <thread>

#include <pthread.h>
#include <sys/stat.h>

namespace {

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLocalFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The write replaces a file that exists, makes missing folders and leaves no temporary file.
    void writeReplacesWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a/b/store.json"));
        writeLocalFileAtomically(path, "first");
        writeLocalFileAtomically(path, "second, longer");
        QCOMPARE(contentOf(path), QByteArray("second, longer"));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("a/b"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("store.json")});
        // Owner, group and other bits; the "user" bits only repeat the owner's for the owner.
        const QFileDevice::Permissions ownerGroupOther(0x7077);
        QCOMPARE(QFileInfo(path).permissions() & ownerGroupOther, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QFileDevice::Permissions folder = QFileInfo(dir.filePath(QStringLiteral("a"))).permissions();
        QVERIFY(!(folder & (QFileDevice::ReadGroup | QFileDevice::ReadOther)));

        // A private write makes a shared file private; a shared one keeps what it finds.
        const QString shared = dir.filePath(QStringLiteral("index.json"));
        writeLocalFileAtomically(shared, "x", FileAccess::Shared);
        QFile(shared).setPermissions(QFileInfo(shared).permissions() | QFileDevice::ReadOther);
        writeLocalFileAtomically(shared, "y", FileAccess::Shared);
        QVERIFY(QFileInfo(shared).permissions() & QFileDevice::ReadOther);
        writeLocalFileAtomically(shared, "z");
        QVERIFY(!(QFileInfo(shared).permissions() & QFileDevice::ReadOther));
    }

    // A failed write raises and leaves what was there.
    void failedWriteKeepsTheOldFile()
    {
        QTemporaryDir dir;
        const QString blocked = dir.filePath(QStringLiteral("is_a_folder"));
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY_THROWS_EXCEPTION(LocalFileError, writeLocalFileAtomically(blocked, "x"));
        QVERIFY(QFileInfo(blocked).isDir());

        // A folder that cannot be made (a file stands in its place).
        const QString file = dir.filePath(QStringLiteral("plain"));
        writeLocalFileAtomically(file, "old");
        QVERIFY_THROWS_EXCEPTION(LocalFileError, writeLocalFileAtomically(file + QStringLiteral("/x.json"), "new"));
        QCOMPARE(contentOf(file), QByteArray("old"));
    }

    void readIsCapped()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        writeLocalFileAtomically(path, "12345");
        QCOMPARE(readLocalFile(path, 5), QByteArray("12345"));
        QVERIFY_THROWS_EXCEPTION(LocalFileTooLargeError, readLocalFile(path, 4));
        QVERIFY_THROWS_EXCEPTION(LocalFileError, readLocalFile(dir.filePath(QStringLiteral("missing")), 5));
        // The cap is a limit, not a buffer: a terabyte cap reads a small file as it is.
        QCOMPARE(readLocalFile(path, qint64(1) << 40), QByteArray("12345"));
    }

    void cappedReadOverPieces_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("cap");
        QTest::addColumn<bool>("fits");
        QTest::newRow("several pieces, cap at the size") << 200'000 << 200'000 << true;
        QTest::newRow("several pieces, one byte over") << 200'000 << 199'999 << false;
        QTest::newRow("one piece exactly") << 65'536 << 65'536 << true;
        QTest::newRow("empty") << 0 << 0 << true;
    }
    void cappedReadOverPieces()
    {
        QFETCH(int, size);
        QFETCH(int, cap);
        QFETCH(bool, fits);
        QByteArray content(size, '\0');
        for (int i = 0; i < size; ++i)
            content[i] = char('a' + i % 26);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f"));
        writeLocalFileAtomically(path, content);
        // A stream has no size to check first: the read in pieces finds the excess.
        const QString fifo = dir.filePath(QStringLiteral("pipe"));
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        std::thread feeder([&] {
            // The reader stops at the cap and closes the pipe: the rest of the write fails quietly.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
            QFile out(fifo);
            if (out.open(QIODevice::WriteOnly))
                out.write(content);
        });
        if (fits) {
            QCOMPARE(readLocalFile(path, cap), content);
            QCOMPARE(readLocalFile(fifo, cap), content);
        } else {
            QVERIFY_THROWS_EXCEPTION(LocalFileTooLargeError, readLocalFile(path, cap));
            QVERIFY_THROWS_EXCEPTION(LocalFileTooLargeError, readLocalFile(fifo, cap));
        }
        feeder.join();
    }
};

LURO_TEST(TestLocalFile)
#include "tst_local_file.moc"
