/*
 * Runs the set-up page in a headless browser against a real LocalSetupServer and checks both ends:
 * the status line and form in the page, and the codes that reach the server's handler.
 * PageInBrowser builds the server, opens its page and collects the codes in a shared list. The
 * tests act on the page through scripts and file inputs, wait with says() for a status word, and
 * then look at the list and the count of posts. That wait has to come first, because the page
 * works asynchronously.
 */
#include "support/await.h"
#include "support/fixed_recognizer.h"
#include "support/headless_browser.h"
#include "support/manual_timers.h"
#include "support/qr_pictures.h"
#include "support/test_registry.h"

#include "services/signin/local_setup_server.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// Words that name themselves, so that what the page shows tells which word the script chose.
LocalSetupWords selfNamedWords()
{
    LocalSetupWords w;
    // The first entry spells out std::pair because the braced entries after it have no type of
    // their own to deduce from. Each pair holds a pointer to a field of w, so the loop fills w
    // even though it copies the pairs.
    for (auto [word, name] : {std::pair{&w.title, "title"}, {&w.intro, "intro"}, {&w.takePhoto, "takePhoto"},
                              {&w.chooseFile, "chooseFile"}, {&w.typeDetails, "typeDetails"},
                              {&w.addressLabel, "addressLabel"}, {&w.usernameLabel, "usernameLabel"},
                              {&w.passwordLabel, "passwordLabel"}, {&w.send, "send"}, {&w.sending, "sending"},
                              {&w.sent, "sent"}, {&w.addressTaken, "addressTaken"}, {&w.nothingFound, "nothingFound"},
                              {&w.notSetupCode, "notSetupCode"}, {&w.failed, "failed"}, {&w.needAll, "needAll"},
                              {&w.reading, "reading"}, {&w.review, "review"}, {&w.noText, "noText"}})
        *word = QString::fromLatin1(name);
    return w;
}

// The address is taken by value so that it lives in the coroutine's frame; a reference could
// outlive the temporary the caller passes.
QCoro::Task<std::optional<QString>> homeAt(QString address)
{
    co_return address;
}

// Both parameters are by value, so the coroutine shares ownership of the list and owns the code
// for as long as it runs.
QCoro::Task<bool> keep(std::shared_ptr<QList<SetupCode>> into, SetupCode code)
{
    into->append(std::move(code));
    co_return true;
}

// A set-up server on loopback and its page open in the browser.
struct PageInBrowser
{
    // If the server does not start or the page does not load, opened stays false. Each test checks
    // it before touching the page.
    PageInBrowser()
        : timers(clock), codes(std::make_shared<QList<SetupCode>>()),
          server([codes = codes](SetupCode code) { return keep(codes, std::move(code)); }, selfNamedWords(), 600s,
                 platform())
    {
        const auto got = awaitTask(server.start());
        if (!got.ok() || !*got.value)
            return;
        // The code's address is the home one; the page is the same on loopback.
        QUrl url(**got.value);
        // The server listens on loopback alone, so the home address in its link would not reach
        // it. Port and path stay as the server gave them.
        url.setHost(QStringLiteral("127.0.0.1"));
        opened = browser.open(url);
    }

    // Called while the server member is being initialized, when browser and folder do not exist
    // yet. It may therefore use just the members declared before server.
    LocalSetupPlatform platform()
    {
        LocalSetupPlatform p;
        p.homeAddress = [] { return homeAt(QStringLiteral("192.168.1.20")); };
        p.bindAddress = QHostAddress(QHostAddress::LocalHost);
        // These timers hang on a clock that no test here moves, however long the browser takes.
        p.timers = &timers;
        p.recognizer = std::make_shared<FixedRecognizer>();
        return p;
    }

