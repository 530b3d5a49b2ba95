/*
 * Feeds the sign-in page from pictures, playlist and login files, and phone logins, then checks
 * the form, its message, the snacks and the app's phase. InputRig joins a real page to a scripted
 * file chooser and a recogniser with a set reply: a test writes a file with offer(), which also
 * queues its path, and then runs the picture or playlist action that takes it. Complete details
 * lead straight to a sign-in attempt against a fake panel, while partial ones only fill boxes and
 * leave the rest to the user. Files are used up in the order offered, so each offer() belongs
 * before the action meant to read it.
 */
#include "sign_in_rig.h"
#include "support/fake_xtream_server.h"
#include "support/fixed_recognizer.h"
#include "support/qr_pictures.h"
#include "support/test_registry.h"

#include "platform/ocr/text_recognizer.h"
#include "platform/platform_services.h"
#include "services/signin/setup_code.h"
#include "state/accounts.h"
#include "state/sources.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/sign_in/login_form.h"
#include "ui/screens/sign_in/login_inputs.h"
#include "ui/screens/sign_in/server_address.h"

#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file chooser that answers with the paths it was given, in order, and keeps the filters asked.
class ScriptedChooser final : public FileChooser
{
public:
    // Taken from the front, one per call. With none left the chooser gives an empty string, which
    // stands for a chooser closed without a choice.
    QStringList answers;
    // Grows on each call, even one that gives no path, so a test can also use it to tell that the
    // chooser was opened.
    QList<QStringList> filters;
    QString name() const override { return QStringLiteral("scripted"); }
    QCoro::Task<QString> chooseFile(QWidget *, QString, QStringList nameFilters, QString) override
    {
        filters << nameFilters;
        co_return answers.isEmpty() ? QString() : answers.takeFirst();
    }
};

// A recogniser with a fixed reply.
QJsonObject textReply(const QString &text)
{
    return FixedRecognizer::textReply(text);
}

// Gives the text only while the label is visible, so text left in a hidden label counts as no
// message.
QString messageShown(LoginScreen *page)
{
    QLabel *label = page->form()->message;
    return label->isVisible() ? label->text() : QString();
}

// Goes through the source choice to the form, then lets the page settle, so that tests start with
// the form in place.
void openTheForm(LoginScreen *page)
{
    page->showSourceChoice();
    page->openForm();
    SignInRig::settle();
}


// A page of a rig whose picture and file inputs use the chooser and the recogniser.
struct InputRig
{
    // The chooser and recogniser are handed to the services before the page is opened, so no input
    // on it can reach the real platform ones.
    explicit InputRig(QSize window = QSize(1280, 720)) : rig(FormFactor::desktop, window)
    {
        recognizer = std::make_shared<FixedRecognizer>();
        rig.services.setLoginInputPlatform({.chooser = &chooser, .recognizer = recognizer});
        page = rig.openPage();
        openTheForm(page);
    }

    // Writes the bytes to a file of the name and lets the chooser answer with it.
    QString offer(const QString &name, const QByteArray &bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        // A short write counts as a failure too. qFatal ends the whole run, because a test that
        // went on with a damaged file would report a misleading result.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        chooser.answers << path;
        return path;
    }

    // Runs the picture action to its end and lets the page settle. A failed QVERIFY returns from
    // this helper only, so the calling test still goes on to its own checks.
    void choosePicture()
    {
        QVERIFY(awaitTask(rig.services.chooseCodePicture(*page), 60000).ok());
        SignInRig::settle();
    }

    void pickPlaylist()
    {
        QVERIFY(awaitTask(rig.services.pickPlaylist(*page)).ok());
        SignInRig::settle();
    }

    SignInRig rig;
    ScriptedChooser chooser;
    // Shared with the services, so a test can still change the reply after the page has been
    // opened.
    std::shared_ptr<FixedRecognizer> recognizer;
    QTemporaryDir files;
    LoginScreen *page = nullptr;
};

const QString kNoDetails = QStringLiteral("No login details or set-up code were found in that picture. Try a sharper, "
                                          "closer picture with all of the details in it.");

} // namespace

