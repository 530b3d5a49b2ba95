#pragma once

#include "platform/platform_services.h"

#include <QList>
#include <QUrl>

// A link launcher that keeps every address it is asked to open and answers as told; it opens
// nothing. UI thread only.
class AnsweringLinkLauncher final : public LinkLauncher
{
public:
    QList<QUrl> opened;
    bool answer = true;
    QString name() const override { return QStringLiteral("recording"); }
    bool openUrl(const QUrl &url) override
    {
        opened << url;
        return answer;
    }
};
