#pragma once

#include "platform/platform_services.h"

#include <QList>
#include <QStringList>
#include <QUrl>

#include <optional>

// A folder chooser that answers what the test set, writing down each confirm label.
class ScriptedFolderChooser final : public FolderChooser
{
public:
    std::optional<QString> answer;
    QStringList labels;

    QString name() const override { return QStringLiteral("Folder chooser"); }
    QCoro::Task<std::optional<QString>> chooseFolder(QWidget *, QString confirmLabel, QString) override
    {
        labels << confirmLabel;
        co_return answer;
    }
};

// A link launcher that opens nothing and writes down each address.
class RecordingLinkLauncher final : public LinkLauncher
{
public:
    QList<QUrl> opened;

    QString name() const override { return QStringLiteral("Link launcher"); }
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return true;
    }
};
