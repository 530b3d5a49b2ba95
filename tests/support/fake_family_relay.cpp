/*
 * Serves scripted replies over TLS. answer() runs as the server's responder: it logs the call,
 * then uses up one queued answer to shape the reply. Requests turned away with 404 are neither
 * logged nor take an answer from the queue.
 */
#include "support/fake_family_relay.h"

#include "support/fake_setup_relay.h"

#include <QJsonDocument>
#include <QSslKey>

using namespace std::chrono_literals;

namespace {

// A JSON object of exactly `size` bytes.
QByteArray objectOfSize(qsizetype size)
{
    // The two ends take 8 and 2 bytes, so a size of 8192 is filled with 8182 letters. Sizes below
    // 10 cannot be met.
    const QByteArray open = "{\"pad\":\"";
    const QByteArray close = "\"}";
    return open + QByteArray(size - open.size() - close.size(), 'x') + close;
}

} // namespace

FakeFamilyRelay::FakeFamilyRelay()
    : m_server(QSslCertificate(tlsFixture(QStringLiteral("relay.crt")), QSsl::Pem),
               QSslKey(tlsFixture(QStringLiteral("relay.key")), QSsl::Ec, QSsl::Pem))
{
    // The lambda holds this, so the relay must stay at one address while the server can call it.
    m_server.setResponder([this](const ScriptedHttpServer::Request &request) { return answer(request); });
}

QSslCertificate FakeFamilyRelay::authority()
{
    return FakeSetupRelay::authority();
}

QString FakeFamilyRelay::origin() const
{
    return m_server.url(QString()).toString();
}

QStringList FakeFamilyRelay::routesOf(const QString &name) const
{
    QStringList routes;
    for (const Call &call : m_calls)
        if (call.name == name)
            routes << call.body.value(QLatin1String("route")).toString();
    return routes;
}

ScriptedHttpServer::Reply FakeFamilyRelay::answer(const ScriptedHttpServer::Request &request)
{
    ScriptedHttpServer::Reply reply;
    if (request.method != "POST" || !request.path.startsWith("/family/")) {
        reply.status = 404;
        return reply;
    }
    // mid(8) drops "/family/", so "/family/alert" is logged as "alert". A body that is not a JSON
    // object is logged as an empty one.
    m_calls << Call{QString::fromUtf8(request.path.mid(8)), QJsonDocument::fromJson(request.body).object(),
                    request.header("Content-Type")};
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = R"({"ok":true})";
    switch (m_answers.isEmpty() ? Answer::ok : m_answers.takeFirst()) {
    case Answer::ok:
        break;
    case Answer::full:
        reply.body = objectOfSize(8192);
        break;
    case Answer::created:
        reply.status = 201;
        break;
    case Answer::redirect:
        return ScriptedHttpServer::Reply::redirect("/family/elsewhere");
    case Answer::oversize:
        reply.body = objectOfSize(8193);
        // Chunked framing announces no total length, so a client meets the byte beyond 8192 only
        // while reading.
        reply.framing = ScriptedHttpServer::Framing::Chunked;
        reply.dripBytes = 1024;
        break;
    case Answer::notObject:
        reply.body = "[1,2]";
        break;
    case Answer::silent:
        reply.headDelay = 13s;
        break;
    }
    return reply;
}