    // A script that fails and a result that is not a string both read as empty text, so a match
    // with a non-empty text also shows that the script ran.
    QString text(const QString &script) { return browser.evaluate(script).value_or(QJsonValue()).toString(); }
    // Waits until the status line shows the word in its look ("ok", "bad" or none).
    bool says(const QString &word, const QString &look)
    {
        // Word and look are tested in one condition, so the right word in the wrong look times out
        // too. The word goes between single quotes in the script and must not contain one.
        return browser.waitFor(QStringLiteral("msg.textContent === '%1' && msg.className === '%2'").arg(word, look), 60s);
    }
    // A file of the bytes in the test's folder.
    QString file(const QString &name, const QByteArray &bytes)
    {
        QFile out(folder.filePath(name));
        if (!out.open(QIODevice::WriteOnly))
            return {};
        // The data may still be buffered here. Leaving the function closes the file, which writes
        // it out before the browser is given the name.
        out.write(bytes);
        return out.fileName();
    }

    // The order of these members matters: timers takes the clock, and the server takes codes and a
    // pointer to timers. Destruction runs backwards, so the server is gone before the timers it
    // points to.
    ManualClock clock;
    ManualTimers timers;
    std::shared_ptr<QList<SetupCode>> codes;
    LocalSetupServer server;
    HeadlessBrowser browser;
    QTemporaryDir folder;
    bool opened = false;
};

// The three places take script expressions, so callers pass values with their own quotes. The
// click on 'show' opens the form first, and requestSubmit(), unlike submit(), fires the submit
// event that the page's script handles.
constexpr auto kFill = R"(document.getElementById('show').click();
server.value = %1; user.value = %2; pass.value = %3;
form.requestSubmit();)";

} // namespace

