/*
 * Limits what a log shows of a guide address: one function rebuilds the address from scheme, host
 * and port, the other swaps a message for its fallback when it quotes other parts.
 */
#include "services/guide/guide_address.h"

#include <QStringList>
#include <QUrlQuery>

QString guideAddressForLog(const QUrl &address)
{
    QString text = address.scheme() + QStringLiteral("://") + address.host(QUrl::FullyEncoded);
    // port() is -1 when the address names none.
    if (address.port() >= 0)
        text += u':' + QString::number(address.port());
    return text + QStringLiteral("/\u2026");
}

QString withoutGuideAddress(const QString &message, const QUrl &address, const QString &fallback)
{
    if (message.contains(u"://"))
        return fallback;
    QStringList secrets = {
        address.userName(QUrl::FullyDecoded), address.userName(QUrl::FullyEncoded),
        address.password(QUrl::FullyDecoded), address.password(QUrl::FullyEncoded),
        address.query(QUrl::FullyDecoded),    address.query(QUrl::FullyEncoded),
        address.fragment(QUrl::FullyDecoded),
    };
    for (const auto &[key, value] : QUrlQuery(address).queryItems(QUrl::FullyDecoded))
        secrets << value;
    // A bare "/" is left out, since it would match nearly every message with a slash in it.
    if (address.path().size() > 1) {
        secrets << address.path(QUrl::FullyDecoded) << address.path(QUrl::FullyEncoded);
        for (const QString &segment : address.path(QUrl::FullyDecoded).split(u'/', Qt::SkipEmptyParts))
            secrets << segment;
    }
    for (const QString &secret : std::as_const(secrets)) {
        // Every text contains the empty one, so without the first test an absent part would
        // replace each message.
        if (!secret.isEmpty() && message.contains(secret, Qt::CaseInsensitive))
            return fallback;
    }
    return message;
}
