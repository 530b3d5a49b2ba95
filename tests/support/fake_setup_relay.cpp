/*
 * Answers the pairing requests of a TLS test server from tables that the test fills. Each request
 * goes from m_server through the responder to answer(), which tells the routes apart by method and
 * path; putBox() and expire() only store a reply under a code for later polls. TrustSetupRelay has
 * to be alive before a client sets up its TLS connection, because it works through the default
 * configuration of the process.
 */
#include "support/fake_setup_relay.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSslKey>

namespace {

ScriptedHttpServer::Reply json(int status, const QJsonObject &object)
{
    ScriptedHttpServer::Reply reply;
    reply.status = status;
    reply.headers = {{"Content-Type", "application/json"}};
    reply.body = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return reply;
}

} // namespace

FakeSetupRelay::FakeSetupRelay()
    : m_server(QSslCertificate(tlsFixture(QStringLiteral("relay.crt")), QSsl::Pem),
               QSslKey(tlsFixture(QStringLiteral("relay.key")), QSsl::Ec, QSsl::Pem))
{
    // The responder keeps this, so the object must stay at one address while m_server can still
    // answer.
    m_server.setResponder([this](const ScriptedHttpServer::Request &request) { return answer(request); });
}

QSslCertificate FakeSetupRelay::authority()
{
    return QSslCertificate(tlsFixture(QStringLiteral("relay_ca.crt")), QSsl::Pem);
}

QString FakeSetupRelay::base() const
{
    return m_server.url(QString()).toString();
}

void FakeSetupRelay::putBox(const QString &code, const QString &box)
{
    answerPolls(code, json(200, {{QStringLiteral("box"), box}}));
}

void FakeSetupRelay::expire(const QString &code)
{
    ScriptedHttpServer::Reply gone;
    gone.status = 404;
    answerPolls(code, gone);
}

ScriptedHttpServer::Reply FakeSetupRelay::answer(const ScriptedHttpServer::Request &request)
{
    if (request.method == "POST" && request.path == "/pair/new") {
        // Counted before the queue is looked at, so a queued reply uses up a number too: after one
        // of them, the first generated code ends in 2. Codes inside queued replies are not added
        // to m_codes.
        ++m_newCount;
        if (!m_newReplies.isEmpty())
            return m_newReplies.takeFirst();
        // 22 characters of the URL-safe alphabet, one new code per session.
        const QString code = QStringLiteral("relay-code_%1").arg(m_newCount, 11, 10, QLatin1Char('0'));
        m_codes << code;
        return json(200, {{QStringLiteral("code"), code}});
    }
    if (request.method == "GET" && request.path.startsWith("/pair/s/")) {
        ++m_pollCount;
        // "/pair/s/" has 8 characters, so the rest of the path is the code. A code that was never
        // handed out also gets 204.
        const QString code = QString::fromUtf8(request.path.mid(8));
        if (m_polls.contains(code))
            return m_polls.value(code);
        ScriptedHttpServer::Reply nothing;
        nothing.status = 204;
        return nothing;
    }
    if (request.method == "POST" && request.path.startsWith("/pair/s/")) {
        const QString code = QString::fromUtf8(request.path.mid(8));
        if (m_sends.contains(code))
            return m_sends.value(code);
    }
    ScriptedHttpServer::Reply missing;
    missing.status = 404;
    return missing;
}

TrustSetupRelay::TrustSetupRelay() : m_before(QSslConfiguration::defaultConfiguration())
{
    // A changed copy, so m_before stays as it was for the destructor. Nested instances must end in
    // reverse order for the first configuration to come back.
    QSslConfiguration trusted = m_before;
    trusted.addCaCertificate(FakeSetupRelay::authority());
    QSslConfiguration::setDefaultConfiguration(trusted);
}

TrustSetupRelay::~TrustSetupRelay()
{
    QSslConfiguration::setDefaultConfiguration(m_before);
}
