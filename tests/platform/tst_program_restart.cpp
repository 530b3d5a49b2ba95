#include "support/test_registry.h"

#include "platform/program_restart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

// The real restart: a detached start of the program, then the event loop ends with code 0. The
// program started here is a small script standing in for this executable.
class TestProgramRestart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startsTheProgramAgainAndEndsThisOne()
    {
        const QString marker = QDir::homePath() + QStringLiteral("/started-again");
        const QString script = QDir::homePath() + QStringLiteral("/luro");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho \"$#\" > \"$HOME/started-again\"\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        ProcessRestart restart(script);
        QTimer::singleShot(0, qApp, [&restart] { restart.restart(); });
        QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(1); }); // the loop never ended
        QCOMPARE(QCoreApplication::exec(), 0);

        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker) && QFileInfo(marker).size() > 0, 10000);
        QFile started(marker);
        QVERIFY(started.open(QIODevice::ReadOnly));
        QCOMPARE(started.readAll(), QByteArray("0\n")); // no arguments
    }
};
LURO_TEST(TestProgramRestart)

#include "tst_program_restart.moc"
