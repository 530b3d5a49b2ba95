/*
 * Builds source descriptions from typed or stored values, derives their identity and default name,
 * and converts them to and from JSON. Each constructor for a kind starts from an empty value,
 * normalises what it sets and leaves the other fields empty. fromJson goes back through those same
 * constructors, so a stored record is normalised and checked again instead of being copied into
 * the fields. id() and defaultName() read the normalised fields, so two spellings that normalise
 * alike share one identity.
 */
#include "services/sources/provider_config.h"

#include "models/media.h"
#include "platform/ecma_regex.h"
#include "services/sources/lenient_json.h"
#include "services/sources/source_errors.h"

#include <QUrl>

namespace {

// Trims first, because the pattern is anchored at the end and a trailing blank would hide the
// slashes: " host/tv// " becomes "host/tv".
QString withoutTrailingSlashes(const QString &text)
{
    static const QRegularExpression trailing = Ecma::regex(u"/+$");
    QString out = text.trimmed();
    out.remove(trailing);
    return out;
}

const QString kMacMessage = QStringLiteral("Enter a MAC address such as 00:1A:79:12:34:56.");

// The "xmltv" and "userId" values must be text or missing.
std::optional<QString> optionalStoredText(const QJsonObject &json, const QString &key)
{
    const QJsonValue v = json.value(key);
    // A missing key reads as Undefined and a stored null as Null; both mean absent. A number, list
    // or object is refused below rather than converted.
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isString())
        throw RecordFormatError(QStringLiteral("ProviderConfig: \"%1\" is not text").arg(key).toStdString());
    return v.toString();
}

} // namespace

QString providerKindName(ProviderKind kind)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // out a new kind. Without a case of its own, such a kind would be stored as "xtream" by the
    // return at the end.
    switch (kind) {
    case ProviderKind::xtream:
        return QStringLiteral("xtream");
    case ProviderKind::m3u:
        return QStringLiteral("m3u");
    case ProviderKind::stalker:
        return QStringLiteral("stalker");
    case ProviderKind::jellyfin:
        return QStringLiteral("jellyfin");
    case ProviderKind::emby:
        return QStringLiteral("emby");
    case ProviderKind::plex:
        return QStringLiteral("plex");
    case ProviderKind::local:
        return QStringLiteral("local");
    }
    return QStringLiteral("xtream");
}

// Compares with what providerKindName writes, so the two directions cannot drift apart. A kind
// left out of this list could be stored but not read back. The match is exact: "M3U" gives
// nullopt.
std::optional<ProviderKind> providerKindFromName(const QString &name)
{
    for (ProviderKind kind : {ProviderKind::xtream, ProviderKind::m3u, ProviderKind::stalker, ProviderKind::jellyfin,
                              ProviderKind::emby, ProviderKind::plex, ProviderKind::local}) {
        if (providerKindName(kind) == name)
            return kind;
    }
    return std::nullopt;
}

ProviderConfig ProviderConfig::xtream(const QString &address, const QString &username, const QString &password)
{
    ProviderConfig c;
    c.m_kind = ProviderKind::xtream;
    c.m_address = withoutTrailingSlashes(address);
    c.m_username = username.trimmed();
    // Not trimmed, unlike the user name: blanks at either end may belong to the password.
    c.m_password = password;
    return c;
}

ProviderConfig ProviderConfig::m3u(const QString &address, const std::optional<QString> &xmltv)
{
    ProviderConfig c;
    c.m_kind = ProviderKind::m3u;
    c.m_address = withoutTrailingSlashes(address);
    if (xmltv) {
        const QString guide = xmltv->trimmed();
        if (!guide.isEmpty())
            c.m_xmltv = guide;
    }
    return c;
}

ProviderConfig ProviderConfig::stalker(const QString &mac, const QString &address)
{
    static const QRegularExpression macForm = Ecma::regex(u"^(?:[0-9A-F]{2}:){5}[0-9A-F]{2}$");
    QString normal = mac.trimmed();
    // Separators and case are unified before the match, since the pattern accepts only colons and
    // capitals: "00-1a-79-12-34-56" becomes "00:1A:79:12:34:56" and passes. The normalised form is
    // also what id() uses.
    normal.replace(u'-', u':');
    normal = normal.toUpper();
    if (!macForm.match(normal).hasMatch())
        throw FormatError(kMacMessage);
    ProviderConfig c;
    c.m_kind = ProviderKind::stalker;
    c.m_mac = normal;
    c.m_address = withoutTrailingSlashes(address);
    return c;
}

