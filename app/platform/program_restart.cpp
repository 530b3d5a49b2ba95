#include "platform/program_restart.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

void ProcessRestart::restart()
{
    // The program ends either way: what it holds in memory is older than what is now on disk.
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {}))
        qWarning() << "The program could not be started again; start it by hand.";
    QCoreApplication::exit(0);
}
