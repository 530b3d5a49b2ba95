/*
 * Drives the copying of sign-ins to another device through its screens, with a scripted camera at
 * one end and a fake relay at the other. Flow::start opens an empty page, starts
 * copySignInToAnotherDevice as a detached coroutine and returns while that waits on its screens. A
 * test then hands in codes or a photo, presses keys, and reads the dialogs, the message and the
 * requests the relay recorded. The coroutine sets ended when it is through, and a test waits for
 * that before its Flow goes. The last test checks the message texts straight from
 * CopySignInFlow::outcomeMessage, without screens.
 */
#include "sign_in_rig.h"
#include "support/fake_setup_relay.h"
#include "support/qr_pictures.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/camera_service.h"
#include "platform/detach.h"
#include "services/signin/phone_setup.h"
#include "ui/kit/theme/n3.h"
#include "ui/screens/sign_in/copy_sign_in_flow.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>

namespace {

// The literal has 23 characters and left(22) drops the final "c", which leaves a code of 22, the
// same length as the "OtherCode" one used further down.
const QString kFlowCode = QStringLiteral("FlowCode-0123456789_abc").left(22);
// The link carries this key and onlyTheThirdTicked opens the sent box with it, so both have to use
// the same 32 bytes.
const QByteArray kFlowKey(32, '\x33');

// Builds the text a QR code would hold: the relay's pairing address, then the code and the key
// after the "#", joined by a dot. The 32 key bytes become 43 characters of URL-safe base64 once
// the padding is left off. The address is the default relay's, while the sends go to the base set
// in CopyFlowParts.
QString flowLink(const QString &code = kFlowCode)
{
    return PhoneSetup::defaultRelayBase() + QStringLiteral("/pair#") + code + QLatin1Char('.')
        + QString::fromLatin1(kFlowKey.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A camera whose frames a test hands in.
class ScriptedCamera final : public CodeCamera
{
public:
    bool start() override { return true; }
};

// Hands out scripted cameras and photos. The caller owns the scanner it gets, so the fake keeps a
// QPointer, which turns null once that camera is destroyed; a test emits codesSeen through it
// while the scanner page is up.
class FakeCamera final : public CameraService
{
public:
    QPointer<ScriptedCamera> scanner;
    std::optional<QByteArray> photo;
    bool photoFails = false;
    int scanners = 0;

    std::unique_ptr<CodeCamera> qrScanner() override
    {
        ++scanners;
        auto camera = std::make_unique<ScriptedCamera>();
        scanner = camera.get();
        return camera;
    }
    // Has three ways to fail: photoFails throws, no photo set gives nullopt, and a photo above
    // maxBytes gives an empty array. The empty array is what the "too large" row relies on, so it
    // must stay distinct from nullopt.
    QCoro::Task<std::optional<QByteArray>> takePhoto(qint64 maxBytes) override
    {
        if (photoFails)
            throw LuroError(QStringLiteral("no camera"));
        std::optional<QByteArray> out = photo;
        if (out && out->size() > maxBytes)
            out = QByteArray();
        co_return out;
    }
};

// flowLogin(3) is user3 with pw3 at tv3.example.com. The number makes the sign-ins distinct, so a
// test can tell from the username which one was sent.
CopyLogin flowLogin(int n, const QString &name = {})
{
    return CopyLogin{XtreamCredentials{QStringLiteral("http://tv%1.example.com:8080").arg(n), QStringLiteral("user%1").arg(n),
                                       QStringLiteral("pw%1").arg(n)},
                     name};
}

// One copying run on a TV form factor, where the keys move the focus. Members are destroyed in
// reverse order, so the camera and relay go before the rig and its screens; the flow has to be
// ended while all of them still exist.
struct Flow
{
    explicit Flow(QSize window = QSize(1280, 720)) : rig(FormFactor::tv, window) {}

    SignInRig rig;
    FakeCamera camera;
    FakeSetupRelay relay;
    TrustSetupRelay trust;
    bool ended = false;

    // The empty page comes first because the flow takes the navigator's top page as its context.
    void start(QList<CopyLogin> logins)
    {
        rig.showEmptyStack();
        CopyFlowParts parts;
        parts.camera = &camera;
        parts.relayBase = relay.base();
        // The lambda captures nothing and gets all it needs as parameters. Parameters live in the
        // coroutine's own frame, while captures would live in the closure, which is gone when
        // start returns and the coroutine is still waiting.
        auto run = [](Flow *flow, QList<CopyLogin> logins, CopyFlowParts parts) -> QCoro::Task<void> {
            auto copying = copySignInToAnotherDevice(flow->rig.nav->top(), std::move(logins), parts);
            co_await std::move(copying);
            flow->ended = true;
        };
        detach(run(this, std::move(logins), parts), QStringLiteral("test flow"));
        SignInRig::settle();
    }
    // Back on whatever is showing until the flow has ended, so no step is left waiting when the
    // test's screens go.
    bool backUntilEnded()
    {
        // Four presses with up to 500 ms after each bound the wait to about two seconds, and a
        // flow that has already ended gets no key at all.
        for (int i = 0; i < 4 && !ended; ++i) {
            press(Qt::Key_Escape);
            SignInRig::waitFor([&] { return ended; }, 500);
        }
        return ended;
    }
    // Null when another page is on top, which is how the tests see that the scanner has closed.
    CopyCodeScanner *scanner() const { return qobject_cast<CopyCodeScanner *>(rig.nav->top()); }
    QWidget *overlay(const char *name) const { return rig.nav->findChild<QWidget *>(QString::fromLatin1(name)); }
    // Empty when there is no message dialog, no text label in it, or the dialog is hidden, so
    // waiting for a non-empty text also waits until it is on screen.
    QString message() const
    {
        QWidget *dialog = overlay("copy-message");
        const auto *text = dialog ? dialog->findChild<QLabel *>(QStringLiteral("dialog-text")) : nullptr;
        return text && dialog->isVisible() ? text->text() : QString();
    }
};

} // namespace

// Copying sign-ins to another device through the screens: the scanner (a camera that "decodes"
// given texts), the photo path, the choice dialog and the messages, against the fake relay.
class CopySignInFlowTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void nothingToCopy()
    {
        Flow flow;
        flow.start({});
        QVERIFY(SignInRig::waitFor([&] { return !flow.message().isEmpty(); }));
        QVERIFY(flow.message().startsWith(QStringLiteral("This device's sign-in can't be copied this way.")));
        // With no sign-ins the flow goes straight to its message and never asks for a scanner.
        QCOMPARE(flow.camera.scanners, 0);
        QVERIFY(focusIsIn(QStringLiteral("copy-message-ok")));
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([&] { return flow.ended; }));
    }

