/*
 * Checks the decisions behind the sign-in form without a window or a server. Most cases are rows
 * of text in one table: the first column names the rule, and rules() turns the input into a
 * provider description, an address or a series of steps on an address box. The other two tests
 * look at how a stored address is taken apart and which links count as login files. Cases at the
 * edge of a rule stand beside ones just inside it, so a change to a rule should come with rows on
 * both sides.
 */
#include "support/test_registry.h"

#include "services/signin/cleartext_check.h"
#include "services/signin/login_file_fetch.h"
#include "ui/screens/sign_in/server_address.h"

#include <QSignalSpy>
#include <QTest>

// The plain rules behind the sign-in form: which sources go out in clear, which addresses are on
// the home network, how the address box picks its scheme, which links are login files.
class SignInRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One table for the three rules. For "cleartext" the input is "kind|address|guide" and the
    // answer whether the question is asked; for "home" the text and whether it is a home
    // address; for "scheme" a list of steps on a fresh box ("type T", "set T", "pick http",
    // "pick https", "clear") and the box's answer as "<full>" with the scheme it shows.
    void rules_data()
    {
        // All three columns are text, so rules with yes-or-no answers and the one that answers
        // with an address can share the table.
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");

        // Cleartext: only http to another machine is asked about.
        QTest::newRow("http localhost in capitals with a port") << "cleartext" << "xtream|http://LOCALHOST:8080|" << "no";
        QTest::newRow("http to the IPv6 loopback") << "cleartext" << "xtream|http://[::1]:8000|" << "no";
        QTest::newRow("http to 127.0.0.1") << "cleartext" << "xtream|http://127.0.0.1:25461|" << "no";
        QTest::newRow("http to 127.0.0.2") << "cleartext" << "xtream|http://127.0.0.2|" << "yes";
        // Being on the home network does not spare an address the question, since the traffic
        // still crosses to another machine.
        QTest::newRow("http home server is asked about") << "cleartext" << "xtream|http://192.168.1.20:8080|" << "yes";
        QTest::newRow("HTTP scheme in capitals") << "cleartext" << "xtream|HTTP://tv.example.com|" << "yes";
        // The guide counts on its own: one http address among the two is enough.
        QTest::newRow("https playlist, http guide") << "cleartext"
                                                   << "m3u|https://tv.example.com/list.m3u|http://tv.example.com/epg.xml" << "yes";
        QTest::newRow("https playlist and guide") << "cleartext"
                                                  << "m3u|https://tv.example.com/list.m3u|https://tv.example.com/e.xml" << "no";
        QTest::newRow("local file path") << "cleartext" << "m3u|/home/ann/list.m3u|" << "no";
        QTest::newRow("file address") << "cleartext" << "m3u|file:///home/ann/list.m3u|" << "no";
        // Without a scheme there is no http to ask about.
        QTest::newRow("no scheme") << "cleartext" << "m3u|tv.example.com/list.m3u|" << "no";
        QTest::newRow("ftp") << "cleartext" << "m3u|ftp://tv.example.com/list.m3u|" << "no";
        QTest::newRow("stalker over http") << "cleartext" << "stalker|http://portal.example.com/c|" << "yes";

        // Home network.
        QTest::newRow("192.168 with a port") << "home" << "192.168.1.20:8080" << "yes";
        QTest::newRow("10.x with scheme and slash") << "home" << "http://10.0.0.5/" << "yes";
        // One label before .local, and capitals make no difference.
        QTest::newRow("single-label .local in capitals") << "home" << "NAS.LOCAL" << "yes";
        QTest::newRow(".home with a port") << "home" << "media.home:8096" << "yes";
        QTest::newRow(".lan") << "home" << "box.lan" << "yes";
        // The private 172 block runs from 172.16 to 172.31. This row and the next are its ends,
        // and 172.15 and 172.32 further down lie just outside.
        QTest::newRow("172.16") << "home" << "172.16.0.1" << "yes";
        // Blanks around the text, the scheme and the port are dropped before the host is judged.
        QTest::newRow("172.31 behind https, blanks") << "home" << "  HTTPS://172.31.255.1:80  " << "yes";
        QTest::newRow("169.254") << "home" << "169.254.3.4" << "yes";
        QTest::newRow("localhost") << "home" << "localhost:8080" << "yes";
        QTest::newRow("127.x") << "home" << "127.0.0.2" << "yes";
        // Begins like a home address but is a public name, so a test on the first characters alone
        // would get it wrong.
        QTest::newRow("192.168 with one more label") << "home" << "192.168.1.20.example.com" << "no";
        // Two labels before .local do not count as home, unlike NAS.LOCAL above.
        QTest::newRow("two labels before .local") << "home" << "tv.nas.local" << "no";
        QTest::newRow("172.32") << "home" << "172.32.0.1" << "no";
        QTest::newRow("172.15") << "home" << "172.15.0.1" << "no";
        QTest::newRow("public name") << "home" << "tv.example.com" << "no";
        QTest::newRow("public address") << "home" << "8.8.8.8" << "no";
        QTest::newRow("empty") << "home" << "" << "no";

        // The address box's scheme.
        QTest::newRow("10.x with port gives http") << "scheme" << "type 10.1.2.3:8080" << "http://10.1.2.3:8080";
        QTest::newRow("192.168 with port gives http") << "scheme" << "type 192.168.1.20:8080" << "http://192.168.1.20:8080";
        QTest::newRow("172.20 gives http") << "scheme" << "type 172.20.0.9:80" << "http://172.20.0.9:80";
        QTest::newRow(".lan gives http") << "scheme" << "type box.lan" << "http://box.lan";
        // Follows the home rule: a.b.local is not home, so the box stays on https.
        QTest::newRow("two labels before .local give https") << "scheme" << "type a.b.local" << "https://a.b.local";
        QTest::newRow("public name gives https") << "scheme" << "type tv.example.com" << "https://tv.example.com";
        QTest::newRow("typing on from home to public turns back") << "scheme" << "type 192.168.1.20;type 192.168.1.20.example.com"
                                                                    << "https://192.168.1.20.example.com";
        QTest::newRow("pasted HTTPS in capitals with a home address stays https")
            << "scheme" << "set HTTPS://192.168.1.20:8080;type 10.0.0.1" << "https://10.0.0.1";
        QTest::newRow("pasted http keeps http for any host") << "scheme" << "set http://tv.example.com/get.php"
                                                             << "http://tv.example.com/get.php";
        QTest::newRow("picked https then a home address") << "scheme" << "pick https;type 192.168.1.20" << "https://192.168.1.20";
        QTest::newRow("picked http then a public name") << "scheme" << "pick http;type tv.example.com" << "http://tv.example.com";
        QTest::newRow("blanks are dropped") << "scheme" << "set   tv.example.com  " << "https://tv.example.com";
        // A blank box answers with nothing at all and not with a bare scheme.
        QTest::newRow("blank box") << "scheme" << "set    " << "";
        // clear() forgets the choice as well as the text; emptying the text alone would have left
        // https in force.
        QTest::newRow("clear brings back the automatic choice") << "scheme" << "set https://x.example.com;clear;type 10.0.0.2"
                                                                << "http://10.0.0.2";
        // Only http and https are taken off the text. Another scheme stays part of it and ends up
        // behind the box's own https.
        QTest::newRow("another scheme passes unchanged") << "scheme" << "set rtmp://tv.example.com" << "https://rtmp://tv.example.com";
        // "new" hands the address to the constructor. The same host typed without a scheme would
        // get https, so this shows that a stored http is kept.
        QTest::newRow("stored http public address") << "scheme" << "new http://tv.example.com:8080" << "http://tv.example.com:8080";
    }
    void rules()
    {
        QFETCH(QString, rule);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        if (rule == QLatin1String("cleartext")) {
            // Empty parts are kept, so the closing bar gives a third part, empty when there is no
            // guide. A row needs both bars, as parts[2] is read for a playlist.
            const QStringList parts = input.split(QLatin1Char('|'));
            // Stands for any kind the two branches below do not replace.
            ProviderConfig config = ProviderConfig::xtream(parts[1], QStringLiteral("u"), QStringLiteral("p"));
            if (parts[0] == QLatin1String("m3u"))
                config = ProviderConfig::m3u(parts[1], parts[2]);
            else if (parts[0] == QLatin1String("stalker"))
                config = ProviderConfig::stalker(QStringLiteral("00:1A:79:12:34:56"), parts[1]);
            QCOMPARE(providerUsesCleartext(config) ? "yes" : "no", expected);
        } else if (rule == QLatin1String("home")) {
            QCOMPARE(isHomeNetworkAddress(input) ? "yes" : "no", expected);
        } else {
            // Created by the first step, because a "new" row needs the constructor that takes an
            // address. split() gives at least one step, so the box exists by the time it is
            // compared.
            std::unique_ptr<ServerAddress> box;
            for (const QString &step : input.split(QLatin1Char(';'))) {
                const QString verb = step.section(QLatin1Char(' '), 0, 0);
                // Cuts off the verb and exactly one blank and keeps the others. "set" with three
                // blanks before the host passes two of them on, so the box itself has to trim.
                const QString arg = step.section(QLatin1Char(' '), 1, -1, QString::SectionIncludeLeadingSep).mid(1);
                if (verb == QLatin1String("new")) {
                    box = std::make_unique<ServerAddress>(arg);
                    continue;
                }
                if (!box)
                    box = std::make_unique<ServerAddress>();
                if (verb == QLatin1String("type")) {
                    // Typed key by key into whatever the box holds.
                    box->setText(QString());
                    // Sets a longer beginning each time, so "box.lan" means seven changes from "b"
                    // to "box.lan" and the scheme is decided at each of them.
                    for (qsizetype i = 1; i <= arg.size(); ++i)
                        box->setText(arg.left(i));
                } else if (verb == QLatin1String("set")) {
                    box->setText(arg);
                } else if (verb == QLatin1String("pick")) {
                    // Picking anything other than http means https.
                    box->pick(arg == QLatin1String("http"));
                } else if (verb == QLatin1String("clear")) {
                    box->clear();
                }
            }
            QCOMPARE(box->full(), expected);
            // Whatever was typed, pasted or stored, the text must not hold the scheme, or full()
            // would show it twice.
            QVERIFY(!box->text().startsWith(QLatin1String("http://"), Qt::CaseInsensitive));
            QVERIFY(!box->text().startsWith(QLatin1String("https://"), Qt::CaseInsensitive));
        }
    }

    // A stored address is split at once and counts as a choice; a scheme typed after the text
    // moves to the flag and leaves the text without it.
    void storedAddressSplits()
    {
        ServerAddress box(QStringLiteral("http://tv.example.com"));
        QCOMPARE(box.text(), QStringLiteral("tv.example.com"));
        QVERIFY(box.plainHttp());
        QVERIFY(box.schemeChosen());
        // Made after the constructor, so it counts only changes that follow the stored address.
        QSignalSpy flag(&box, &ServerAddress::plainHttpChanged);
        box.setText(QStringLiteral("192.168.0.2")); // chosen: no automatic switch
        QCOMPARE(flag.count(), 0);
        box.clear();
        // clear() drops the choice too, and the flag goes back to https with it.
        QVERIFY(!box.schemeChosen());
        QVERIFY(!box.plainHttp());
        QCOMPARE(box.text(), QString());
    }

    void loginFileAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("https .json") << "https://tv.example.com/logins.json" << true;
        // Scheme and ending are both matched without regard to capitals.
        QTest::newRow("capitals") << "HTTPS://TV.EXAMPLE.COM/LOGINS.JSON" << true;
        // A query or a fragment after .json does not hide the ending.
        QTest::newRow("with a query") << "https://tv.example.com/a.json?key=1" << true;
        QTest::newRow("with a fragment") << "https://tv.example.com/a.json#x" << true;
        // The same path over http is refused, so https is part of the rule.
        QTest::newRow("http .json is a playlist") << "http://tv.example.com/logins.json" << false;
        // .json has to end the path; inside it the link is an ordinary playlist.
        QTest::newRow("json inside the path") << "https://tv.example.com/a.json/list.m3u" << false;
        QTest::newRow("blank inside") << "https://tv.example.com/my logins.json" << false;
        QTest::newRow("m3u") << "https://tv.example.com/list.m3u" << false;
    }
    void loginFileAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, fetched);
        // Only the text is judged here; nothing is fetched.
        QCOMPARE(LoginFileFetch::isLoginFileAddress(text), fetched);
    }
};

// As the class is declared in this source file, its moc output is included right after it.
LURO_TEST(SignInRules)
#include "tst_sign_in_rules.moc"
