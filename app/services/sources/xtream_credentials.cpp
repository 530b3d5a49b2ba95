/*
 * Turns pasted sign-in text or stored JSON into a login, and a login back into JSON. parse()
 * gathers the user name and password from the fields first, then from the labelled lines, then
 * from the address's query, and cuts the address down to its server part. fromJson() is strict
 * about its keys and throws, where parse() answers bad input with an empty optional.
 */
#include "services/sources/xtream_credentials.h"

#include "models/media.h"
#include "platform/ecma_regex.h"
#include "services/sources/provider_source_detection.h"

#include <QUrl>

namespace {

QString requiredText(const QJsonObject &json, const char *key)
{
    // A missing key gives an undefined value, which the message tells apart from a value of
    // another type, null included. An empty text passes.
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isString())
        throw RecordFormatError(std::string("XtreamCredentials: \"") + key
                                + (v.isUndefined() ? "\" is missing" : "\" is not text"));
    return v.toString();
}

QString withoutLabel(const QString &line, const QRegularExpression &label)
{
    QString out = line;
    out.remove(label);
    return out.trimmed();
}

} // namespace

QJsonObject XtreamCredentials::toJson() const
{
    return QJsonObject{
        {QStringLiteral("server"), server},
        {QStringLiteral("username"), username},
        {QStringLiteral("password"), password},
    };
}

XtreamCredentials XtreamCredentials::fromJson(const QJsonObject &json)
{
    return XtreamCredentials{
        .server = requiredText(json, "server"),
        .username = requiredText(json, "username"),
        .password = requiredText(json, "password"),
    };
}

std::optional<XtreamCredentials> XtreamCredentials::parse(const QString &text, const QString &usernameField,
                                                          const QString &passwordField)
{
    static const QRegularExpression serverLabel = Ecma::regex(u"^(?:server|url|address)\\s*:\\s*", Ecma::IgnoreCase);
    static const QRegularExpression userLabel = Ecma::regex(u"^(?:username|user)\\s*:\\s*", Ecma::IgnoreCase);
    static const QRegularExpression passLabel = Ecma::regex(u"^(?:password|pass)\\s*:\\s*", Ecma::IgnoreCase);
    static const QRegularExpression bareScheme = Ecma::regex(u"^[a-z]+://$", Ecma::IgnoreCase);

    QString address = text.trimmed();
    QString user = usernameField.trimmed();
    QString pass = passwordField.trimmed();

    const QStringList lines = ProviderText::nonEmptyLines(address);
    // Any other number of lines leaves the whole trimmed text as the address.
    if (lines.size() == 3) {
        address = withoutLabel(lines[0], serverLabel);
        if (user.isEmpty())
            user = withoutLabel(lines[1], userLabel);
        if (pass.isEmpty())
            pass = withoutLabel(lines[2], passLabel);
    }
    address = ProviderText::withoutDoubledScheme(address);
    if (address.isEmpty() || bareScheme.match(address).hasMatch())
        return std::nullopt;
    // Must come before QUrl sees the text: in "host:8080" it would take "host" for the scheme and
    // find no host.
    if (!address.contains(u"://"))
        address.prepend(u"http://");

    const QUrl url(address);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    if (user.isEmpty())
        user = ProviderText::queryParameter(url, QStringLiteral("username")).value_or(QString());
    if (pass.isEmpty())
        pass = ProviderText::queryParameter(url, QStringLiteral("password")).value_or(QString());

    // Path, query and any login inside the address are left behind. The port stays when it differs
    // from the scheme's default, so spelling out the default gives the same server text, and with
    // it the same XtreamProvider::cacheId().
    QUrl server;
    server.setScheme(url.scheme());
    server.setHost(url.host());
    if (url.port() != -1 && url.port() != ProviderText::defaultPort(url.scheme()))
        server.setPort(url.port());

    // Checked last, since the query is the final place that can fill either value.
    if (user.isEmpty() || pass.isEmpty())
        return std::nullopt;
    return XtreamCredentials{.server = server.toString(), .username = user, .password = pass};
}
