#include "support/test_registry.h"

#include "platform/local_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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
        QCOMPARE(QFileInfo(path).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                     | QFileDevice::ReadUser | QFileDevice::WriteUser);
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
    }
};

LURO_TEST(TestLocalFile)
#include "tst_local_file.moc"
