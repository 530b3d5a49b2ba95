/*
 * Gives the web service's fixed address and cuts a URL down to the issuer text.
 */
#include "services/maker_site.h"

QUrl MakerSite::origin()
{
    return QUrl(QStringLiteral("https://luroplayer.app"));
}

QString MakerSite::issuer(const QUrl &origin)
{
    return origin.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash)
        .toString(QUrl::FullyEncoded);
}
