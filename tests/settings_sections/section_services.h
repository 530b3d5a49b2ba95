#pragma once

#include "support/recording_link_launcher.h"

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