ProviderConfig ProviderConfig::mediaServer(ProviderKind kind, const QString &address, const QString &token,
                                           const QString &username, const std::optional<QString> &userId)
{
    ProviderConfig c;
    c.m_kind = kind;
    c.m_address = withoutTrailingSlashes(address);
    c.m_username = username.trimmed();
    // Set even when the token is empty, so toJson writes a "token" key for a media server in
    // either case; userId is absent when blank.
    c.m_token = token;
    if (userId) {
        const QString id = userId->trimmed();
        if (!id.isEmpty())
            c.m_userId = id;
    }
    return c;
}

ProviderConfig ProviderConfig::local(const QString &address)
{
    ProviderConfig c;
    c.m_kind = ProviderKind::local;
    // Trailing slashes stay, as removing them would turn the path "/" into an empty one.
    c.m_address = address.trimmed();
    return c;
}

// Password, token, userId and guide address take no part, so changing them keeps the identity,
// while another address gives a new one. The leading kind keeps the same address apart under two
// kinds: "m3u|host/a" and "local|host/a".
QString ProviderConfig::id() const
{
    const QChar bar = u'|';
    switch (m_kind) {
    case ProviderKind::xtream:
        return QStringLiteral("xtream|") + m_address + bar + m_username;
    case ProviderKind::m3u:
        return QStringLiteral("m3u|") + m_address;
    case ProviderKind::stalker:
        return QStringLiteral("stalker|") + m_address + bar + m_mac.value_or(QString());
    case ProviderKind::jellyfin:
    case ProviderKind::emby:
    case ProviderKind::plex:
        return providerKindName(m_kind) + bar + m_address + bar + m_username;
    case ProviderKind::local:
        return QStringLiteral("local|") + m_address;
    }
    return {};
}

QString ProviderConfig::defaultName() const
{
    // An Xtream source is named by its user name alone, without falling through to the host.
    if (m_kind == ProviderKind::xtream)
        return m_username;
    const QUrl url(m_address);
    if (url.isValid() && !url.host().isEmpty())
        return url.host();
    QString path = m_address;
    // Backslashes become slashes so that a Windows path splits too: "C:\lists\tv.m3u" gives
    // "tv.m3u". A local path ending in a slash has an empty last part and gets the fixed name
    // below.
    path.replace(u'\\', u'/');
    const QString last = path.section(u'/', -1);
    if (!last.isEmpty())
        return last;
    return QStringLiteral("TV source");
}

QJsonObject ProviderConfig::toJson() const
{
    // QJsonObject keeps its keys sorted; the order of the stored form is not observable in it.
    QJsonObject o;
    // fromJson does not read this number; it recognises the older form by the missing "kind".
    o.insert(QStringLiteral("v"), 1);
    o.insert(QStringLiteral("kind"), providerKindName(m_kind));
    o.insert(QStringLiteral("address"), m_address);
    if (!m_username.isEmpty())
        o.insert(QStringLiteral("username"), m_username);
    if (!m_password.isEmpty())
        o.insert(QStringLiteral("password"), m_password);
    if (m_xmltv)
        o.insert(QStringLiteral("xmltv"), *m_xmltv);
    if (m_mac)
        o.insert(QStringLiteral("mac"), *m_mac);
    if (m_token)
        o.insert(QStringLiteral("token"), *m_token);
    if (m_userId)
        o.insert(QStringLiteral("userId"), *m_userId);
    return o;
}

ProviderConfig ProviderConfig::fromJson(const QJsonObject &json)
{
    const auto text = [&json](const char *key) { return LenientJson::text(json.value(QLatin1String(key))); };
    QString address;
    // Only the presence of the key counts, so a record with a null "kind" is not taken for the
    // older form. The older form skips the switch and ends in the xtream call at the bottom.
    if (!json.contains(QLatin1String("kind"))) {
        address = text("server");
    } else {
        const auto kind = providerKindFromName(text("kind"));
        if (!kind)
            throw FormatError(QStringLiteral("Unknown provider type."));
        switch (*kind) {
        case ProviderKind::m3u:
            return m3u(text("address"), optionalStoredText(json, QStringLiteral("xmltv")));
        case ProviderKind::stalker:
            return stalker(text("mac"), text("address"));
        case ProviderKind::jellyfin:
        case ProviderKind::emby:
        case ProviderKind::plex:
            return mediaServer(*kind, text("address"), text("token"), text("username"),
                               optionalStoredText(json, QStringLiteral("userId")));
        case ProviderKind::local:
            return local(text("address"));
        case ProviderKind::xtream: {
            const QJsonValue a = json.value(QLatin1String("address"));
            // Falls back to "server" only when "address" is missing or null; an empty text is kept
            // as the address. The break then leads to the xtream call shared with the older form.
            address = (a.isUndefined() || a.isNull()) ? text("server") : LenientJson::text(a);
            break;
        }
        }
    }
    return xtream(address, text("username"), text("password"));
}
