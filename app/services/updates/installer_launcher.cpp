/*
 * Supplies the silent-update switches and starts the installer detached from this program.
 */
#include "services/updates/installer_launcher.h"

#include <QFile>
#include <QProcess>

const QStringList &InstallerLauncher::switches()
{
    static const QStringList list{QStringLiteral("/VERYSILENT"), QStringLiteral("/SUPPRESSMSGBOXES"),
                                  QStringLiteral("/NORESTART"), QStringLiteral("/AUTOUPDATE")};
    return list;
}

bool ProcessInstallerLauncher::launch(const QString &file, const QStringList &arguments)
{
#ifndef Q_OS_WIN
    if (!QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
#endif
    // The arguments go as a list, with no shell in between. True means the process started, not
    // that the installation succeeded.
    return QProcess::startDetached(file, arguments);
}
