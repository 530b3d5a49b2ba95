#pragma once

#include "platform/platform_services.h"

// The program's update site: the maker's web service, trusted through the system's authorities.
class MakerUpdateSite final : public UpdateSite
{
public:
    QString name() const override { return QStringLiteral("Update site"); }
    QUrl origin() const override;
    QList<QSslCertificate> authorities() const override;
};
