#pragma once

#include "platform/platform_services.h"

#include <QList>
#include <QUrl>

// A link launcher for tests: it keeps every address and opens none.
class RecordingLinkLauncher final : public LinkLauncher
{
public:
    QList<QUrl> opened;
    QString name() const override { return QStringLiteral("recording"); }
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return true;
    }
};
