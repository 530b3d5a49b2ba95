/*
 * Two separate checks on address texts: one parses a source's addresses with QUrl to find plain
 * HTTP to another machine, the other matches a text against home-network host patterns.
 */
#include "services/signin/cleartext_check.h"

#include "platform/ecma_regex.h"

#include <QUrl>

namespace {

bool usesCleartext(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host().toLower();
    // QUrl::host() gives an IPv6 host without its brackets, hence the bare "::1".
    return host != QLatin1String("localhost") && host != QLatin1String("127.0.0.1") && host != QLatin1String("::1");
}

} // namespace

bool providerUsesCleartext(const ProviderConfig &config)
{
    if (usesCleartext(config.address()))
        return true;
    return config.xmltv() && usesCleartext(*config.xmltv());
}

bool isHomeNetworkAddress(const QString &text)
{
    static const QRegularExpression scheme = Ecma::regex(u"^https?://", Ecma::IgnoreCase);
    static const QRegularExpression localHost = Ecma::regex(
        uR"(^(localhost|127(\.\d{1,3}){3}|10(\.\d{1,3}){3}|192\.168(\.\d{1,3}){2}|169\.254(\.\d{1,3}){2}|172\.(1[6-9]|2\d|3[01])(\.\d{1,3}){2}|[a-z0-9-]+\.(local|lan|home))(?=[:/]|$))",
        Ecma::IgnoreCase);
    QString rest = text.trimmed();
    const QRegularExpressionMatch lead = scheme.match(rest);
    if (lead.hasMatch())
        rest = rest.mid(lead.capturedLength());
    return Ecma::checkedMatch(localHost, rest).hasMatch();
}
