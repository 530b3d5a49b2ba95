/*
 * Receives a login from another device through a relay, encrypted under a key that the relay is
 * not sent. start obtains a session code and draws the key, poll asks for the box under that code,
 * and open decrypts and checks it. seal and sealText make boxes in the layout open expects: the
 * nonce first, then the sealed bytes, all in base64url. The network calls turn exceptions into an
 * empty result or a state.
 */
#include "services/signin/phone_setup.h"

#include "platform/http/http_client.h"
#include "platform/json_writer.h"
#include "platform/maker_service.h"
#include "platform/seal/seal_crypto.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

namespace {

// The total limit equals the limit of each stage, so the whole exchange has to fit into one wait.
HttpLimits relayLimits(std::chrono::milliseconds wait)
{
    HttpLimits limits;
    limits.maxBytes = PhoneSetup::kMaxReplyBytes;
    limits.connectTimeout = wait;
    limits.headTimeout = wait;
    limits.idleTimeout = wait;
    limits.totalTimeout = wait;
    return limits;
}

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Neither this alphabet nor base64url has a dot, so the dot in the session address divides the
// code from the key without doubt.
bool isSessionCode(const QString &code)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{22}$"));
    return pattern.match(code).hasMatch();
}

std::optional<QJsonObject> jsonObject(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Writes the three members without braces, so that callers can add a name before they close the
// object.
void writeLogin(JsonWriter &json, const QString &server, const QString &username, const QString &password)
{
    json.raw("\"server\":");
    json.string(server);
    json.raw(",\"username\":");
    json.string(username);
    json.raw(",\"password\":");
    json.string(password);
}

} // namespace

QString PhoneSetup::defaultRelayBase()
{
    return MakerService::origin();
}

// A given client is kept as a bare pointer and must outlive this object. m_own is declared before
// m_client and so is set first, which lets m_client take its pointer.
PhoneSetup::PhoneSetup(HttpClient *client, QString relayBase, std::chrono::milliseconds wait)
    : m_own(client ? nullptr : std::make_unique<HttpClient>()), m_client(client ? client : m_own.get()),
      m_relayBase(std::move(relayBase)), m_wait(wait)
{
}

// Defined here because the header only forward-declares HttpClient, and unique_ptr needs the full
// type to delete it.
PhoneSetup::~PhoneSetup() = default;

