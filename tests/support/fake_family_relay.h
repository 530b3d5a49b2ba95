#pragma once

#include "support/scripted_http_server.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QSslCertificate>
#include <QString>

// The maker's parent-alert relay on 127.0.0.1 over TLS, with the certificate of the fixture
// authority (authority()) that the set-up relay uses too. Every POST to "/family/<name>" is
// recorded and answered in turn as queued, then with 200 and {"ok": true}. UI thread only.
class FakeFamilyRelay
{
public:
    enum class Answer {
        ok,        // 200 {"ok": true}
        full,      // 200 with an object of exactly 8,192 bytes
        created,   // 201 {"ok": true}
        redirect,  // 302 to "/family/elsewhere"
        oversize,  // 200 with an object of 8,193 bytes, sent in chunks
        notObject, // 200 [1,2]
        silent,    // nothing for 13 s
    };
    struct Call
    {
        QString name; // the part after "/family/"
        QJsonObject body;
        QByteArray contentType;
    };

    FakeFamilyRelay();

    static QSslCertificate authority();
    // "https://127.0.0.1:<port>", the origin to post to.
    QString origin() const;

    void queue(Answer answer) { m_answers << answer; }
    const QList<Call> &calls() const { return m_calls; }
    // The calls to one name, by their "route".
    QStringList routesOf(const QString &name) const;
    int connections() const { return m_server.connectionCount(); }

private:
    ScriptedHttpServer::Reply answer(const ScriptedHttpServer::Request &request);

    ScriptedHttpServer m_server;
    QList<Answer> m_answers;
    QList<Call> m_calls;
};
