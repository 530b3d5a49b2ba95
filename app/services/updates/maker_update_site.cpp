/*
 * Takes the update address from MakerSite and adds no certificate authorities.
 */
#include "services/updates/maker_update_site.h"

#include "services/maker_site.h"

#include <QSslCertificate>

QUrl MakerUpdateSite::origin() const
{
    return MakerSite::origin();
}

QList<QSslCertificate> MakerUpdateSite::authorities() const
{
    return {};
}
