/*
 * Turns a failure into a short sentence to show. The class of a typed error decides first, and
 * what remains is judged by its text. Text naming a timeout or a failed connection is replaced
 * whole by a fixed sentence; other text is kept, with addresses and login values masked, and then
 * translated. The overloads meet in the same text path, so an exception and a bare string are
 * masked alike.
 */
#include "state/friendly_error.h"

#include "i18n.h"
#include "luro_error.h"
#include "platform/ecma_regex.h"
#include "platform/http/http_client.h"
#include "services/sources/xtream_auth_exception.h"

#include <QRegularExpression>

namespace {

QString translate(const QString &text)
{
    return I18n::t(text);
}

const QString kRejected = QStringLiteral("Username or password was rejected by the provider");
const QString kTooSlow = QStringLiteral("The server took too long to answer. Check the address and port.");
const QString kUnreachable = QStringLiteral("Couldn't reach that server. Check the address (including :port).");
const QString kHidden = QStringLiteral("(address hidden)");

struct Masks
{
    QRegularExpression schemeAddress = Ecma::regex(u"[a-z][a-z0-9+.-]*://\\S+", Ecma::IgnoreCase);
    // host.name:port or 1.2.3.4:port, with an optional login before it and a path after it.
    QRegularExpression dottedHostPort = Ecma::regex(
        u"(?:[^\\s/@]+@)?(?<![\\w.-])(?:[a-z0-9-]+\\.)+[a-z0-9-]+:\\d+(?:[/?#]\\S*)?", Ecma::IgnoreCase);
    // A single-label host (with a letter) is taken for an address only with a path after the port.
    QRegularExpression bareHostPortPath = Ecma::regex(
        u"(?:[^\\s/@]+@)?(?<![\\w.-])[a-z0-9-]*[a-z][a-z0-9-]*:\\d+[/?#]\\S*", Ecma::IgnoreCase);
    QRegularExpression secretParameter = Ecma::regex(u"(username|password|token|api_key|mac)=[^&\\s]*", Ecma::IgnoreCase);
    QRegularExpression bearer = Ecma::regex(u"\\b(bearer)\\s+\\S+", Ecma::IgnoreCase);
    QRegularExpression macAddress = Ecma::regex(u"\\b[0-9a-f]{2}(?:[:-][0-9a-f]{2}){5}\\b", Ecma::IgnoreCase);
};

const Masks &masks()
{
    static const Masks m;
    return m;
}

bool namesTimeout(const QString &text)
{
    return text.contains(QLatin1String("TimeoutException"));
}

bool namesUnreachable(const QString &text)
{
    return text.contains(QLatin1String("SocketException")) || text.contains(QLatin1String("ClientException"))
        || text.contains(QLatin1String("HandshakeException"));
}

QString cleaned(QString text)
{
    const Masks &m = masks();
    const qsizetype prefix = text.indexOf(QLatin1String("Exception: "));
    // Drops the first "Exception: " only; 11 is its length.
    if (prefix >= 0)
        text.remove(prefix, 11);
    text.replace(m.schemeAddress, kHidden);
    text.replace(m.dottedHostPort, kHidden);
    text.replace(m.bareHostPortPath, kHidden);
    // Keeps the parameter's name and stops at "&" or a space: "password=abc&x=1" becomes
    // "password=…&x=1".
    text.replace(m.secretParameter, QStringLiteral("\\1=\u2026"));
    text.replace(m.bearer, QStringLiteral("\\1 \u2026"));
    text.replace(m.macAddress, kHidden);
    return translate(text);
}

// The timeout is tested first, so a text naming both kinds of failure is reported as too slow.
QString fromText(const QString &text)
{
    if (namesTimeout(text))
        return translate(kTooSlow);
    if (namesUnreachable(text))
        return translate(kUnreachable);
    return cleaned(text);
}

} // namespace

QString friendlyError(const std::exception &error)
{
    if (dynamic_cast<const XtreamAuthException *>(&error))
        return kRejected;
    if (const auto *http = dynamic_cast<const HttpError *>(&error)) {
        if (http->isTimeout())
            return translate(kTooSlow);
        // An HttpError of another kind falls through and is described by its text.
        if (http->kind() == HttpError::Kind::Network)
            return translate(kUnreachable);
    }
    if (const auto *luro = dynamic_cast<const LuroError *>(&error))
        return fromText(luro->message());
    return fromText(QString::fromUtf8(error.what()));
}

QString friendlyError(const std::exception_ptr &error)
{
    // std::rethrow_exception must not be given a null pointer.
    if (!error)
        return fromText(QString());
    try {
        // Rethrowing is how the held exception's type is recovered; catching by reference keeps it
        // for the casts in the overload above.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return friendlyError(e);
    } catch (...) {
        return fromText(QStringLiteral("Unknown error"));
    }
}

QString friendlyError(const QString &errorText)
{
    return fromText(errorText);
}
