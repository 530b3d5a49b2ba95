#pragma once

#include "platform/platform_services.h"

// The desktop implementations of the platform services the program registers. UI thread only.

// Picks a file with Qt's file dialog, opened window-modal over the parent's window.
class QtFileChooser final : public FileChooser
{
public:
    QString name() const override;
    QCoro::Task<QString> chooseFile(QWidget *parent, QString title, QStringList nameFilters,
                                    QString startFolder = {}) override;
};

// Picks a folder with Qt's folder dialog, opened window-modal over the parent's window.
class QtFolderChooser final : public FolderChooser
{
public:
    QString name() const override;
    QCoro::Task<std::optional<QString>> chooseFolder(QWidget *parent, QString confirmLabel,
                                                     QString startFolder = {}) override;
};

// Opens web addresses with the desktop's browser. Only http and https addresses with a host are
// opened: anything else (file:, custom schemes) could start a program, so it is refused.
class DesktopLinkLauncher final : public LinkLauncher
{
public:
    QString name() const override;
    bool openUrl(const QUrl &url) override;

    // Whether openUrl would hand the address to the browser.
    static bool isWebAddress(const QUrl &url);
};
