#pragma once

#include <QSslCertificate>
#include <QSslKey>

// A certificate authority made for one test, and a server certificate for 127.0.0.1 that it
// signed. Trusting the authority (QSslConfiguration's CA list) lets clients verify the server as
// they verify any public one.
struct TestAuthority
{
    QSslCertificate authority;
    QSslCertificate server;
    QSslKey serverKey;

    static TestAuthority make();
};
