/*
 * Sends sign-ins to the receiver named by a link. parseCopyTarget turns the text into a
 * CopyTarget, which is either a relay code with its key or an http address on the home network.
 * sendSignIns takes that target and posts the JSON made by body(): as it is to a local address, or
 * sealed through PhoneSetup and wrapped as "box" to the relay. The HTTP status is then mapped to a
 * CopyResult, with a separate table for each way. No state is kept between calls.
 */
#include "services/signin/copy_sign_in.h"

#include "platform/http/http_client.h"
#include "platform/json_writer.h"
#include "services/signin/phone_setup.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <memory>

namespace {

bool isToken(const QString &text, int length)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]*$"));
    // The pattern alone would accept an empty text and any length; the size test sets the exact
    // one.
    return text.size() == length && pattern.match(text).hasMatch();
}

void writeLogin(JsonWriter &json, const CopyLogin &login)
{
    json.raw("\"server\":");
    json.string(login.credentials.server);
    json.raw(",\"username\":");
    json.string(login.credentials.username);
    json.raw(",\"password\":");
    json.string(login.credentials.password);
    const QString name = login.name.trimmed();
    if (!name.isEmpty()) {
        json.raw(",\"name\":");
        json.string(name);
    }
}

std::optional<CopyTarget> relayTarget(const QString &rest)
{
    const QStringList parts = rest.split(QLatin1Char('.'));
    // A key of 32 bytes has 256 bits, which takes 43 base64 characters of 6 bits each without
    // padding.
    if (parts.size() != 2 || !isToken(parts[0], 22) || !isToken(parts[1], 43))
        return std::nullopt;
    // With the abort option a bad character makes the decoding fail instead of being skipped.
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(), QByteArray::Base64UrlEncoding
                                                                                 | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != 32)
        return std::nullopt;
    CopyTarget target;
    target.code = parts[0];
    target.key = decoded.decoded;
    return target;
}

std::optional<CopyTarget> localTarget(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // port() is -1 when the link names no port, so a port has to be written out; the default of 80
    // is not assumed.
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.port() < 0 || !url.userInfo().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    if (!CopySignIn::isHomeAddress(url.host()) || url.port() < 1024)
        return std::nullopt;
    // Taken fully encoded, so an escaped character stays as "%" and two digits and fails the token
    // test.
    const QString path = url.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/')) || !isToken(path.mid(1), 22))
        return std::nullopt;
    CopyTarget target;
    // Put together from the checked parts rather than copied from the text. It has no slash at the
    // end, since sendSignIns appends "/details".
    target.url = QStringLiteral("http://%1:%2%3").arg(url.host()).arg(url.port()).arg(path);
    return target;
}

CopyResult localResult(int status)
{
    switch (status) {
    case 200: return CopyResult::sent;
    case 404: return CopyResult::expired;
    default: return CopyResult::refused;
    }
}

// Differs from localResult: the relay confirms with 202 instead of 200, and 409 has a meaning of
// its own. A 200 from the relay therefore counts as refused.
CopyResult relayResult(int status)
{
    switch (status) {
    case 202: return CopyResult::sent;
    case 404: return CopyResult::expired;
    case 409: return CopyResult::alreadyFilled;
    default: return CopyResult::refused;
    }
}

// "taken" of a JSON object reply when it is a whole number.
std::optional<int> takenOf(const QByteArray &reply)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(reply, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue taken = document.object().value(QLatin1String("taken"));
    if (!taken.isDouble())
        return std::nullopt;
    const double number = taken.toDouble();
    if (number != double(qint64(number)) || number < 0 || number > 1e9)
        return std::nullopt;
    // The bound of 1e9 lies below the largest 32-bit int, 2147483647, so the cast keeps the value.
    // A fraction such as 2.5 was turned away above, because it does not equal its whole part 2.
    return int(number);
}

} // namespace

QJsonObject CopyLogin::toJson() const
{
    QJsonObject json = credentials.toJson();
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty())
        json.insert(QStringLiteral("name"), trimmed);
    return json;
}

QString CopyTarget::host() const
{
    return url ? QUrl(*url).host() : QString();
}

// The first login stands at the top level and the others follow as objects in "more", so a single
// login gives a flat object without that list. Three logins with version 1 give "v", the first
// login's fields and a "more" list of two. Needs at least one login.
QByteArray CopySignIn::body(const QList<CopyLogin> &logins, std::optional<int> version)
{
    JsonWriter json;
    json.raw('{');
    if (version) {
        json.raw("\"v\":");
        json.integer(*version);
        json.raw(',');
    }
    if (!logins.isEmpty())
        writeLogin(json, logins.first());
    if (logins.size() > 1) {
        json.raw(",\"more\":[");
        // Counting starts at 1 because the first login is already written, so kMaxSignIns limits
        // the total and not just the length of "more".
        for (qsizetype i = 1; i < logins.size() && i < kMaxSignIns; ++i) {
            if (i > 1)
                json.raw(',');
            json.raw('{');
            writeLogin(json, logins[i]);
            json.raw('}');
        }
        json.raw(']');
    }
    json.raw('}');
    return json.take();
}

