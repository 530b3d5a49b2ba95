#pragma once

#include "support/scripted_http_server.h"

#include <QHash>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QString>

// The maker's set-up relay on 127.0.0.1 over TLS, with a certificate that the fixture authority
// (authority()) signed: "/pair/new" hands out session codes, "/pair/s/<code>" answers 204 until
// a test puts a box or another answer there; a box posted there gets the answer the test gave. Trust the authority to reach it. UI thread only.
class FakeSetupRelay
{
public:
    FakeSetupRelay();

    static QSslCertificate authority();
    // "https://127.0.0.1:<port>", the relay base.
    QString base() const;

    // The answers of the next "/pair/new" requests, in turn; once used up, each request gets a
    // new 22-character code.
    void queueNew(ScriptedHttpServer::Reply reply) { m_newReplies.append(std::move(reply)); }
    // Every poll of the code gets this answer from now on.
    void answerPolls(const QString &code, ScriptedHttpServer::Reply reply) { m_polls.insert(code, std::move(reply)); }
    // Every poll of the code gets 200 with {"box": box}.
    void putBox(const QString &code, const QString &box);
    // Every poll of the code gets 404.
    void expire(const QString &code);
    // Every box posted to the code (as a device that copies its sign-ins posts it) gets this
    // answer from now on; unanswered codes get 404.
    void answerSends(const QString &code, ScriptedHttpServer::Reply reply) { m_sends.insert(code, std::move(reply)); }

    // The codes handed out so far, in order.
    const QStringList &codes() const { return m_codes; }
    int newRequests() const { return m_newCount; }
    int polls() const { return m_pollCount; }
    const QList<ScriptedHttpServer::Request> &requests() const { return m_server.requests(); }

private:
    ScriptedHttpServer::Reply answer(const ScriptedHttpServer::Request &request);

    ScriptedHttpServer m_server;
    QList<ScriptedHttpServer::Reply> m_newReplies;
    QHash<QString, ScriptedHttpServer::Reply> m_polls;
    QHash<QString, ScriptedHttpServer::Reply> m_sends;
    QStringList m_codes;
    int m_newCount = 0;
    int m_pollCount = 0;
};

// While it lives, TLS clients trust the fixture authority of the fake relay (the default
// configuration gets its certificate; the one before comes back after).
class TrustSetupRelay
{
public:
    TrustSetupRelay();
    ~TrustSetupRelay();
    TrustSetupRelay(const TrustSetupRelay &) = delete;
    TrustSetupRelay &operator=(const TrustSetupRelay &) = delete;

private:
    QSslConfiguration m_before;
};