// The set-up page's own script in a real browser, against the real server: typed details, a
// text file, and a photo read in the browser (the text-recognition files the server serves) or
// sent as it is when it holds no text.
class SetupPageInBrowser : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Run before each test, so that a machine without the browser reports the tests as
        // skipped, not failed.
        if (!HeadlessBrowser::executable())
            QSKIP("chromium is not installed");
    }

    void sendsTypedDetails()
    {
        PageInBrowser page;
        QVERIFY2(page.opened, qPrintable(page.browser.lastError()));
        QCOMPARE(page.text(QStringLiteral("document.querySelector('h1').textContent")), QStringLiteral("title"));
        // The fallback is the value that fails the check, so a script that could not run does not
        // pass as a hidden form. The check for an open form falls back to true for the same
        // reason.
        QVERIFY(page.browser.evaluate(QStringLiteral("form.hidden")).value_or(false).toBool());
        // A field left empty is refused on the phone, before anything is sent.
        page.browser.evaluate(QString::fromLatin1(kFill).arg("'http://tv.example:8080'", "'ann'", "'  '"));
        // The password is two spaces, so the page must trim a field before it decides that it is
        // empty.
        QVERIFY2(page.says(QStringLiteral("needAll"), QStringLiteral("bad")), qPrintable(page.browser.lastError()));
        QCOMPARE(page.server.postCount(), 0);
        page.browser.evaluate(QString::fromLatin1(kFill).arg("' http://tv.example:8080 '", "'ann'", "'pw'"));
        QVERIFY2(page.says(QStringLiteral("sent"), QStringLiteral("ok")), qPrintable(page.browser.lastError()));
        QCOMPARE(page.codes->size(), 1);
        // The address was typed with a space on either side and arrives without them.
        QCOMPARE(page.codes->first().config->address(), QStringLiteral("http://tv.example:8080"));
        QCOMPARE(page.codes->first().config->username(), QStringLiteral("ann"));
        QCOMPARE(page.server.postCount(), 1);
    }

    void readsATextFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("look");
        QTest::addColumn<QString>("word");
        // The address expected in the form. An empty one also tells readsATextFile() that there is
        // nothing to send, so it stops after checking the form.
        QTest::addColumn<QString>("filled");
        QTest::newRow("details") << QByteArray("Server: http://tv.example:8080\nUsername: ann\nPassword: secret1\n")
                                 << "ok" << "review" << "http://tv.example:8080";
        QTest::newRow("nothing in it") << QByteArray("shopping: milk, bread\n") << "bad" << "noText" << "";
    }
    void readsATextFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, look);
        QFETCH(QString, word);
        QFETCH(QString, filled);
        PageInBrowser page;
        QVERIFY2(page.opened, qPrintable(page.browser.lastError()));
        QVERIFY(page.browser.chooseFile(QStringLiteral("#pic"), page.file(QStringLiteral("login.txt"), content)));
        QVERIFY2(page.says(word, look), qPrintable(page.browser.lastError()));
        // The review form opens either way, with what was found.
        QVERIFY(!page.browser.evaluate(QStringLiteral("form.hidden")).value_or(true).toBool());
        QCOMPARE(page.text(QStringLiteral("server.value")), filled);
        // Reading a file just fills the form; no code reaches the handler until the form is
        // submitted.
        QCOMPARE(page.codes->size(), 0);
        if (filled.isEmpty())
            return;
        QCOMPARE(page.text(QStringLiteral("pass.value")), QStringLiteral("secret1"));
        QCOMPARE(page.text(QStringLiteral("document.activeElement.id")), QStringLiteral("pass"));
        page.browser.evaluate(QStringLiteral("form.requestSubmit()"));
        QVERIFY2(page.says(QStringLiteral("sent"), QStringLiteral("ok")), qPrintable(page.browser.lastError()));
        QCOMPARE(page.codes->first().config->username(), QStringLiteral("ann"));
    }

    void readsAPhotoInTheBrowser()
    {
        PageInBrowser page;
        QVERIFY2(page.opened, qPrintable(page.browser.lastError()));
        const QImage letter = QrPictures::letter(
            {QStringLiteral("Server: http://tv.example:8080"), QStringLiteral("Username: bob"), QStringLiteral("Password: secret2")},
            QSize(1100, 330));
        QVERIFY(page.browser.chooseFile(QStringLiteral("#cam"), page.file(QStringLiteral("photo.png"), QrPictures::file(letter))));
        QVERIFY2(page.says(QStringLiteral("review"), QStringLiteral("ok")), qPrintable(page.browser.lastError()));
        // The library's global object exists, so the page did load text recognition. The double
        // negation turns that object into a plain true or false that can be returned as JSON.
        QVERIFY(page.browser.evaluate(QStringLiteral("!!window.Tesseract")).value_or(false).toBool());
        QCOMPARE(page.text(QStringLiteral("server.value")), QStringLiteral("http://tv.example:8080"));
        QCOMPARE(page.text(QStringLiteral("user.value")), QStringLiteral("bob"));
        // Only the text went: one "extract", no picture.
        QCOMPARE(page.server.postCount(), 1);
        QCOMPARE(page.codes->size(), 0);
    }

    void sendsAPhotoWithoutText()
    {
        PageInBrowser page;
        QVERIFY2(page.opened, qPrintable(page.browser.lastError()));
        // A QR picture holds no text to recognize, so the page sends the picture itself and the
        // server finds the login in the code's address. The status goes straight to "sent", with
        // no review and no submit.
        const QImage code =
            QrPictures::code(QStringLiteral("http://tv.example:8080/get.php?username=cat&password=pw&type=m3u"), 500);
        QVERIFY(page.browser.chooseFile(QStringLiteral("#cam"), page.file(QStringLiteral("code.png"), QrPictures::file(code))));
        QVERIFY2(page.says(QStringLiteral("sent"), QStringLiteral("ok")), qPrintable(page.browser.lastError()));
        QCOMPARE(page.codes->size(), 1);
        QCOMPARE(page.codes->first().config->username(), QStringLiteral("cat"));
    }
};

LURO_TEST(SetupPageInBrowser)
#include "tst_setup_page_in_browser.moc"
