/*
 * Reads JSON playlists and login files whose field names vary, turning the first into M3U text and
 * the second into provider configurations. Both readers take the same path: decode parses the
 * text, rows picks the objects to read, and text fetches a field by trying several keys in order
 * of preference. A playlist row that cannot be used is skipped, whereas a login row of a known
 * kind that lacks a required field ends the whole read with FormatError. No state is kept between
 * calls apart from the constant patterns.
 */
#include "services/sources/json_source.h"

#include "platform/ecma_regex.h"
#include "services/sources/source_errors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>
#include <initializer_list>

namespace {

using Keys = std::initializer_list<QLatin1StringView>;

// Removes the first U+FEFF wherever it stands, even inside a string value, and leaves later ones
// alone.
QString withoutFirstBom(const QString &text)
{
    const qsizetype bom = text.indexOf(QChar(0xFEFF));
    if (bom < 0)
        return text;
    QString copy = text;
    copy.remove(bom, 1);
    return copy;
}

// A parse error and a top-level value that is neither list nor object both give nullopt, so
// callers cannot tell them apart.
std::optional<QJsonValue> decode(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(withoutFirstBom(text).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    if (doc.isArray())
        return QJsonValue(doc.array());
    if (doc.isObject())
        return QJsonValue(doc.object());
    return std::nullopt;
}

// The rows of a decoded value: the objects of an array; of an object, the objects of the first
// list key that holds an array, else the object itself.
QList<QJsonObject> rows(const QJsonValue &value, Keys listKeys)
{
    const auto objectsOf = [](const QJsonArray &array) {
        QList<QJsonObject> out;
        for (const QJsonValue &element : array) {
            if (element.isObject())
                out.append(element.toObject());
        }
        return out;
    };
    if (value.isArray())
        return objectsOf(value.toArray());
    if (!value.isObject())
        return {};
    const QJsonObject object = value.toObject();
    // Key order decides, and the first key holding an array wins even when that array is empty:
    // {"channels": [], "items": [{...}]} gives no rows. A listed key with another type of value is
    // passed over.
    for (const QLatin1StringView key : listKeys) {
        const QJsonValue list = object.value(key);
        if (list.isArray())
            return objectsOf(list.toArray());
    }
    // An object without a list counts as one row, so a file holding a single channel or login
    // needs no array around it.
    return {object};
}

// Whole numbers below 2^53 in size go through qint64, so a port of 8080 reads "8080" and an id of
// 1234567 does not turn into exponent form. Others get the shortest text that reads back as the
// same double, such as "0.5".
QString numberText(double number)
{
    if (std::isfinite(number) && std::trunc(number) == number && std::fabs(number) < 9007199254740992.0)
        return QString::number(qint64(number));
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// The first key with a non-blank text (trimmed) or a number (its decimal text); else empty.
QString text(const QJsonObject &row, Keys keys)
{
    // A blank string falls through to the next key, so {"name": " ", "title": "News"} gives
    // "News". A number is taken at once; true, false, null, lists and objects are ignored.
    for (const QLatin1StringView key : keys) {
        const QJsonValue value = row.value(key);
        if (value.isString()) {
            const QString t = value.toString().trimmed();
            if (!t.isEmpty())
                return t;
        } else if (value.isDouble()) {
            return numberText(value.toDouble());
        }
    }
    return {};
}

// Safe inside a double-quoted M3U attribute.
QString attr(QString value)
{
    // A double quote would close the attribute early and a line break would split the #EXTINF
    // line, so each is swapped for a harmless character: Say "hi" becomes Say 'hi'.
    for (QChar &c : value) {
        if (c == u'\r' || c == u'\n' || c == u'\t')
            c = u' ';
        else if (c == u'"')
            c = u'\'';
    }
    return value.trimmed();
}

// An address that the playlist reader would take for a tag or comment line: it starts with "#"
// once the white space and byte-order marks it trims are gone.
bool isTagLine(const QString &address)
{
    for (const QChar c : address) {
        if (c.isSpace() || c == QChar(0xFEFF))
            continue;
        return c == u'#';
    }
    return false;
}

} // namespace

// Peeks at the first significant character only; true does not promise that the text parses, as
// "[oops" shows.
bool looksLikeJson(const QString &text)
{
    // The first U+FEFF, when it comes before the first other character, is skipped with the
    // white space; one further on cannot change the answer.
    for (const QChar c : text) {
        if (c.isSpace() || c == QChar(0xFEFF))
            continue;
        return c == u'[' || c == u'{';
    }
    return false;
}

// Adds to *refused without resetting it, so the caller sets the starting value. The count is
// already updated when the exception for a file without usable channels is thrown.
QString jsonPlaylistToM3u(const QString &source, int *refused)
{
    const std::optional<QJsonValue> value = decode(source);
    if (!value)
        throw FormatError(QStringLiteral("That file is not a playlist Luro can read."));

    using L = QLatin1StringView;
    const QList<QJsonObject> list = rows(*value, {L("channels"), L("items"), L("streams"), L("playlist"), L("data"), L("entries")});
    // A guide address is looked for only beside the list, in the top-level object; a bare array
    // has no place for one.
    const QString guide = value->isObject()
        ? text(value->toObject(), {L("epg"), L("xmltv"), L("epg_url"), L("url-tvg"), L("x-tvg-url")})
        : QString();

    QString out = QStringLiteral("#EXTM3U");
    if (!guide.isEmpty())
        out += QStringLiteral(" url-tvg=\"") + attr(guide) + QChar(u'"');
    out += u'\n';

    int written = 0;
    for (const QJsonObject &row : list) {
        const QString address = text(row, {L("url"), L("stream"), L("stream_url"), L("link"), L("src"), L("file"), L("address")});
        const QString name = text(row, {L("name"), L("title"), L("channel"), L("tvg-name"), L("tvg_name")});
        // The address is written out on a line of its own, so a break inside it would add a
        // further playlist line. Rows dropped here are not counted in refused.
        if (address.isEmpty() || name.isEmpty() || address.contains(u'\r') || address.contains(u'\n'))
            continue;
        if (isTagLine(address)) {
            if (refused)
                ++*refused;
            continue;
        }
        const QString logo = text(row, {L("logo"), L("icon"), L("tvg-logo"), L("tvg_logo"), L("image"), L("stream_icon")});
        const QString group = text(row, {L("group"), L("category"), L("group-title"), L("group_title"), L("genre")});
        const QString guideId = text(row, {L("tvg-id"), L("tvg_id"), L("epg_id"), L("epg_channel_id")});
        out += QStringLiteral("#EXTINF:-1");
        const std::pair<const char *, const QString *> attributes[] = {
            {"tvg-id", &guideId}, {"tvg-logo", &logo}, {"group-title", &group}};
        for (const auto &[attributeName, attributeValue] : attributes) {
            if (attributeValue->isEmpty())
                continue;
            out += QChar(u' ') + QLatin1StringView(attributeName) + QStringLiteral("=\"") + attr(*attributeValue) + QChar(u'"');
        }
        // The comma separates the attributes from the name, so commas within the name become
        // spaces: "News, One" is written with two spaces between the words. The address goes out
        // unchanged, since replacing characters would make it point elsewhere.
        out += QChar(u',') + attr(name).replace(u',', u' ') + QChar(u'\n') + address + QChar(u'\n');
        ++written;
    }
    if (written == 0)
        throw FormatError(QStringLiteral("That file has no channels Luro can read."));
    return out;
}

namespace {

enum class LoginKind { stalker, xtream, playlist, none };

QString withoutTrailingSlashes(QString text)
{
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

} // namespace

// A row's stated kind settles how it is read. Without one, the fields decide in this order: a MAC
// address means stalker, a username with a password means xtream, and a playlist address comes
// last. A row with an unrecognised kind is skipped without an error.
QList<ProviderConfig> parseLoginFile(const QString &source)
{
    // The ending must close the address or be followed by "?" or "#": "list.m3u8?x=1" matches,
    // "list.m3u8x" does not.
    static const QRegularExpression kPlaylistAddress = Ecma::regex(u"\\.(m3u8?|json)([?#]|$)", Ecma::IgnoreCase);
    static const QRegularExpression kLeadingScheme = Ecma::regex(u"^[a-z]+://");
    static const QRegularExpression kOwnPort = Ecma::regex(u":\\d+(/|$)");

    const std::optional<QJsonValue> value = decode(source);
    if (!value)
        return {};
    using L = QLatin1StringView;
    const QList<QJsonObject> list = rows(*value, {L("accounts"), L("sources"), L("logins"), L("providers")});

    QList<ProviderConfig> out;
    for (const QJsonObject &row : list) {
        // The limit counts logins accepted, not rows read, so skipped rows use up no place. Rows
        // after the eighth login are not looked at and cannot raise an error.
        if (out.size() >= 8)
            break;
        const QString kind = text(row, {L("type"), L("kind")}).toLower();
        const QString mac = text(row, {L("mac"), L("mac_address")});
        const QString username = text(row, {L("username"), L("user"), L("login")});
        const QString password = text(row, {L("password"), L("pass")});
        const QString server = text(row, {L("server"), L("host"), L("dns"), L("address"), L("portal"), L("url")});
        const QString port = text(row, {L("port")});
        // "url" and "address" serve both as server and as playlist address; the kind chosen below
        // decides which of the two readings is used.
        const QString playlist = text(row, {L("playlist"), L("m3u"), L("url"), L("address")});
        const QString guide = text(row, {L("epg"), L("xmltv"), L("epg_url"), L("url-tvg")});

        LoginKind login = LoginKind::none;
        if (kind == u"stalker" || kind == u"portal" || kind == u"mac" || kind == u"ministra"
            || (kind.isEmpty() && !mac.isEmpty())) {
            login = LoginKind::stalker;
        } else if (kind == u"xtream" || kind == u"xc" || kind == u"xtream codes" || kind == u"xtream-codes"
                   || kind == u"server" || (kind.isEmpty() && !username.isEmpty() && !password.isEmpty())) {
            login = LoginKind::xtream;
        } else if (kind == u"m3u" || kind == u"m3u8" || kind == u"playlist" || kind == u"json") {
            login = LoginKind::playlist;
        } else if (kind.isEmpty() && text(row, {L("name"), L("title")}).isEmpty()
                   && (!text(row, {L("playlist"), L("m3u")}).isEmpty() || Ecma::checkedMatch(kPlaylistAddress, playlist).hasMatch())) {
            login = LoginKind::playlist;
        }

        switch (login) {
        case LoginKind::stalker:
            if (server.isEmpty())
                throw FormatError(QStringLiteral("The login file has no portal address."));
            // The MAC address may be empty here when the kind was stated; it is passed on
            // unchecked.
            out.append(ProviderConfig::stalker(mac, server));
            break;
        case LoginKind::xtream: {
            if (server.isEmpty() || username.isEmpty() || password.isEmpty())
                throw FormatError(QStringLiteral("The login file needs a server address, a username and a password."));
            QString address = server;
            // A separate port is added only when the server has none of its own: "host/" with port
            // 8080 becomes "host:8080", while "host:80" stays as it is. The slashes go first so
            // that the port follows the host directly.
            if (!port.isEmpty()) {
                const QRegularExpressionMatch scheme = Ecma::checkedMatch(kLeadingScheme, server);
                const QString withoutScheme = scheme.hasMatch() ? server.sliced(scheme.capturedEnd()) : server;
                if (!Ecma::checkedMatch(kOwnPort, withoutScheme).hasMatch())
                    address = withoutTrailingSlashes(server) + u':' + port;
            }
            out.append(ProviderConfig::xtream(address, username, password));
            break;
        }
        case LoginKind::playlist:
            out.append(ProviderConfig::m3u(withoutTrailingSlashes(playlist),
                                           guide.isEmpty() ? std::nullopt : std::optional<QString>(guide)));
            break;
        case LoginKind::none:
            break;
        }
    }
    return out;
}