    // A foreign code shows the note and the scanner stays; two copy codes in one frame close
    // it once; one sign-in to a relay code is sent once and said so.
    void foreignThenCopyCodeThenOneRelaySend()
    {
        Flow flow;
        flow.relay.answerSends(kFlowCode, [] {
            ScriptedHttpServer::Reply accepted;
            accepted.status = 202;
            return accepted;
        }());
        flow.start({flowLogin(1)});
        QVERIFY(SignInRig::waitFor([&] { return flow.scanner() != nullptr; }));
        CopyCodeScanner *scanner = flow.scanner();
        // The checks follow without a wait, so the page has to deal with the frame inside the
        // signal itself.
        Q_EMIT flow.camera.scanner->codesSeen({QStringLiteral("https://example.com/not-ours")});
        QVERIFY(scanner->wrongCodeSeen());
        QVERIFY(scanner->findChild<QLabel *>(QStringLiteral("copy-scanner-wrong-code"))->isVisible());
        QCOMPARE(flow.scanner(), scanner);
        // Both links are well formed and the first one wins: the request path checked below holds
        // kFlowCode, not the other code.
        Q_EMIT flow.camera.scanner->codesSeen({flowLink(), flowLink(QStringLiteral("OtherCode-0123456789_a"))});
        QVERIFY(SignInRig::waitFor([&] { return flow.overlay("copy-choice-dialog") != nullptr; }));
        QVERIFY(!flow.scanner());
        const auto *text = flow.overlay("copy-choice-dialog")->findChild<QLabel *>(QStringLiteral("copy-choice-text"));
        QVERIFY(text->text().startsWith(QStringLiteral("This sends the sign-in for user1 to the device showing that code.")));
        QVERIFY(focusIsIn(QStringLiteral("copy-choice-copy")));
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([&] { return !flow.message().isEmpty(); }));
        QCOMPARE(flow.message(), QStringLiteral("Sent. Look at the other device: Luro is signing in."));
        QCOMPARE(flow.relay.requests().size(), 1);
        QCOMPARE(flow.relay.requests().first().path, QByteArray("/pair/s/") + kFlowCode.toLatin1());
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([&] { return flow.ended; }));
    }

    // Of three sign-ins only the third ticked is sent and named in the message.
    void onlyTheThirdTicked_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("1920x1080") << QSize(1920, 1080);
    }
    void onlyTheThirdTicked()
    {
        QFETCH(QSize, window);
        Flow flow(window);
        ScriptedHttpServer::Reply accepted;
        accepted.status = 202;
        flow.relay.answerSends(kFlowCode, accepted);
        flow.start({flowLogin(1, QStringLiteral("Living room")), flowLogin(2, QStringLiteral("user2")), flowLogin(3)});
        QVERIFY(SignInRig::waitFor([&] { return flow.scanner() != nullptr; }));
        Q_EMIT flow.camera.scanner->codesSeen({flowLink()});
        QVERIFY(SignInRig::waitFor([&] { return flow.overlay("copy-choice-dialog") != nullptr; }));
        auto *dialog = flow.overlay("copy-choice-dialog");
        auto *first = dialog->findChild<PageButton *>(QStringLiteral("copy-choice-0"));
        QCOMPARE(first->text(), QStringLiteral("Living room (user1)"));
        QCOMPARE(dialog->findChild<PageButton *>(QStringLiteral("copy-choice-1"))->text(), QStringLiteral("user2"));
        QVERIFY(focusIsIn(QStringLiteral("copy-choice-0")));
        auto *copy = dialog->findChild<PageButton *>(QStringLiteral("copy-choice-copy"));
        // Only the first sign-in starts ticked, which is why unticking that one is enough to
        // disable the copy button. Two steps down, Return ticks the third and enables it again.
        press(Qt::Key_Return); // the first unticked: nothing to copy
        QVERIFY(!copy->isEnabled());
        press(Qt::Key_Down);
        press(Qt::Key_Down);
        QVERIFY(focusIsIn(QStringLiteral("copy-choice-2")));
        press(Qt::Key_Return);
        QVERIFY(copy->isEnabled());
        const QImage shot = shoot(flow.rig.scope.get(), QStringLiteral("copy-choice-dialog-%1x%2").arg(window.width()).arg(window.height()));
        QVERIFY(colourInside(shot, flow.rig.scope.get(), copy, N3::accent(), 40));
        press(Qt::Key_Down);
        // Down may land on either button of the bottom row, so the focus is then set on the copy
        // button directly before Return.
        QVERIFY(focusIsIn(QStringLiteral("copy-choice-cancel")) || focusIsIn(QStringLiteral("copy-choice-copy")));
        copy->setFocus();
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([&] { return !flow.message().isEmpty(); }));
        // Opening the box with the code and key from the link shows that the flow sealed it for
        // the device that displayed them. An empty "more" shows that no second sign-in travelled
        // along.
        const std::optional<SentLogin> sent = PhoneSetup::open(
            kFlowCode, kFlowKey, QJsonDocument::fromJson(flow.relay.requests().first().body).object().value(QLatin1String("box")).toString());
        QVERIFY(sent);
        QCOMPARE(sent->username, QStringLiteral("user3"));
        QVERIFY(sent->more.isEmpty());
        QCOMPARE(flow.message(), QStringLiteral("Sent. Look at the other device: Luro is signing in."));
        QVERIFY(flow.backUntilEnded());
    }

    // Cancel on the scanner ends the flow without a message; no camera here shows its note.
    void closingTheScanner()
    {
        Flow flow;
        flow.start({flowLogin(1)});
        QVERIFY(SignInRig::waitFor([&] { return flow.scanner() != nullptr; }));
        QVERIFY(!flow.scanner()->findChild<QLabel *>(QStringLiteral("copy-scanner-no-camera"))->isVisible());
        flow.scanner()->findChild<QWidget *>(QStringLiteral("copy-scanner-cancel"))->setFocus();
        press(Qt::Key_Return);
        QVERIFY(SignInRig::waitFor([&] { return flow.ended; }));
        QVERIFY(flow.message().isEmpty());

        // This page is built without being shown, and a child of a hidden parent is never visible,
        // so the note is checked with isHidden(). The camera is declared first because it has to
        // outlive the page.
        UnavailableCamera none;
        auto outcome = std::make_shared<std::optional<ScanOutcome>>();
        CopyCodeScanner page(none, outcome);
        QVERIFY(!page.findChild<QLabel *>(QStringLiteral("copy-scanner-no-camera"))->isHidden());
    }

    // The photo path: a photo of the code reaches the choice; a photo over 20 MiB and a camera
    // that cannot be used end in their messages.
    void photoPath_data()
    {
        QTest::addColumn<int>("kind"); // 0 the code, 1 too large, 2 no camera, 3 no code
        QTest::addColumn<QString>("message");
        QTest::newRow("a photo of the code") << 0 << QString();
        QTest::newRow("too large") << 1 << QStringLiteral("That picture is too large. Choose one under 20 MB.");
        QTest::newRow("no camera") << 2 << QStringLiteral("The camera could not be opened.");
        QTest::newRow("no code") << 3
                                 << QStringLiteral("No Luro sign-in code was found in that picture. Fill the picture with "
                                                   "the code and try again.");
    }
    void photoPath()
    {
        QFETCH(int, kind);
        QFETCH(QString, message);
        Flow flow;
        // The code is drawn as a real picture, so the flow has to decode it. 20'971'521 bytes is
        // one more than 20 MiB (20 × 1'048'576), and "hello" is a readable QR code that is no
        // sign-in link.
        if (kind == 0)
            flow.camera.photo = QrPictures::file(QrPictures::code(flowLink(), 600));
        else if (kind == 1)
            flow.camera.photo = QByteArray(20'971'521, 'x');
        else if (kind == 3)
            flow.camera.photo = QrPictures::file(QrPictures::code(QStringLiteral("hello"), 600));
        flow.camera.photoFails = kind == 2;
        flow.start({flowLogin(1)});
        QVERIFY(SignInRig::waitFor([&] { return flow.scanner() != nullptr; }));
        QVERIFY(focusIsIn(QStringLiteral("copy-scanner-photo")));
        press(Qt::Key_Return);
        // Backing out of the choice must send nothing, hence the empty request list.
        if (kind == 0) {
            QVERIFY(SignInRig::waitFor([&] { return flow.overlay("copy-choice-dialog") != nullptr; }));
            QVERIFY(flow.backUntilEnded());
            QVERIFY(flow.relay.requests().isEmpty());
            return;
        }
        QVERIFY(SignInRig::waitFor([&] { return !flow.message().isEmpty(); }));
        QCOMPARE(flow.message(), message);
        QVERIFY(flow.backUntilEnded());
    }

    // The start of the message depends on the result, the way it was sent and the count the other
    // device reports. Sent locally, 1 of 3 or no count at all gives the "older Luro" text and 3 of
    // 3 the plain one; through the relay several sign-ins get a longer text, as no count comes
    // back.
    void outcomeMessages_data()
    {
        QTest::addColumn<CopyResult>("result");
        QTest::addColumn<std::optional<int>>("taken");
        QTest::addColumn<bool>("local");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<QString>("start");
        QTest::newRow("relay, several") << CopyResult::sent << std::optional<int>() << false << 2
                                        << QStringLiteral("Sent. Look at the other device: Luro is signing in. If it has");
        QTest::newRow("local, taken 1 of 3") << CopyResult::sent << std::optional<int>(1) << true << 3
                                             << QStringLiteral("Sent, but the other device has an older Luro");
        QTest::newRow("local, taken absent") << CopyResult::sent << std::optional<int>() << true << 3
                                             << QStringLiteral("Sent, but the other device has an older Luro");
        QTest::newRow("local, all taken") << CopyResult::sent << std::optional<int>(3) << true << 3
                                          << QStringLiteral("Sent. Look at the other device: Luro is signing in.");
        QTest::newRow("expired") << CopyResult::expired << std::optional<int>() << true << 1
                                 << QStringLiteral("That code has run out.");
        QTest::newRow("filled") << CopyResult::alreadyFilled << std::optional<int>() << false << 1
                                << QStringLiteral("The other device already has details");
        QTest::newRow("refused") << CopyResult::refused << std::optional<int>() << false << 1
                                 << QStringLiteral("The other device did not take the details.");
        // An unreachable relay and an unreachable device share one result, so the local flag alone
        // picks between these two texts.
        QTest::newRow("unreachable relay") << CopyResult::unreachable << std::optional<int>() << false << 1
                                           << QStringLiteral("That did not go through.");
        QTest::newRow("unreachable local") << CopyResult::unreachable << std::optional<int>() << true << 1
                                           << QStringLiteral("The other device could not be reached.");
    }
    void outcomeMessages()
    {
        QFETCH(CopyResult, result);
        QFETCH(std::optional<int>, taken);
        QFETCH(bool, local);
        QFETCH(int, chosen);
        QFETCH(QString, start);
        QList<CopyLogin> logins;
        for (int i = 1; i <= chosen; ++i)
            logins << flowLogin(i);
        QVERIFY(CopySignInFlow::outcomeMessage(CopyOutcome{result, taken}, local, logins).startsWith(start));
    }
};

LURO_TEST(CopySignInFlowTest)
#include "tst_copy_sign_in_flow.moc"
