/*
 * Builds the identifying headers and the addresses for requests to a media server, from the
 * arguments alone. headers() derives the device id, puts it with the token into the identity text
 * and files that under the header name for the kind of server. address() works apart from this,
 * adding encoded segments and a query to the configured server address.
 */
#include "services/sources/media_server_request.h"

#include <QCryptographicHash>

namespace MediaServerRequest {

QString deviceId(const QString &address, const QString &username)
{
    // The address is hashed as it is written, so the same server with and without a trailing "/"
    // gives two device ids.
    const QByteArray text = (QStringLiteral("luro|") + address + u'|' + username).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex().left(24));
}

QString identityText(bool emby, const QString &deviceId, const std::optional<QString> &token)
{
    QStringList parts{QStringLiteral("Client=\"Luro\""), QStringLiteral("Device=\"Luro\""),
                      QStringLiteral("DeviceId=\"") + deviceId + u'"', QStringLiteral("Version=\"1\"")};
    if (token)
        parts.append(QStringLiteral("Token=\"") + *token + u'"');
    return (emby ? QStringLiteral("Emby ") : QStringLiteral("MediaBrowser ")) + parts.join(QStringLiteral(", "));
}

Headers headers(const QString &address, const QString &username, bool emby, const std::optional<QString> &token)
{
    const QString identity = identityText(emby, deviceId(address, username), token);
    Headers out{{QStringLiteral("Accept"), QStringLiteral("application/json")}};
    if (!emby) {
        out.append({QStringLiteral("Authorization"), identity});
        return out;
    }
    // The Emby form carries the token twice, inside the identity text and in a header of its own;
    // the Jellyfin form has it in the identity text alone.
    out.append({QStringLiteral("X-Emby-Authorization"), identity});
    if (token)
        out.append({QStringLiteral("X-Emby-Token"), *token});
    return out;
}

QString pathSegment(const QString &segment)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(segment));
}

QUrl address(const QString &server, const QStringList &segments, const Query &query)
{
    // Without a scheme in front, the URL parser could take the host in "host:8096" for the scheme.
    const QString withScheme = server.contains(QLatin1String("://")) ? server : QStringLiteral("http://") + server;
    QUrl url(withScheme);
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    for (const QString &segment : segments)
        path += u'/' + pathSegment(segment);
    // Strict mode takes the path as already encoded. The default mode would escape every "%"
    // again, turning the id "a/b" from "a%2Fb" into "a%252Fb".
    url.setPath(path, QUrl::StrictMode);
    if (!query.isEmpty()) {
        QByteArray text;
        for (const auto &[name, value] : query) {
            if (!text.isEmpty())
                text += '&';
            text += QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value);
        }
        url.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    }
    return url;
}

} // namespace MediaServerRequest
