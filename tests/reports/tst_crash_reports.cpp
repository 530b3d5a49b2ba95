/*
 * Checks the crash reporter from its text scrubbing up to what a loopback server receives. The
 * scrubbing rows call scrubReport directly; most other tests build a fresh CrashRig, record
 * errors, start the reporter, look at queued() and then let an upload run. Reports wait in the
 * preferences under crashQueue and the install id under crashInstall, so tests plant and read
 * state there. Time moves only when a test advances the manual clock or timers, which is why ages
 * and timestamps can be compared exactly.
 */
#include "crash_rig.h"

#include "support/test_registry.h"

#include "services/updates/report_scrubber.h"

#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// The expected texts hold the one-character ellipsis U+2026, which takes three bytes in the
// source, so the literal has to be decoded as UTF-8 to compare equal.
QString ellipsis(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

// What reports carry, which of them are kept and sent, and feedback.
class CrashReportsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows without logins show what is found by pattern alone; the rows with logins show how known
    // secrets are searched.
    void scrub_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("logins");
        QTest::addColumn<QString>("scrubbed");
        const QStringList none;
        // The length is counted without the outer spaces: " ab " is four characters and does occur
        // in the text, but "ab" is only two, so it stays.
        QTest::newRow("two characters stay") << "user ab here" << QStringList{" ab "} << "user ab here";
        QTest::newRow("three characters go") << "user abc here" << QStringList{"abc"} << "user (hidden) here";
        // The spaces belong to the searched text: " pa55 " is found between x and y and takes both
        // spaces with it, while the last "pa55" has no space after it and stays.
        QTest::newRow("searched with its spaces") << "x pa55 y pa55" << QStringList{" pa55 "} << "x(hidden)y pa55";
        // One login is hidden in three spellings: with %20, with a plus sign and with a plain
        // space.
        QTest::newRow("percent and form encoded")
            << "a=my%20pass&b=my+pass&c=my pass" << QStringList{"my pass"} << "a=(hidden)&b=(hidden)&c=(hidden)";
        QTest::newRow("stream address") << "open http://tv.test:8080/live/ann/s3cret/1.ts failed" << none
                                        << "open (address hidden) failed";
        QTest::newRow("percent-encoded address") << "u=https%3A%2F%2Ftv.test%2Fx end" << none << "u=(address hidden) end";
        // With no host in front, only the two segments after /live/ are replaced; the file name
        // stays, so the report still tells which stream failed.
        QTest::newRow("bare stream path") << "GET /live/ann/s3cret/123.ts 404" << none
                                          << ellipsis("GET /live/…/…/123.ts 404");
        // The slashes up to the second segment come out decoded, while the %2F before the file
        // name lies past the replaced part and is left as it was.
        QTest::newRow("encoded stream path") << "p=%2Fmovie%2Fann%2Fs3cret%2F9.mkv" << none
                                             << ellipsis("p=/movie/…/…%2F9.mkv");
        // The key matches in any case and keeps its capital, the blanks around the colon go, and
        // the escaped quote inside the value does not end it. The next field is untouched.
        QTest::newRow("JSON password with a capital") << "{\"Password\" : \"a\\\"b\", \"n\": 1}" << none
                                                      << ellipsis("{\"Password\":\"…\", \"n\": 1}");
        QTest::newRow("single-quoted token") << "{'token': 'xyz'}" << none << ellipsis("{'token':'…'}");
        // An unquoted value runs to the end of its line, so " rest" goes too, but the next line
        // stays.
        QTest::newRow("token = value") << "token = abc123 rest\nnext" << none << ellipsis("token=…\nnext");
        // The credential ends before the comma, so the rest of the header is kept.
        QTest::newRow("Bearer header") << "Authorization: Bearer abc.def-ghi, more" << none
                                       << ellipsis("Authorization: Bearer …, more");
        QTest::newRow("Basic credentials") << "basic dXNlcjpwYXNz;" << none << ellipsis("basic …;");
        QTest::newRow("web token") << "jwt eyJhbGciOi.eyJzdWIi.c2ln-1 end" << none << "jwt (token hidden) end";
        QTest::newRow("e-mail") << "mail ann.b+x@mail.example.com now" << none << "mail (email hidden) now";
        QTest::newRow("IPv4 with port") << "connect 192.168.1.20:8080 refused" << none << "connect (ip hidden) refused";
        // A number with a single dot must not be taken for an IPv4 address.
        QTest::newRow("nothing to hide") << "plain words 12.5" << none << "plain words 12.5";
    }
    void scrub()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, logins);
        QFETCH(QString, scrubbed);
        QCOMPARE(scrubReport(text, logins), scrubbed);
    }

    // A secure endpoint needs both the https scheme and a host; the third address has the scheme
    // but an empty host. A reporter made without options must pass the same check, or available()
    // would be false.
    void secureEndpoints()
    {
        QVERIFY(MakerCrashReporter::isSecureEndpoint(QUrl(QStringLiteral("https://luroplayer.app/api/crash"))));
        QVERIFY(!MakerCrashReporter::isSecureEndpoint(QUrl(QStringLiteral("http://luroplayer.app/api/crash"))));
        QVERIFY(!MakerCrashReporter::isSecureEndpoint(QUrl(QStringLiteral("https:///api/crash"))));
        QVERIFY(!MakerCrashReporter::isSecureEndpoint(QUrl(QStringLiteral("not an address"))));
        const MakerCrashReporter program;
        QCOMPARE(program.endpoint(), QUrl(QStringLiteral("https://luroplayer.app/api/crash")));
        QCOMPARE(program.feedbackEndpoint(), QUrl(QStringLiteral("https://luroplayer.app/api/feedback")));
        QVERIFY(program.available());
    }

    // Records made before start wait, then the same error counts once, by kind and first line,
    // and at most ten count a run.
    void distinctErrorsARun()
    {
        CrashRig rig;
        // A hundred equal records become one report. The next call differs only in its kind, which
        // is enough to make it a second one.
        for (int i = 0; i < 100; ++i)
            rig.error(QStringLiteral("same failure"));
        rig.error(QStringLiteral("same failure"), QStringLiteral("ui"));
        rig.start();
        QCOMPARE(rig.queuedMessages(), (QStringList{"same failure", "same failure"}));
        // Both share the first line "two lines", so together they add one report and the total
        // becomes three.
        rig.error(QStringLiteral("two lines\nfirst stack"));
        rig.error(QStringLiteral("two lines\nanother stack"));
        QCOMPARE(rig.reporter->queued().size(), 3);
        // Three of the ten places are taken, so seven of these eleven fit: "error 0" to "error 6".
        for (int i = 0; i < 11; ++i)
            rig.error(QStringLiteral("error %1").arg(i));
        QCOMPARE(rig.reporter->queued().size(), 10);
        QCOMPARE(rig.queuedMessages().last(), QStringLiteral("error 6"));

        // This report was recorded before start, yet it carries the os and the install id, which
        // feedback sent before start lacks.
        const CrashReport report = rig.reporter->queued().first();
        QCOMPARE(report.version, QStringLiteral("1.0.75"));
        QCOMPARE(report.build, 93);
        QCOMPARE(report.platform, QStringLiteral("windows"));
        QCOMPARE(report.os, QStringLiteral("windows"));
        QCOMPARE(report.time, rig.clock.now().toUTC().toString(Qt::ISODateWithMs));
        QVERIFY(report.time.endsWith(QLatin1Char('Z')));
        // The install id is 16 lowercase hex digits, kept in the preferences and shared by all
        // reports checked here.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{16}$")).match(report.install).hasMatch());
        QCOMPARE(rig.prefs->getString(QStringLiteral("crashInstall")), std::optional(report.install));
        QCOMPARE(rig.reporter->queued().last().install, report.install);
    }

    void reportsAreScrubbedAndCut()
    {
        CrashRig rig;
        rig.start();
        // Set after start on purpose: the rig's secrets source reads this list when the reporter
        // calls it, so a later change still counts.
        rig.secrets = {QStringLiteral("s3cret-pass")};
        // Scrubbing comes before cutting. "login s3cret-pass " and 3000 x make 3018 characters,
        // 3015 once the 11-character secret is "(hidden)", and then 2000. Cutting first would
        // leave 1997.
        rig.reporter->record(std::make_exception_ptr(LuroError(QStringLiteral("login s3cret-pass ") + QString(3000, 'x'))),
                             QString(9000, 'y'), QStringLiteral("ui"));
        const CrashReport report = rig.reporter->queued().constFirst();
        QVERIFY(report.message.startsWith(QStringLiteral("login (hidden) xxx")));
        QCOMPARE(report.message.size(), 2000);
        QCOMPARE(report.stack.size(), 8000);
        QCOMPARE(report.kind, QStringLiteral("ui"));

        // A secrets source that fails drops the report, and recording still does not throw.
        rig.reporter->setSecrets([]() -> QList<QStringList> { throw std::runtime_error("no secrets"); });
        rig.error(QStringLiteral("another"));
        QCOMPARE(rig.reporter->queued().size(), 1);
    }

    void queueKeepsTheLastTwentyOfFourteenDays()
    {
        CrashRig rig;
        QList<CrashReport> old;
        // 15 * 86,400 is 1,296,000 seconds. With the twenty below, 21 reports are stored, oldest
        // first.
        old << rig.stored(QStringLiteral("fifteen days"), 15 * 86'400);
        for (int i = 1; i <= 20; ++i)
            old << rig.stored(QStringLiteral("old %1").arg(i), 60);
        rig.store(old);
        rig.start();
        QCOMPARE(rig.reporter->queued().size(), 20);
        QCOMPARE(rig.queuedMessages().first(), QStringLiteral("old 1"));
        // The queue is full, so the new report goes to the end and "old 1" leaves from the front.
        rig.error(QStringLiteral("the 21st"));
        QCOMPARE(rig.reporter->queued().size(), 20);
        QCOMPARE(rig.queuedMessages().first(), QStringLiteral("old 2"));
        QCOMPARE(rig.queuedMessages().last(), QStringLiteral("the 21st"));

        // Sent 20 s after start, once, in order, without the expired one.
        QCOMPARE(rig.timers.asked, QList<std::chrono::milliseconds>{20'000ms});
        // Firing the timer only sets the upload going; the request arrives later, hence the
        // polling.
        rig.timers.advance(20'000ms);
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.requests().size(), 1, 30'000);
        const ScriptedHttpServer::Request &request = rig.server.requests().last();
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        // The planted reports never set a version or build, so they go out with "" and 0: stored
        // reports are not filled in with the details of the current run.
        QVERIFY(request.body.startsWith("{\"reports\":[{\"app\":\"luro\",\"version\":\"\",\"build\":0,"));
        // Finds where the last report begins in the raw body, so the comparison also fixes the
        // order of its keys.
        const qsizetype last = request.body.lastIndexOf("{\"app\":");
        QVERIFY(request.body.sliced(last).startsWith(
            "{\"app\":\"luro\",\"version\":\"1.0.75\",\"build\":93,\"beta\":true,\"platform\":\"windows\","
            "\"os\":\"windows\",\"model\":\"\",\"install\":\"" + rig.prefs->getString("crashInstall")->toLatin1() + "\",\"time\":\""));
        QVERIFY(request.body.sliced(last).contains("\"kind\":\"async\",\"message\":\"the 21st\",\"stack\":\"at main\"}]}"));
        QCOMPARE(rig.uploaded().size(), 20);
        QCOMPARE(rig.uploaded().at(0).toObject().value("message").toString(), QStringLiteral("old 2"));
        // The server has the request before the reporter has handled the reply, so the removal
        // needs its own wait. The whole key goes, not just its entries.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.prefs->containsKey(QStringLiteral("crashQueue")), 30'000);
        // With nothing queued, send() succeeds without making a request.
        rig.send();
        QCOMPARE(rig.server.requests().size(), 1);

        // A damaged queue reads as empty.
        QVERIFY(awaitTask(rig.prefs->setString(QStringLiteral("crashQueue"), QStringLiteral("[{\"time\":"))).ok());
        QVERIFY(rig.reporter->queued().isEmpty());
    }

    // 400 and 413 empty the queue just as 202 does; after a 500 or a timeout the report stays for
    // a later upload.
    void statuses_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("stall");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("202") << 202 << false << true;
        QTest::newRow("400") << 400 << false << true;
        QTest::newRow("413") << 413 << false << true;
        QTest::newRow("500") << 500 << false << false;
        // The server would answer 202, but only after 10 s, while the reporter gives up after 500
        // ms.
        QTest::newRow("stall") << 202 << true << false;
    }
    void statuses()
    {
        QFETCH(int, status);
        QFETCH(bool, stall);
        QFETCH(bool, cleared);
        CrashRig rig(stall ? 500ms : 20'000ms);
        // Must follow the rig's constructor, which scripts a plain 202 itself.
        rig.answer(status, stall ? 10'000ms : 0ms);
        rig.start();
        rig.error(QStringLiteral("boom"));
        // The rig requires this task to succeed in every row: a failed upload shows in the queue,
        // not as a failed task.
        rig.send();
        QCOMPARE(rig.server.requests().size(), 1);
        QCOMPARE(rig.queuedMessages(), cleared ? QStringList{} : QStringList{"boom"});
    }

    // The upload removes exactly what it sent: a report recorded meanwhile survives, also when
    // it trimmed the queue or an entry expired while the upload ran.
    void onlyTheSentReportsLeave()
    {
        CrashRig rig;
        // One second short of the age limit; with the nineteen below the queue holds its full
        // twenty.
        QList<CrashReport> old{rig.stored(QStringLiteral("about to expire"), MakerCrashReporter::kKeepSeconds - 1)};
        for (int i = 1; i < 20; ++i)
            old << rig.stored(QStringLiteral("old %1").arg(i), 60);
        rig.store(old);
        rig.answer(202, 1'500ms);
        rig.start();
        // The task is kept instead of awaited, so the steps below run while the reply is held back
        // for 1.5 s.
        auto sending = rig.reporter->send();
        QTRY_COMPARE_WITH_TIMEOUT(rig.server.requests().size(), 1, 30'000);
        // Two seconds make the first report one second too old. Nineteen old ones remain; the
        // first new error makes twenty and the second pushes out "old 1". Removing the first
        // twenty entries after the upload would therefore take the two new reports as well.
        rig.clock.advance(2'000ms);
        rig.error(QStringLiteral("during the upload"));
        rig.error(QStringLiteral("and another"));
        QCOMPARE(rig.reporter->queued().size(), 20);
        QVERIFY(awaitTask(std::move(sending), 30'000).ok());
        QCOMPARE(rig.uploaded().size(), 20);
        QCOMPARE(rig.queuedMessages(), (QStringList{"during the upload", "and another"}));
    }

    void reportsOff()
    {
        CrashRig rig;
        // Written straight to the preferences before start, as if left by an earlier run, so start
        // has to find it and drop what was recorded before.
        QVERIFY(awaitTask(rig.prefs->setBool(QStringLiteral("crashReports"), false)).ok());
        rig.error(QStringLiteral("before start"));
        rig.start();
        QVERIFY(!rig.reporter->enabled());
        QVERIFY(rig.reporter->queued().isEmpty());
        rig.error(QStringLiteral("after start"));
        QVERIFY(rig.reporter->queued().isEmpty());
        // With reports off, start does not even ask for the upload timer.
        QVERIFY(rig.timers.asked.isEmpty());
        rig.send();
        QVERIFY(rig.server.requests().isEmpty());
        // Feedback goes out all the same.
        QVERIFY(*awaitTask(rig.reporter->sendFeedback("bug", "it broke", ""), 30'000).value);

        // On again: later errors are kept; off again drops the queue at once.
        QVERIFY(awaitTask(rig.reporter->setEnabled(true)).ok());
        rig.error(QStringLiteral("later"));
        QCOMPARE(rig.queuedMessages(), QStringList{"later"});
        QVERIFY(awaitTask(rig.reporter->setEnabled(false)).ok());
        // Once the task is done, the stored queue is gone and the switch itself is saved.
        QVERIFY(!rig.prefs->containsKey(QStringLiteral("crashQueue")));
        QCOMPARE(rig.prefs->getBool(QStringLiteral("crashReports")), std::optional(false));
    }

    void feedback()
    {
        CrashRig rig;
        rig.secrets = {QStringLiteral("hunter22")};
        // The secrets source already works before start. The message is scrubbed, but the e-mail
        // the user gave is only trimmed, although an address inside a report's text would be
        // hidden.
        Awaited<bool> sent = awaitTask(rig.reporter->sendFeedback("idea", "before start hunter22", " a@b.test "), 30'000);
        QVERIFY(*sent.value);
        QCOMPARE(rig.server.requests().last().path, QByteArray("/api/feedback"));
        // Before start the os and install id are empty, while version and build are already known.
        // The comparison also fixes the order of the keys.
        QCOMPARE(rig.server.requests().last().body,
                 QByteArray("{\"type\":\"idea\",\"message\":\"before start (hidden)\",\"email\":\"a@b.test\",\"app\":\"luro\","
                            "\"version\":\"1.0.75\",\"build\":93,\"beta\":true,\"platform\":\"windows\",\"os\":\"\","
                            "\"model\":\"\",\"install\":\"\"}"));

        rig.start();
        // The message is cut from 5000 to 4000 characters and the e-mail from 300 to 200.
        sent = awaitTask(rig.reporter->sendFeedback("bug", QString(5000, 'm'), QString(300, 'e')), 30'000);
        QVERIFY(*sent.value);
        const QJsonObject body = QJsonDocument::fromJson(rig.server.requests().last().body).object();
        QCOMPARE(body.value("message").toString().size(), 4000);
        QCOMPARE(body.value("email").toString().size(), 200);
        QCOMPARE(body.value("install").toString(), *rig.prefs->getString(QStringLiteral("crashInstall")));
        QCOMPARE(body.value("os").toString(), QStringLiteral("windows"));

        // A refusal is an ordinary false result; the task still yields a value.
        rig.answer(500);
        QVERIFY(!*awaitTask(rig.reporter->sendFeedback("bug", "x", ""), 30'000).value);

        // An endpoint that is not secure sends nothing.
        CrashReporterOptions plain;
        plain.endpoint = QUrl(QStringLiteral("http://127.0.0.1:1/api/crash"));
        MakerCrashReporter insecure(plain);
        QVERIFY(!insecure.available());
        QVERIFY(!*awaitTask(insecure.sendFeedback("bug", "x", "")).value);
        // This reporter was never started and cannot send, yet recording on it must not throw.
        insecure.record(std::make_exception_ptr(std::runtime_error("x")), {}, "async");
    }
};

// A Q_OBJECT class defined in a .cpp file needs its .moc file included after the class, or the
// meta-object code is missing at link time.
LURO_TEST(CrashReportsTest)
#include "tst_crash_reports.moc"
