#pragma once

#include <QString>
#include <QStringList>

// Starts a downloaded installer as a process of its own that outlives the program.
class InstallerLauncher
{
public:
    virtual ~InstallerLauncher() = default;
    // The switches of a silent update, in this order.
    static const QStringList &switches();
    // Whether the process was started.
    virtual bool launch(const QString &file, const QStringList &arguments) = 0;
};

// The operating system's detached process; on Linux the file is first made executable by its
// owner only.
class ProcessInstallerLauncher final : public InstallerLauncher
{
public:
    bool launch(const QString &file, const QStringList &arguments) override;
};
