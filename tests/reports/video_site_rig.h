#pragma once

#include "support/answering_link_launcher.h"
#include "support/scripted_http_server.h"
#include "support/test_authority.h"

#include "platform/platform_services.h"
#include "services/updates/youtube_lookup.h"

#include <QFile>
#include <QList>
#include <QUrl>

// The video site on 127.0.0.1 over TLS, trusted through its own test authority, with short
// waits so that a stall ends quickly.
struct VideoSiteRig
{
    TestAuthority authority = TestAuthority::make();
    ScriptedHttpServer server{authority.server, authority.serverKey};

    YouTubeSite site() const
    {
        YouTubeSite out;
        out.origin = server.url(QString());
        out.authorities = {authority.authority};
        return out;
    }

    void serve(const QByteArray &path, QByteArray body, int status = 200)
    {
        ScriptedHttpServer::Reply reply;
        reply.status = status;
        reply.body = std::move(body);
        server.script(path, reply);
    }

    static QByteArray fixture(const QString &name)
    {
        QFile file(QStringLiteral(LURO_FIXTURES_DIR "/youtube/") + name);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
};

