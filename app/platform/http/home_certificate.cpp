/*
 * Tests a host against one pattern of home addresses and names; the URL form extracts the host and
 * defers to the text form.
 */
#include "platform/http/home_certificate.h"

#include "platform/ecma_regex.h"

bool mayAcceptBadHomeCertificate(const QString &host, bool allow)
{
    if (!allow || host.isEmpty())
        return false;
    static const QRegularExpression homeHost = Ecma::regex(
        uR"(^(localhost|127(\.\d{1,3}){3}|10(\.\d{1,3}){3}|192\.168(\.\d{1,3}){2}|172\.(1[6-9]|2\d|3[01])(\.\d{1,3}){2}|[a-z0-9-]+\.(local|lan|home))$)",
        Ecma::IgnoreCase);
    return homeHost.match(host).hasMatch();
}

bool mayAcceptBadHomeCertificate(const QUrl &url, bool allow)
{
    if (!allow || !url.isValid())
        return false;
    return mayAcceptBadHomeCertificate(url.host(QUrl::FullyEncoded), allow);
}
