#include "platform/program_restart.h"

#include <QCoreApplication>
#include <QDebug>
#include <QProcess>

ProcessRestart::ProcessRestart(QString program) : m_program(std::move(program)) {}

void ProcessRestart::restart()
{
    const QString program = m_program.isEmpty() ? QCoreApplication::applicationFilePath() : m_program;
    // The program ends either way: what it holds in memory is older than what is now on disk.
    if (!QProcess::startDetached(program, {}))
        qWarning() << "The program could not be started again; start it by hand.";
    QCoreApplication::exit(0);
}
