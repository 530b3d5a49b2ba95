/*
 * Turns set-up text and the JSON values a phone sends into source descriptions, links and display
 * names. parseSetupCode bounds the text, then tries it as JSON first and as a web link second; a
 * link becomes an Xtream login when its decoded query holds both login values, and is otherwise
 * handed on as it stands. The name and more fields stay empty there, since sentUserName and
 * parseExtraLogins read them from separate JSON values. No state is kept between calls.
 */
#include "services/signin/setup_code.h"

#include "services/sources/json_source.h"
#include "services/sources/provider_source_detection.h"
#include "services/sources/source_errors.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>

namespace {

bool isHttpLink(const QString &scheme)
{
    return scheme == u"http" || scheme == u"https";
}

// Decodes "%XX" escapes and "+" as a blank; none when the bytes are not UTF-8.
std::optional<QString> strictDecoded(QStringView encoded)
{
    // The plus signs must go before the escapes are decoded, or an escaped plus would turn into a
    // blank too: "a+b%2Bc" gives "a b+c".
    QByteArray bytes = encoded.toUtf8();
    bytes.replace('+', ' ');
    const QByteArray raw = QByteArray::fromPercentEncoding(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString out = utf8.decode(raw);
    // Without this test a stray byte such as "%FF" would come back as a replacement character and
    // pass for part of a real value.
    if (utf8.hasError())
        return std::nullopt;
    return out;
}

QString cleanedName(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        if (c.unicode() < 0x20)
            c = u' ';
    }
    // Trimming follows the replacement so that control characters at either end, now blanks, are
    // dropped as well.
    out = out.trimmed();
    if (out.size() > SetupCodes::kMaxNameLength)
        out.truncate(SetupCodes::kMaxNameLength);
    return out;
}

QString trimmedText(const QJsonObject &object, const char *key)
{
    // A missing key yields an undefined value, so absent, null and numeric entries all end as the
    // empty text that parseExtraLogins rejects.
    const QJsonValue v = object.value(QLatin1String(key));
    return v.isString() ? v.toString().trimmed() : QString();
}

} // namespace

namespace SetupCodes {

std::optional<QMap<QString, QString>> decodedQuery(const QUrl &url)
{
    QMap<QString, QString> out;
    if (!url.hasQuery())
        return out;
    // The query stays encoded until it is split, so an escaped "&" or "=" cannot break a pair:
    // "password=a%26b" is one pair with the value "a&b".
    const QString query = url.query(QUrl::FullyEncoded);
    for (QStringView pair : QStringView(query).split(u'&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype eq = pair.indexOf(u'=');
        const std::optional<QString> key = strictDecoded(eq < 0 ? pair : pair.left(eq));
        // The first "=" divides the pair, so "k=a=b" gives "a=b"; a pair without one is a name
        // with an empty value.
        const std::optional<QString> value = strictDecoded(eq < 0 ? QStringView() : pair.mid(eq + 1));
        if (!key || !value)
            return std::nullopt;
        if (!out.contains(*key))
            out.insert(*key, *value);
    }
    return out;
}

QString origin(const QUrl &url, bool withDefaultPort)
{
    QString out = url.scheme() + QStringLiteral("://") + url.host(QUrl::FullyEncoded);
    const int port = url.port();
    // port() is -1 when the link names no port, so none is made up even with withDefaultPort.
    if (port != -1 && (withDefaultPort || port != ProviderText::defaultPort(url.scheme())))
        out += u':' + QString::number(port);
    return out;
}

} // namespace SetupCodes

std::optional<SetupCode> parseSetupCode(const QString &input)
{
    const QString text = input.trimmed();
    if (text.isEmpty() || text.size() > SetupCodes::kMaxCodeLength)
        return std::nullopt;
    if (looksLikeJson(text)) {
        const QList<ProviderConfig> configs = parseLoginFile(text);
        if (configs.isEmpty())
            return std::nullopt;
        return SetupCode{.config = configs.first(), .link = std::nullopt, .name = {}, .more = {}};
    }
    const QUrl url(text);
    if (!url.isValid() || !isHttpLink(url.scheme()) || url.host().isEmpty())
        return std::nullopt;
    const std::optional<QMap<QString, QString>> query = SetupCodes::decodedQuery(url);
    // None here means undecodable bytes; a link with no query gave an empty map and goes on to the
    // plain link result.
    if (!query)
        throw FormatError(QStringLiteral("That set-up code holds a link that Luro cannot read."));
    const QString username = query->value(QStringLiteral("username"));
    const QString password = query->value(QStringLiteral("password"));
    // Both values are needed: a link with a user name alone falls through and is returned whole.
    if (!username.isEmpty() && !password.isEmpty())
        return SetupCode{.config = ProviderConfig::xtream(SetupCodes::origin(url, false), username, password),
                         .link = std::nullopt, .name = {}, .more = {}};
    return SetupCode{.config = std::nullopt, .link = text, .name = {}, .more = {}};
}

QList<ExtraLogin> parseExtraLogins(const QJsonValue &value)
{
    QList<ExtraLogin> out;
    if (!value.isArray())
        return out;
    const QJsonArray list = value.toArray();
    for (const QJsonValue &element : list) {
        // The limit counts accepted logins, so skipped entries use up no place.
        if (out.size() >= SetupCodes::kMaxExtraLogins)
            break;
        if (!element.isObject())
            continue;
        const QJsonObject object = element.toObject();
        const QString server = trimmedText(object, "server");
        const QString username = trimmedText(object, "username");
        const QString password = trimmedText(object, "password");
        if (server.isEmpty() || username.isEmpty() || password.isEmpty()
            || server.size() + username.size() + password.size() > SetupCodes::kMaxExtraLoginLength)
            continue;
        const QUrl url(server);
        if (!url.isValid() || !isHttpLink(url.scheme()) || url.host().isEmpty())
            continue;
        const QJsonValue name = object.value(QLatin1String("name"));
        // The server text is kept as sent, path included, unlike the link case that goes through
        // origin(). An unusable name leaves the login in place with an empty name.
        out.append(ExtraLogin{.config = ProviderConfig::xtream(server, username, password),
                              .name = name.isString() ? cleanedName(name.toString()) : QString()});
    }
    return out;
}

QString sentUserName(const QJsonValue &value)
{
    return value.isString() ? cleanedName(value.toString()) : QString();
}