class TestLoginInputs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // The code holds a playlist link with the login in its query. The user name and password are
    // read out of it and the sign-in runs without a further key press.
    void qrCodePictureSignsIn()
    {
        FakeXtreamServer panel;
        panel.setLogin(QStringLiteral("ann"), QStringLiteral("pw123"));
        InputRig in;
        const QString code = panel.server() + QStringLiteral("/get.php?username=ann&password=pw123");
        in.offer(QStringLiteral("code.png"), QrPictures::file(QrPictures::code(code, 700, true)));
        in.choosePicture();
        QCOMPARE(in.chooser.filters.first(), QStringList{QStringLiteral("Pictures (*.png *.jpg *.jpeg *.webp *.gif *.bmp)")});
        QCOMPARE(messageShown(in.page), QString());
        QCOMPARE(in.rig.state->phase(), AppPhase::ready);
        QCOMPARE(in.rig.state->sources().config()->username(), QStringLiteral("ann"));
    }

    void drawnLetterSignsIn()
    {
        // This test depends on the installed program, so it is skipped where that is missing; the
        // other tests use the fixed reply instead.
        if (ProcessTextRecognizer::tesseract().path.isEmpty())
            QSKIP("tesseract is not installed");
        FakeXtreamServer panel;
        panel.setLogin(QStringLiteral("ann"), QStringLiteral("secret42"));
        InputRig in;
        in.rig.services.setLoginInputPlatform({.chooser = &in.chooser, .recognizer = nullptr}); // the real tesseract
        in.offer(QStringLiteral("letter.png"),
                 QrPictures::file(QrPictures::letter({QStringLiteral("Welcome! Your login details:"),
                                          QStringLiteral("Server: ") + panel.server(), QStringLiteral("Username: ann"),
                                          QStringLiteral("Password: secret42")},
                                         QSize(1600, 520))));
        in.choosePicture();
        QCOMPARE(messageShown(in.page), QString());
        QCOMPARE(in.rig.state->phase(), AppPhase::ready);
        // The address has to be read letter for letter, port included, or the panel would not have
        // been reached.
        QCOMPARE(in.rig.state->sources().config()->address(), panel.server());
    }

    // The picture button is reached with the arrows and pressed with OK; a chooser that gives
    // nothing leaves the form as it was, and Back still leaves the form.
    void pictureButtonByKeys()
    {
        InputRig in;
        // From the scheme button beside the server box, the arrows reach the picture button.
        in.page->findChild<QWidget *>(QStringLiteral("scheme-picker"))->setFocus(Qt::OtherFocusReason);
        SignInRig::settle();
        // At most four presses, stopping as soon as the button has the focus, so a small layout
        // change does not overshoot it. The check after the loop fails if it was never reached.
        for (int i = 0; i < 4 && !focusIsIn(QStringLiteral("code-picture")); ++i)
            press(Qt::Key_Up);
        QVERIFY(focusIsIn(QStringLiteral("code-picture")));
        press(Qt::Key_Return);
        // No answer was queued, so the recorded filters are the sign that OK opened the chooser.
        QVERIFY(SignInRig::waitFor([&] { return !in.chooser.filters.isEmpty(); }));
        QVERIFY(!in.page->busy());
        // Escape acts as Back here. It must still work after the empty choice, which would fail if
        // the page had stayed busy.
        press(Qt::Key_Escape);
        QVERIFY(in.page->view() != LoginScreen::View::form);
    }

    void linkOnlyCodeFillsTheServerBox()
    {
        InputRig in;
        in.offer(QStringLiteral("code.png"), QrPictures::file(QrPictures::code(QStringLiteral("http://abc.test:8080"), 700)));
        in.choosePicture();
        QCOMPARE(in.page->serverAddress().full(), QStringLiteral("http://abc.test:8080"));
        QCOMPARE(in.rig.services.snacks,
                 QStringList{QStringLiteral("The address is filled in from the picture. Now add your username and password.")});
        // An address without a user name and password is not enough to try a sign-in.
        QVERIFY(in.rig.state->phase() != AppPhase::ready);
    }

    void detailsWithoutServer()
    {
        InputRig in;
        // Typed in beforehand to show that details without a server leave the address box alone
        // while the other two boxes are filled.
        in.page->serverAddress().setText(QStringLiteral("http://old.test"));
        in.recognizer->reply = textReply(QStringLiteral("Username: ann\nPassword: pw123"));
        // A blank picture has no code in it, so the login can only come from the recogniser's set
        // reply.
        QImage plain(400, 300, QImage::Format_RGB32);
        plain.fill(Qt::white);
        in.offer(QStringLiteral("details.jpg"), QrPictures::file(plain, "JPG"));
        in.choosePicture();
        QCOMPARE(in.page->serverAddress().full(), QStringLiteral("http://old.test"));
        QCOMPARE(in.page->form()->username->text(), QStringLiteral("ann"));
        QCOMPARE(in.page->form()->password->text(), QStringLiteral("pw123"));
        QVERIFY(!in.page->passwordHidden()); // shown, to compare with the picture
        QCOMPARE(in.rig.services.snacks, QStringList{QStringLiteral(
                                             "The picture had no server address. Type it in the first box, check the rest, then sign in.")});
    }

    void failedSignInFromDetails()
    {
        FakeXtreamServer panel;
        panel.setMode(FakeXtreamServer::Mode::RefusedLogin);
        InputRig in;
        // All three details are present, so the sign-in is tried at once and the panel refuses it.
        // The form then shows why, and the snack asks the user to compare the letters.
        in.recognizer->reply = textReply(QStringLiteral("Server: ") + panel.server()
                                         + QStringLiteral("\nUsername: ann\nPassword: pw123"));
        QImage plain(400, 300, QImage::Format_RGB32);
        plain.fill(Qt::white);
        in.offer(QStringLiteral("details.png"), QrPictures::file(plain));
        in.choosePicture();
        QVERIFY(!messageShown(in.page).isEmpty());
        QCOMPARE(in.rig.services.snacks.last(), QStringLiteral("That sign-in did not work. Check these details against "
                                                               "your picture, put right any wrong letter, then sign in."));
    }

    void nothingReadable()
    {
        InputRig in;
        QImage plain(400, 300, QImage::Format_RGB32);
        plain.fill(Qt::white);
        // The recogniser keeps its initial reply, and neither it nor the blank picture gives any
        // details.
        in.offer(QStringLiteral("blank.png"), QrPictures::file(plain));
        in.choosePicture();
        QCOMPARE(messageShown(in.page), kNoDetails);
        // A code that can be read but holds no login has its own message, apart from that for a
        // picture with nothing in it.
        in.offer(QStringLiteral("hello.png"), QrPictures::file(QrPictures::code(QStringLiteral("hello"), 700)));
        in.choosePicture();
        QCOMPARE(messageShown(in.page),
                 QStringLiteral("That code is not a Luro set-up code. It needs to hold your TV service details."));
        // The byte 0xFF never occurs in UTF-8, so the user name in this link cannot be decoded.
        in.offer(QStringLiteral("bad.png"),
                 QrPictures::file(QrPictures::code(QStringLiteral("https://abc.test/?username=%FF&password=b"), 700)));
        in.choosePicture();
        QCOMPARE(messageShown(in.page), QStringLiteral("That set-up code holds a link that Luro cannot read."));
    }

    void pictureSizeBound()
    {
        InputRig in;
        QImage plain(400, 300, QImage::Format_RGB32);
        plain.fill(Qt::white);
        QByteArray file = QrPictures::file(plain);
        // Fills the file up to the limit with zero bytes after the picture's own data. Getting the
        // message about missing details, not the one about size, shows that a file of exactly the
        // limit is let through.
        file.append(QByteArray(LoginInputs::kMaxPictureBytes - file.size(), '\0'));
        in.offer(QStringLiteral("exact.png"), file);
        in.choosePicture();
        QCOMPARE(messageShown(in.page), kNoDetails);
        // One byte more than the file above, which is enough to be refused for its size.
        in.offer(QStringLiteral("over.png"), file + '\0');
        in.choosePicture();
        QCOMPARE(messageShown(in.page), QStringLiteral("That picture is too large. Choose one under 20 MB."));
    }

    void playlistAndLoginFiles()
    {
        // No setLogin here: the login in the file below has to be the one the panel accepts from
        // the start. Its password has a space and the signs @, /, & and +, which must all survive
        // the way to the server.
        FakeXtreamServer panel;
        InputRig in;
        in.page->selectProviderKind(ProviderKind::m3u);
        // A ".json" file over 8 MiB is a playlist path, whatever it holds.
        QByteArray big = "[{\"type\":\"xtream\",\"server\":\"" + panel.server().toUtf8()
            + "\",\"username\":\"ann\",\"password\":\"p@ss w/rd&+\"}]";
        // Spaces keep the JSON valid, so the login in it could be read. Only the length, one byte
        // over the limit, makes the page treat the file as a playlist.
        big.append(QByteArray(LoginInputs::kMaxLoginFileBytes + 1 - big.size(), ' '));
        const QString bigPath = in.offer(QStringLiteral("logins.json"), big);
        in.pickPlaylist();
        QCOMPARE(in.page->form()->link->text(), bigPath);
        QVERIFY(in.rig.state->phase() != AppPhase::ready);
        QCOMPARE(in.chooser.filters.first(), QStringList{QStringLiteral("Playlists and login files (*.m3u *.m3u8 *.json)")});

        // Names its kind and server but no user name or password. The fault is reported on the
        // form, where an oversized file was taken as a path.
        in.offer(QStringLiteral("broken.json"), "[{\"type\":\"xtream\",\"server\":\"http://abc.test\"}]");
        in.pickPlaylist();
        QCOMPARE(messageShown(in.page), QStringLiteral("The login file needs a server address, a username and a password."));

        const QString listPath = in.offer(QStringLiteral("list.m3u"), "#EXTM3U\n");
        in.pickPlaylist();
        QCOMPARE(in.page->form()->link->text(), listPath);

        // Cuts off the last padding space, so the same login is now at the limit and signs in.
        big.truncate(LoginInputs::kMaxLoginFileBytes); // 8,388,608 bytes, any case of the extension
        in.offer(QStringLiteral("LOGINS.Json"), big);
        in.pickPlaylist();
        QCOMPARE(in.rig.state->phase(), AppPhase::ready);
        QCOMPARE(in.rig.state->sources().config()->username(), QStringLiteral("ann"));
    }

    void refusedPhoneLoginStoresNothing()
    {
        FakeXtreamServer panel;
        panel.setMode(FakeXtreamServer::Mode::RefusedLogin);
        InputRig in;
        // A second login that comes along with the first. It must not be saved either when the
        // first is refused.
        const QList<ExtraLogin> more{{ProviderConfig::xtream(QStringLiteral("http://other.test"), QStringLiteral("bob"),
                                                             QStringLiteral("pw")),
                                      QStringLiteral("Bob")}};
        const PhoneLogin login{{panel.server(), QStringLiteral("ann"), QStringLiteral("pw123")}, QStringLiteral("Ann"), more};
        const Awaited<bool> refused = awaitTask(LoginInputs::fromPhone(*in.page, login));
        // A refusal is an ordinary false result and not an exception, so both parts are checked.
        QVERIFY(refused.ok() && !*refused.value);
        SignInRig::settle();
        QVERIFY(in.rig.state->accounts().savedAccounts().isEmpty());
        // The phone's password stays masked on the TV.
        QCOMPARE(in.page->form()->password->text(), QStringLiteral("pw123"));
        QVERIFY(in.page->passwordHidden());
    }

    void phoneLoginRemembersItsName()
    {
        FakeXtreamServer panel;
        InputRig in;
        const PhoneLogin login{{panel.server(), panel.username(), QStringLiteral("p@ss w/rd&+")}, QStringLiteral("Ann"), {}};
        const Awaited<bool> done = awaitTask(LoginInputs::fromPhone(*in.page, login));
        QVERIFY(done.ok() && *done.value);
        // Waits for the account to appear, so the test does not rely on it being saved by the
        // moment the task ends.
        QVERIFY(SignInRig::waitFor([&] {
            for (const SavedAccount &account : in.rig.state->accounts().savedAccounts()) {
                if (account.name() == u"Ann")
                    return true;
            }
            return false;
        }));
    }

    void phoneCodesOverWifi()
    {
        InputRig in;
        const SetupCode linkOnly{.config = std::nullopt, .link = QStringLiteral("http://abc.test:8080"), .name = {}, .more = {}};
        const Awaited<bool> taken = awaitTask(LoginInputs::fromPhoneOverWifi(*in.page, linkOnly));
        // True means the code was taken, not that a sign-in took place: with a link alone the
        // phase stays short of ready.
        QVERIFY(taken.ok() && *taken.value);
        QCOMPARE(in.page->serverAddress().full(), QStringLiteral("http://abc.test:8080"));
        QVERIFY(in.rig.state->phase() != AppPhase::ready);
        // A busy page refuses.
        in.page->setBusy(true);
        // Both ways in from the phone give false while the page is busy, so a login sent then
        // cannot disturb the work under way.
        QVERIFY(!*awaitTask(LoginInputs::fromPhoneOverWifi(*in.page, linkOnly)).value);
        QVERIFY(!*awaitTask(LoginInputs::fromPhone(*in.page, PhoneLogin{})).value);
        in.page->setBusy(false);
    }

    void screenshots()
    {
        for (const QSize window : {QSize(1280, 720), QSize(1920, 1080)}) {
            InputRig in(window);
            // There is no server in these details, so the form stays open with its boxes filled
            // and the snack showing, which is the state to be pictured.
            in.recognizer->reply = textReply(QStringLiteral("Username: ann\nPassword: pw123"));
            QImage plain(400, 300, QImage::Format_RGB32);
            plain.fill(Qt::white);
            in.offer(QStringLiteral("details.png"), QrPictures::file(plain));
            in.choosePicture();
            QWidget *window_ = in.rig.scope->window();
            const QImage shot = shoot(window_, QStringLiteral("login-from-picture-%1x%2").arg(window.width()).arg(window.height()));
            // At least the window's width and not exactly that, since a picture of a scaled window
            // can have more pixels.
            QVERIFY(shot.width() >= window.width());
            auto *snack = window_->findChild<QLabel *>(QStringLiteral("snack-bar"));
            QVERIFY(snack && snack->isVisible());
            // Looks for the theme's colours in the picture itself, so a snack or a text that
            // counts as visible but was not painted still fails.
            QVERIFY(colourInside(shot, window_, snack, N3::surface2(), 12));
            QVERIFY(colourInside(shot, window_, in.page->form()->username, N3::text(), 90));
        }
    }
};

LURO_TEST(TestLoginInputs)
#include "tst_login_inputs.moc"
