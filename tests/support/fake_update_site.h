#pragma once

#include "support/scripted_http_server.h"
#include "support/test_authority.h"

#include "platform/platform_services.h"

#include <QByteArray>
#include <QUrl>

#include <memory>

// The maker's update site on 127.0.0.1 over TLS, with a certificate that its own test authority
// signed. Its platform service (service()) names this origin and trusts that authority, so the
// program's update service registered over it reaches this server and nothing else. UI thread
// only.
class FakeUpdateSite
{
public:
    // "https://127.0.0.1:<port>".
    QUrl origin() const;
    std::shared_ptr<UpdateSite> service() const;

    // "/version.json" answers the body (a JSON object without "schema" and "signature" is an
    // unsigned manifest).
    void serveManifest(const QByteArray &body, int status = 200);
    // An unsigned manifest naming the build, with its installer on this site: a download-page offer.
    void serveUnsignedOffer(qint64 build);
    // The requests received for the path.
    int requestsFor(const QByteArray &path) const;

    TestAuthority authority = TestAuthority::make();
    ScriptedHttpServer server{authority.server, authority.serverKey};
};