bool CopySignIn::isHomeAddress(const QString &host)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch match = pattern.match(host);
    if (!match.hasMatch())
        return false;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        n[i] = match.captured(i + 1).toInt();
        if (n[i] > 255)
            return false;
    }
    if (n[0] == 127)
        return false;
    return n[0] == 10 || (n[0] == 172 && n[1] >= 16 && n[1] <= 31) || (n[0] == 192 && n[1] == 168)
        || (n[0] == 169 && n[1] == 254);
}

std::optional<CopyTarget> CopySignIn::parseCopyTarget(const QString &text)
{
    const QString code = text.trimmed();
    if (code.size() > kMaxCodeLength)
        return std::nullopt;
    // Only space around the text is forgiven; a space or line break inside it refuses the whole
    // text.
    for (const QChar c : code)
        if (c.isSpace())
            return std::nullopt;
    const QString relayLink = PhoneSetup::defaultRelayBase() + QStringLiteral("/pair#");
    if (code.startsWith(relayLink))
        return relayTarget(code.mid(relayLink.size()));
    if (code.startsWith(QLatin1String("http://")))
        return localTarget(code);
    return std::nullopt;
}

std::optional<QString> CopySignIn::sealSignIn(const QString &code, const QByteArray &key, const QList<CopyLogin> &logins)
{
    return PhoneSetup::sealText(code, key, body(logins, 1));
}

QCoro::Task<CopyOutcome> CopySignIn::sendSignIns(CopyTarget target, QList<CopyLogin> logins, HttpClient *client,
                                                 QString relayBase, std::chrono::milliseconds wait)
{
    if (logins.isEmpty())
        co_return CopyOutcome{CopyResult::refused, std::nullopt};
    std::unique_ptr<HttpClient> own;
    if (!client) {
        // Owned by the coroutine and declared before the stream, so the client outlives the stream
        // that it opens. A client passed in by the caller has to live until the task is done.
        own = std::make_unique<HttpClient>();
        client = own.get();
    }
    if (relayBase.isEmpty())
        relayBase = PhoneSetup::defaultRelayBase();
    logins = logins.mid(0, kMaxSignIns);

    HttpRequest request;
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json"}};
    // Keeps the sign-ins from being carried on to another address by a redirect.
    request.maxRedirects = 0;
    request.limits.maxBytes = 0; // the reply past its first 4096 bytes is read and dropped
    request.limits.connectTimeout = wait;
    request.limits.headTimeout = wait;
    request.limits.idleTimeout = wait;
    request.limits.totalTimeout = std::chrono::milliseconds(0);
    if (target.isLocal()) {
        request.url = QUrl(*target.url + QStringLiteral("/details"));
        request.body = body(logins);
    } else {
        std::optional<QString> box = sealSignIn(target.code, target.key, logins);
        // Logins are dropped from the end until the box fits, and each try seals the shorter list
        // anew. If three of five fit, it seals three times: with five, four and three. The first
        // login is never dropped, so a box holding one login is sent whatever its length.
        while (box && box->size() > kMaxBoxLength && logins.size() > 1) {
            logins.removeLast();
            box = sealSignIn(target.code, target.key, logins);
        }
        // Without a sealed box no request is made at all.
        if (!box)
            co_return CopyOutcome{CopyResult::unreachable, std::nullopt};
        request.url = QUrl(relayBase + QStringLiteral("/pair/s/") + target.code);
        JsonWriter json;
        json.raw("{\"box\":");
        json.string(*box);
        json.raw('}');
        request.body = json.take();
    }

    CopyOutcome outcome;
    try {
        const std::unique_ptr<HttpStream> stream = client->open(std::move(request));
        auto heading = stream->head();
        const HttpHead head = co_await std::move(heading);
        QByteArray kept;
        while (true) {
            auto reading = stream->nextChunk();
            const std::optional<QByteArray> chunk = co_await std::move(reading);
            if (!chunk)
                break;
            // Reading goes on to the end of the reply, but only its start is kept: with a limit of
            // 4096 and 4000 bytes held, a chunk of 500 adds 96.
            if (kept.size() < kMaxReplyBytes)
                kept.append(chunk->left(kMaxReplyBytes - kept.size()));
        }
        // The status is judged only after the whole reply has been read, so a connection that
        // breaks off after a 200 still ends as unreachable. "taken" is looked for only in a local
        // reply with 200.
        if (target.isLocal()) {
            outcome.result = localResult(head.status);
            if (outcome.result == CopyResult::sent)
                outcome.taken = takenOf(kept);
        } else {
            outcome.result = relayResult(head.status);
        }
    } catch (...) {
        outcome = CopyOutcome{CopyResult::unreachable, std::nullopt};
    }
    co_return outcome;
}
