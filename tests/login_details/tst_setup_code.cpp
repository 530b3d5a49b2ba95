#include "support/test_registry.h"

#include "services/signin/setup_code.h"
#include "services/sources/source_errors.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace {

QJsonObject extra(const QString &server, const QString &user = QStringLiteral("ann"),
                  const QString &pass = QStringLiteral("pw"))
{
    return QJsonObject{{QStringLiteral("server"), server}, {QStringLiteral("username"), user},
                       {QStringLiteral("password"), pass}};
}

} // namespace

class TestSetupCode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void links()
    {
        const std::optional<SetupCode> login = parseSetupCode(
            QStringLiteral("  https://tv.abc.test:8443/get.php?username=ann%20b&password=p%2Bw&type=m3u_plus  "));
        QVERIFY(login && login->config && !login->link);
        QCOMPARE(login->config->kind(), ProviderKind::xtream);
        QCOMPARE(login->config->address(), QStringLiteral("https://tv.abc.test:8443"));
        QCOMPARE(login->config->username(), QStringLiteral("ann b"));
        QCOMPARE(login->config->password(), QStringLiteral("p+w"));
        QVERIFY(login->name.isEmpty() && login->more.isEmpty());

        const std::optional<SetupCode> port80 =
            parseSetupCode(QStringLiteral("http://abc.test:80/x?username=a&password=b"));
        QCOMPARE(port80->config->address(), QStringLiteral("http://abc.test"));

        const QString playlist = QStringLiteral("https://abc.test/list.m3u8");
        QCOMPARE(parseSetupCode(QStringLiteral(" ") + playlist + QStringLiteral(" "))->link, std::optional<QString>(playlist));
        const std::optional<SetupCode> halfLogin = parseSetupCode(QStringLiteral("https://abc.test/get.php?username=a"));
        QVERIFY(halfLogin && !halfLogin->config && halfLogin->link);

        QVERIFY(!parseSetupCode(QStringLiteral("ftp://abc.test/list.m3u")));
        QVERIFY(!parseSetupCode(QStringLiteral("abc.test")));
        QVERIFY(!parseSetupCode(QStringLiteral("   ")));
    }

    void lengthBound()
    {
        const QString head = QStringLiteral("https://abc.test/");
        QVERIFY(parseSetupCode(head + QString(8192 - head.size(), u'a')));
        QVERIFY(!parseSetupCode(head + QString(8193 - head.size(), u'a')));
    }

    void formatErrors()
    {
        QString message;
        try {
            parseSetupCode(QStringLiteral("https://abc.test/?username=%FF&password=b"));
        } catch (const FormatError &e) {
            message = e.message();
        }
        QVERIFY(!message.isEmpty());
        message.clear();
        try {
            parseSetupCode(QStringLiteral("[{\"type\":\"xtream\",\"server\":\"http://abc.test\"}]"));
        } catch (const FormatError &e) {
            message = e.message();
        }
        QCOMPARE(message, QStringLiteral("The login file needs a server address, a username and a password."));
    }

    void loginFiles()
    {
        const std::optional<SetupCode> xtream = parseSetupCode(QStringLiteral(
            "[{\"type\":\"xtream\",\"server\":\"http://abc.test\",\"username\":\"ann\",\"password\":\"pw\"},{\"type\":\"m3u\",\"url\":\"http://abc.test/a.m3u\"}]"));
        QCOMPARE(xtream->config->kind(), ProviderKind::xtream);
        const std::optional<SetupCode> m3u = parseSetupCode(
            QStringLiteral("[{\"type\":\"m3u\",\"url\":\"http://abc.test/a.m3u\"},{\"type\":\"xtream\",\"server\":\"http://abc.test\",\"username\":\"ann\",\"password\":\"pw\"}]"));
        QCOMPARE(m3u->config->kind(), ProviderKind::m3u);
    }

    void extraLogins()
    {
        QJsonArray twelve;
        twelve.append(extra(QStringLiteral("abc.test")));        // no scheme: skipped, not counted
        twelve.append(QStringLiteral("not an object"));
        for (int i = 0; i < 12; ++i) {
            QJsonObject entry = extra(QStringLiteral("http://abc.test/"), QStringLiteral("u%1").arg(i));
            entry.insert(QStringLiteral("name"), QStringLiteral("Room\t%1").arg(i));
            twelve.append(entry);
        }
        const QList<ExtraLogin> got = parseExtraLogins(twelve);
        QCOMPARE(got.size(), 9);
        QCOMPARE(got.first().config.username(), QStringLiteral("u0"));
        QCOMPARE(got.first().config.address(), QStringLiteral("http://abc.test"));
        QCOMPARE(got.first().name, QStringLiteral("Room 0"));
        QCOMPARE(got.last().config.username(), QStringLiteral("u8"));

        const QString server = QStringLiteral("http://abc.test");
        const QString pass(1024 - server.size() - 3, u'p');
        QCOMPARE(parseExtraLogins(QJsonArray{extra(server, QStringLiteral("ann"), pass)}).size(), 1);
        QCOMPARE(parseExtraLogins(QJsonArray{extra(server, QStringLiteral("ann"), pass + u'p')}).size(), 0);
        QCOMPARE(parseExtraLogins(QJsonArray{extra(server, QString())}).size(), 0);
        QVERIFY(parseExtraLogins(QJsonObject{}).isEmpty());
    }

    void names()
    {
        QCOMPARE(sentUserName(QStringLiteral(" Living\troom ")), QStringLiteral("Living room"));
        QCOMPARE(sentUserName(QString(70, u'n')), QString(60, u'n'));
        QCOMPARE(sentUserName(QJsonValue(12)), QString());
    }
};

LURO_TEST(TestSetupCode)
#include "tst_setup_code.moc"
