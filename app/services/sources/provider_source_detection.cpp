/*
 * Guesses from the text alone which kind of source it names. The number of lines is tried first,
 * then a playlist or JSON ending, then the path and credentials of an Xtream link; the first match
 * decides.
 */
#include "services/sources/provider_source_detection.h"

#include "platform/ecma_regex.h"

#include <QUrl>
#include <QUrlQuery>

namespace ProviderText {

QStringList nonEmptyLines(const QString &text)
{
    static const QRegularExpression lineBreak = Ecma::regex(u"\\r?\\n");
    QStringList lines;
    for (const QString &line : text.split(lineBreak)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

QString withoutDoubledScheme(const QString &text)
{
    static const QRegularExpression doubled = Ecma::regex(u"^https?://(?=[a-z][a-z0-9+.-]*://)", Ecma::IgnoreCase);
    QString out = text;
    out.remove(doubled);
    return out;
}

int defaultPort(const QString &scheme)
{
    if (scheme == u"http")
        return 80;
    if (scheme == u"https")
        return 443;
    return -1;
}

std::optional<QString> queryParameter(const QUrl &url, const QString &name)
{
    if (!url.hasQuery())
        return std::nullopt;
    // Split while still encoded, so that an encoded "&" or "=" stays inside its value. The first
    // parameter of the name wins, and one without "=" gives an empty text, not nullopt.
    const QString query = url.query(QUrl::FullyEncoded);
    for (QStringView pair : QStringView(query).split(u'&')) {
        const qsizetype eq = pair.indexOf(u'=');
        QString key = (eq < 0 ? pair : pair.left(eq)).toString();
        key.replace(u'+', u' ');
        if (QUrl::fromPercentEncoding(key.toUtf8()) != name)
            continue;
        QString value = eq < 0 ? QString() : pair.mid(eq + 1).toString();
        // Must come before percent decoding, or an encoded plus would become a blank as well:
        // "a+b%2Bc" gives "a b+c".
        value.replace(u'+', u' ');
        return QUrl::fromPercentEncoding(value.toUtf8());
    }
    return std::nullopt;
}

} // namespace ProviderText

std::optional<ProviderKind> detectProviderKind(const QString &input)
{
    static const QRegularExpression playlist = Ecma::regex(u"\\.m3u8?(?:$|[?#])", Ecma::IgnoreCase);
    static const QRegularExpression json = Ecma::regex(u"\\.json(?:$|[?#])", Ecma::IgnoreCase);

    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Tested before the endings, so three lines count as Xtream even if one of them ends in
    // ".m3u".
    if (ProviderText::nonEmptyLines(text).size() == 3)
        return ProviderKind::xtream;
    text = ProviderText::withoutDoubledScheme(text);
    // The dot is required, so a link with "type=m3u" in its query passes on to the Xtream test
    // below.
    if (playlist.match(text).hasMatch() || json.match(text).hasMatch())
        return ProviderKind::m3u;
    // Without a scheme QUrl would not find the host, and could read "host:8080" as scheme and
    // path.
    if (!text.toLower().contains(u"://"))
        text.prepend(u"http://");
    const QUrl url(text);
    if (!url.isValid())
        return std::nullopt;
    const auto user = ProviderText::queryParameter(url, QStringLiteral("username"));
    const auto pass = ProviderText::queryParameter(url, QStringLiteral("password"));
    if (!user || user->isEmpty() || !pass || pass->isEmpty())
        return std::nullopt;
    const QString path = url.path().toLower();
    if (path.endsWith(u"/get.php") || path.endsWith(u"/player_api.php"))
        return ProviderKind::xtream;
    return std::nullopt;
}
