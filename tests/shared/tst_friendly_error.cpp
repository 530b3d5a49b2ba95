/*
 * Checks how errors become sentences for the viewer. An error is judged by its type where it has a
 * telling one and otherwise by its text: known exception names give a fixed sentence, and what
 * remains is shown with addresses, logins and tokens masked. Each data row is one text with the
 * sentence expected for it, and several rows pin the order of the rules or a near miss that must
 * stay untouched.
 */
#include "support/test_registry.h"

#include "platform/http/http_client.h"
#include "services/sources/xtream_auth_exception.h"
#include "state/friendly_error.h"

#include <QTest>

#include <stdexcept>

class TestFriendlyError : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void byType()
    {
        QCOMPARE(friendlyError(XtreamAuthException()),
                 QStringLiteral("Username or password was rejected by the provider"));
        // The kind decides here and the error's own text, "late", is dropped.
        QCOMPARE(friendlyError(HttpError(HttpError::Kind::HeadTimeout, QStringLiteral("late"))),
                 QStringLiteral("The server took too long to answer. Check the address and port."));
        QCOMPARE(friendlyError(HttpError(HttpError::Kind::Network, QStringLiteral("refused"))),
                 QStringLiteral("Couldn't reach that server. Check the address (including :port)."));
        // This kind has no sentence of its own, so its message comes through unchanged.
        QCOMPARE(friendlyError(HttpError(HttpError::Kind::TooLarge, QStringLiteral("Reply too large"))),
                 QStringLiteral("Reply too large"));
        // The leading "Exception: " is cut off. Passing an exception_ptr means that the type has
        // to be found by rethrowing, as in a catch-all handler.
        QCOMPARE(friendlyError(std::make_exception_ptr(std::runtime_error("Exception: boom"))), QStringLiteral("boom"));
        // An int can be thrown too but has no what() to read, so a general sentence takes its
        // place.
        QCOMPARE(friendlyError(std::make_exception_ptr(42)), QStringLiteral("Unknown error"));
    }

    void byText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sentence");
        const QString tooSlow = QStringLiteral("The server took too long to answer. Check the address and port.");
        const QString unreachable = QStringLiteral("Couldn't reach that server. Check the address (including :port).");
        QTest::newRow("timeout wrapped") << "Failed: TimeoutException after 0:00:10" << tooSlow;
        // The exception's name counts anywhere in the text, even inside another error's brackets,
        // and the sentence replaces the whole text.
        QTest::newRow("socket deep inside") << "load failed (inner: SocketException: refused, port 80)" << unreachable;
        QTest::newRow("client") << "ClientException: closed" << unreachable;
        QTest::newRow("handshake") << "HandshakeException: bad cert" << unreachable;
        QTest::newRow("plain text unchanged") << "Playlist is larger than Luro can safely open."
                                              << "Playlist is larger than Luro can safely open.";
        QTest::newRow("a time stays") << "Starts at 12:30 today" << "Starts at 12:30 today";
        QTest::newRow("first Exception: only") << "Exception: a Exception: b" << "a Exception: b";
        // The login here is part of an address. Hiding the address first takes the whole of it
        // away; the other order would leave masked parameters to be dealt with inside it. The
        // "Exception: " in front goes as well.
        QTest::newRow("address rule before login rule")
            << "Exception: Bad reply from http://tv.example.com:8080/get.php?username=bob&password=secret"
            << "Bad reply from (address hidden)";
        QTest::newRow("any scheme, any case") << "open RTMP://h/x?y failed" << "open (address hidden) failed";
        // Only the values are replaced. Each ends at the & or at the space, so the names and the
        // word "refused" stay.
        QTest::newRow("login outside address") << "Login username=bob&password=hunter2 refused"
                                               << QStringLiteral("Login username=\u2026&password=\u2026 refused");
        QTest::newRow("names keep their case") << "USERNAME=bob Password=x" << QStringLiteral("USERNAME=\u2026 Password=\u2026");
        // Masks added beyond the schemes and the login parameters.
        QTest::newRow("bare host:port/path") << "Cannot open tv.example.com:8080/live/bob/pw/1.ts now"
                                             << "Cannot open (address hidden) now";
        QTest::newRow("bare ip:port") << "connect to 10.0.0.5:25461 refused" << "connect to (address hidden) refused";
        // A name without a dot counts as a host when a port and a path follow it.
        QTest::newRow("single-label host with path") << "GET tvbox:8096/emby/Items failed"
                                                     << "GET (address hidden) failed";
        // The part before the @ belongs to the address, so "bob:pw" disappears with the host.
        QTest::newRow("login before host") << "at bob:pw@tv.example.com:80/x" << "at (address hidden)";
        QTest::newRow("token") << "bad token=abc123&x=1" << QStringLiteral("bad token=\u2026&x=1");
        QTest::newRow("access_token") << "access_token=abc" << QStringLiteral("access_token=\u2026");
        QTest::newRow("api_key") << "api_key=k3y rejected" << QStringLiteral("api_key=\u2026 rejected");
        // The value has colons of its own and still goes as one piece up to the &. As a named
        // parameter it gets the ellipsis, while the free-standing hardware addresses below become
        // "(address hidden)".
        QTest::newRow("mac parameter") << "portal said mac=00:1A:79:12:34:56&sn=1"
                                       << QStringLiteral("portal said mac=\u2026&sn=1");
        // The word "Bearer" stays, and the token goes up to the next space, dots included.
        QTest::newRow("bearer") << "Authorization: Bearer eyJhbGciOi.x.y failed"
                                << QStringLiteral("Authorization: Bearer \u2026 failed");
        QTest::newRow("mac address colon") << "device 00:1a:79:ab:cd:ef blocked" << "device (address hidden) blocked";
        QTest::newRow("mac address dash") << "device 00-1A-79-AB-CD-EF blocked" << "device (address hidden) blocked";
    }
    void byText()
    {
        QFETCH(QString, text);
        QFETCH(QString, sentence);
        QCOMPARE(friendlyError(text), sentence);
    }
};
LURO_TEST(TestFriendlyError)

#include "tst_friendly_error.moc"