// The object must live until the task ends, since m_relayBase is read again after the reply.
QCoro::Task<std::optional<PairSession>> PhoneSetup::start()
{
    const QUrl base(m_relayBase);
    if (!base.isValid() || base.scheme() != QLatin1String("https") || base.host().isEmpty())
        co_return std::nullopt;
    try {
        HttpRequest request;
        // The path is appended as text, so a base that ends in a slash would give a double one.
        request.url = QUrl(m_relayBase + QStringLiteral("/pair/new"));
        request.method = "POST";
        request.body = "{}";
        request.headers = {{"Content-Type", "application/json"}};
        request.limits = relayLimits(m_wait);
        request.maxRedirects = 0;
        auto sending = m_client->get(std::move(request));
        const HttpResponse reply = co_await std::move(sending);
        if (reply.head.status != 200)
            co_return std::nullopt;
        const std::optional<QJsonObject> object = jsonObject(reply.body);
        if (!object)
            co_return std::nullopt;
        const QJsonValue code = object->value(QLatin1String("code"));
        if (!code.isString() || !isSessionCode(code.toString()))
            co_return std::nullopt;
        const QByteArray key = SealCrypto::randomBytes(SealCrypto::kKeyBytes);
        if (key.size() != SealCrypto::kKeyBytes)
            co_return std::nullopt;
        PairSession session;
        session.code = code.toString();
        session.key = key;
        // The part after # is not sent in an HTTP request, so opening this address does not hand
        // the key to the server.
        session.url = m_relayBase + QStringLiteral("/pair#") + session.code + QLatin1Char('.')
            + QString::fromLatin1(base64Url(key));
        co_return session;
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// The session comes by value, so the coroutine has its own copy while it is suspended. A 404 means
// expired, and a JSON reply whose box is missing or does not open means failed; the rest, such as
// a 500 or an exception, reads as waiting, so the caller can poll again.
QCoro::Task<std::pair<PairState, std::optional<SentLogin>>> PhoneSetup::poll(PairSession session)
{
    using Result = std::pair<PairState, std::optional<SentLogin>>;
    try {
        HttpRequest request;
        request.url = QUrl(m_relayBase + QStringLiteral("/pair/s/") + session.code);
        request.limits = relayLimits(m_wait);
        request.maxRedirects = 0;
        auto asking = m_client->get(std::move(request));
        const HttpResponse reply = co_await std::move(asking);
        if (reply.head.status == 404)
            co_return Result{PairState::expired, std::nullopt};
        if (reply.head.status != 200)
            co_return Result{PairState::waiting, std::nullopt};
        const std::optional<QJsonObject> object = jsonObject(reply.body);
        if (!object)
            co_return Result{PairState::waiting, std::nullopt};
        const QJsonValue box = object->value(QLatin1String("box"));
        if (!box.isString())
            co_return Result{PairState::failed, std::nullopt};
        std::optional<SentLogin> login = open(session.code, session.key, box.toString());
        if (!login)
            co_return Result{PairState::failed, std::nullopt};
        co_return Result{PairState::done, std::move(login)};
    } catch (const std::exception &) {
        co_return Result{PairState::waiting, std::nullopt};
    }
}

std::optional<SentLogin> PhoneSetup::open(const QString &code, const QByteArray &key, const QString &box)
{
    QByteArray text = box.toLatin1();
    // seal writes no padding, but a box from a writer that pads is accepted too.
    while (text.endsWith('='))
        text.chop(1);
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || key.size() != SealCrypto::kKeyBytes)
        return std::nullopt;
    const QByteArray &bytes = decoded.decoded;
    // The shortest useful box is a nonce, a tag and the two characters of {}. The check also keeps
    // first and sliced below within the bytes.
    if (bytes.size() < SealCrypto::kNonceBytes + SealCrypto::kTagBytes + 2)
        return std::nullopt;
    // The code is authenticated along with the text, so a box sealed for another session code
    // fails here even under the same key.
    const std::optional<QByteArray> plain =
        SealCrypto::decrypt(key, bytes.first(SealCrypto::kNonceBytes), bytes.sliced(SealCrypto::kNonceBytes), code.toUtf8());
    if (!plain)
        return std::nullopt;
    const std::optional<QJsonObject> object = jsonObject(*plain);
    if (!object)
        return std::nullopt;
    const QJsonValue server = object->value(QLatin1String("server"));
    const QJsonValue username = object->value(QLatin1String("username"));
    const QJsonValue password = object->value(QLatin1String("password"));
    // The user name and the password may be missing and then reach parse as empty strings; a null
    // or a number in their place refuses the box.
    if (!server.isString() || !(username.isUndefined() || username.isString())
        || !(password.isUndefined() || password.isString()))
        return std::nullopt;
    const std::optional<XtreamCredentials> login =
        XtreamCredentials::parse(server.toString(), username.toString(), password.toString());
    if (!login)
        return std::nullopt;
    SentLogin sent;
    static_cast<XtreamCredentials &>(sent) = *login;
    sent.name = sentUserName(object->value(QLatin1String("name")));
    sent.more = parseExtraLogins(object->value(QLatin1String("more")));
    return sent;
}

std::optional<QString> PhoneSetup::seal(const QString &code, const QByteArray &key, const SentLogin &login)
{
    JsonWriter json;
    json.raw("{\"v\":1,");
    writeLogin(json, login.server, login.username, login.password);
    if (!login.name.trimmed().isEmpty()) {
        json.raw(",\"name\":");
        json.string(login.name.trimmed());
    }
    if (!login.more.isEmpty()) {
        json.raw(",\"more\":[");
        // Logins past the limit are left out without an error.
        for (qsizetype i = 0; i < login.more.size() && i < SetupCodes::kMaxExtraLogins; ++i) {
            const ExtraLogin &extra = login.more[i];
            if (i)
                json.raw(',');
            json.raw('{');
            writeLogin(json, extra.config.address(), extra.config.username(), extra.config.password());
            if (!extra.name.isEmpty()) {
                json.raw(",\"name\":");
                json.string(extra.name);
            }
            json.raw('}');
        }
        json.raw(']');
    }
    json.raw('}');
    return sealText(code, key, json.take());
}

std::optional<QString> PhoneSetup::sealText(const QString &code, const QByteArray &key, const QByteArray &plain)
{
    // Each box needs its own nonce, as repeating one under the same key breaks AES-GCM. It is no
    // secret and travels in front of the sealed bytes, where open takes it off again.
    const QByteArray nonce = SealCrypto::randomBytes(SealCrypto::kNonceBytes);
    if (nonce.size() != SealCrypto::kNonceBytes)
        return std::nullopt;
    const std::optional<QByteArray> sealed = SealCrypto::encrypt(key, nonce, plain, code.toUtf8());
    if (!sealed)
        return std::nullopt;
    return QString::fromLatin1(base64Url(nonce + *sealed));
}
