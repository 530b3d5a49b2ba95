/*
 * Sends one JSON object to the relay over https and returns the JSON object it answers with.
 * familyPost() hands a copy of the relay to the static coroutine post(), which checks the origin,
 * builds the request, waits for the head, gathers the body and parses it. Calls share no
 * connection or other changing state, so several may run at once.
 */
#include "services/link/family_relay.h"

#include "platform/http/http_client.h"
#include "platform/json_read.h"
#include "platform/maker_service.h"

#include <QJsonDocument>
#include <QUrl>

namespace {

const QString kUnavailable = QStringLiteral("Parent alerts unavailable");
const QString kInvalid = QStringLiteral("Invalid relay response");

} // namespace

FamilyRelay::FamilyRelay(QString origin, QList<QSslCertificate> authorities)
    : m_origin(origin.isEmpty() ? MakerService::origin() : std::move(origin)), m_authorities(std::move(authorities))
{
}

QCoro::Task<QJsonObject> FamilyRelay::familyPost(QString name, QJsonObject body) const
{
    // Passing *this by value puts a copy in the coroutine's frame, so the FamilyRelay that was
    // asked may go while its request still runs.
    return post(*this, std::move(name), std::move(body));
}

QCoro::Task<QJsonObject> FamilyRelay::post(FamilyRelay relay, QString name, QJsonObject body)
{
    const QUrl origin(relay.m_origin);
    // Routes and secrets travel only encrypted.
    if (!origin.isValid() || origin.scheme() != QLatin1String("https") || origin.host().isEmpty())
        throw FamilyRelayError(kUnavailable);

    HttpRequest request;
    request.url = QUrl(relay.m_origin + QStringLiteral("/family/") + name);
    request.method = "POST";
    request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    request.maxRedirects = 0;
    request.extraAuthorities = relay.m_authorities;
    request.limits.maxBytes = kMaxReplyBytes;
    request.limits.connectTimeout = kConnectTimeout;
    request.limits.headTimeout = kHeadTimeout;
    request.limits.idleTimeout = kChunkTimeout;
    request.limits.totalTimeout = std::chrono::milliseconds(0);

    // A client of its own: when it goes, so does its connection, whatever the path out.
    HttpClient client;
    const std::unique_ptr<HttpStream> stream = client.open(std::move(request));
    auto heading = stream->head();
    const HttpHead head = co_await std::move(heading);
    // Anything but 200 is refused before its body is read, other success codes such as 204
    // included.
    if (head.status != 200)
        throw FamilyRelayError(kUnavailable);
    QByteArray bytes;
    try {
        for (;;) {
            auto reading = stream->nextChunk();
            const std::optional<QByteArray> piece = co_await std::move(reading);
            if (!piece)
                break;
            bytes.append(*piece);
        }
    } catch (const HttpError &error) {
        // Only the size cap becomes the relay's own refusal; other network failures keep their
        // HttpError kind for the caller.
        if (error.kind() == HttpError::Kind::TooLarge)
            throw FamilyRelayError(kInvalid);
        throw;
    }
    // Parsed only once complete, as a piece may end in the middle of a token.
    const std::optional<QJsonObject> reply = JsonRead::object(bytes);
    if (!reply)
        throw FamilyRelayError(kInvalid);
    co_return *reply;
}
