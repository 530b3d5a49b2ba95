#include "sign_in_rig.h"
#include "support/fake_setup_relay.h"
#include "support/loopback_port.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "services/signin/qr_picture.h"
#include "ui/screens/sign_in/phone_setup_panel.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QSslConfiguration>
#include <QTest>
#include <QUrl>

namespace {

QCoro::Task<std::optional<QString>> homeAddress()
{
    co_return QStringLiteral("192.168.1.20");
}

// The page's Xtream form, reached with keys from the welcome view.
void openXtreamForm()
{
    QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("welcome-start")); }));
    press(Qt::Key_Return);
    QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("choice-tv-service")); }));
    press(Qt::Key_Return);
    QVERIFY(SignInRig::waitFor([] { return focusIsIn(QStringLiteral("server-address")); }));
}

// Whether the button shows its whole label at its width: it wraps a label that is too long for
// one line and is as tall as the wrapped label needs.
bool wholeLabel(const PageButton *button)
{
    return button->hasHeightForWidth() && button->height() >= button->heightForWidth(button->width());
}

} // namespace

// The phone set-up card in wide sign-in, on a TV (the relay, featured, first) and on a desktop
// (home Wi-Fi, after the form), and its relay error; the codes in the pictures decode.
class PhoneSetupShots : public QObject
{
    Q_OBJECT
private:
    std::optional<TrustSetupRelay> m_trust;

private Q_SLOTS:
    void initTestCase() { m_trust.emplace(); }
    void cleanupTestCase() { m_trust.reset(); }

    void wideSignInWithThePanel_data()
    {
        QTest::addColumn<FormFactor>("form");
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("reachable");
        for (const QSize size : {QSize(1280, 720), QSize(1920, 1080)}) {
            const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            QTest::newRow(qPrintable(QStringLiteral("tv-") + at)) << FormFactor::tv << size << true;
            QTest::newRow(qPrintable(QStringLiteral("desktop-") + at)) << FormFactor::desktop << size << true;
            QTest::newRow(qPrintable(QStringLiteral("relay-error-") + at)) << FormFactor::tv << size << false;
        }
    }
    void wideSignInWithThePanel()
    {
        QFETCH(FormFactor, form);
        QFETCH(QSize, window);
        QFETCH(bool, reachable);
        FakeSetupRelay relay;
        SignInRig rig(form, window);
        PhoneSetupPanelPlatform platform;
        platform.timers = &rig.timers;
        platform.relayBase = reachable ? relay.base() : QStringLiteral("https://127.0.0.1:%1").arg(closedLoopbackPort());
        platform.local.bindAddress = QHostAddress(QHostAddress::LocalHost);
        platform.local.timers = &rig.timers;
        platform.local.homeAddress = [] { return homeAddress(); };
        rig.services.setPhoneSetupPlatform(platform);
        LoginScreen *page = rig.openPage();
        openXtreamForm();
        auto *panel = page->findChild<PhoneSetupPanel *>();
        QVERIFY(panel);
        QVERIFY(SignInRig::waitFor([panel] { return !panel->starting(); }));
        const bool tv = form == FormFactor::tv;
        QCOMPARE(panel->width(), qRound(Ui::u(tv ? 390 : 300)));
        if (reachable)
            QCOMPARE(bool(panel->localUrl()), !tv); // home Wi-Fi is offered off a TV only

        QWidget *win = rig.scope.get();
        const QString name = QStringLiteral("phone-setup-%1").arg(QString::fromLatin1(QTest::currentDataTag()));
        const QImage shot = shoot(win, name);
        QCOMPARE(shot.size(), window * win->devicePixelRatioF());
        // The card's ground, and the code dark on white that reads back as its address.
        QVERIFY(colourInside(shot, win, panel, N3::surface(), 8));
        if (!reachable) {
            QVERIFY(panel->bodyTexts().first().startsWith(QStringLiteral("Couldn't reach 127.0.0.1.")));
            QVERIFY(!panel->findChild<QWidget *>(QStringLiteral("phone-setup-qr")));
            return;
        }
        if (!tv) {
            // The long text button keeps its whole label, on two lines inside the card.
            auto *internet = panel->findChild<PageButton *>(QStringLiteral("phone-setup-use-internet"));
            QVERIFY(internet && internet->isVisible());
            QVERIFY(internet->heightForWidth(internet->width()) > internet->sizeHint().height());
            QVERIFY(wholeLabel(internet));
            QVERIFY(panel->contentsRect().contains(QRect(internet->mapTo(panel, QPoint(0, 0)), internet->size())));
            // So does the form's picture button beside the card.
            auto *picture = page->findChild<PageButton *>(QStringLiteral("code-picture"));
            QVERIFY(picture && picture->isVisible());
            QVERIFY(wholeLabel(picture));
        }
        auto *qr = panel->findChild<QWidget *>(QStringLiteral("phone-setup-qr"));
        QVERIFY(qr && qr->isVisible());
        const QRect box(qr->mapTo(win, QPoint(0, 0)), qr->size());
        const QImage code = shot.copy(QRect(box.topLeft() * win->devicePixelRatioF(), box.size() * win->devicePixelRatioF()));
        QVERIFY(Screenshots::near(code.pixelColor(2, 2), Qt::white, 10));
        QVERIFY(colourInside(shot, win, qr, Qt::black, 10));
        const QString expected = tv ? panel->session()->url : *panel->localUrl();
        QCOMPARE(QrPicture::read(code).value_or(QString()), expected);
    }
};

LURO_TEST(PhoneSetupShots)
#include "tst_phone_setup_shots.moc"
