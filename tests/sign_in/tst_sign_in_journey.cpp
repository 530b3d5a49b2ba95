/*
 * Walks through a first start with real key events and photographs each step, then shows the
 * sign-in form's other looks. JourneyRoot stands in for the root view: it reads the app state and
 * swaps the notice, the sign-in page and the shell as that state moves on. The journey test
 * presses keys, waits for the root or the page to reach the next view, and samples a few pixels of
 * each picture against the theme's colours. The gallery test calls the page directly, one look
 * after another on the same rig, so each part has to leave the page stack tidy for the next.
 */
#include "sign_in_rig.h"
#include "support/fake_xtream_server.h"
#include "support/screenshots.h"
#include "support/test_registry.h"

#include "platform/detach.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/root/program_shell_services.h"
#include "ui/screens/shell/shell.h"
#include "ui/screens/sign_in/add_source_offer.h"
#include "ui/screens/sign_in/first_run_notice.h"
#include "ui/screens/sign_in/login_form.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_widgets.h"
#include "state/catalogues.h"
#include "state/sources.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

namespace {

// The root view as far as a first start needs it: the notice until it is accepted, then the
// sign-in page while signed out, the shell once a source is active.
class JourneyRoot final : public QWidget
{
    Q_OBJECT
public:
    // The values also serve as indexes into m_builds.
    enum class Shown { none, notice, signIn, shell };

    // Both services are kept as references, so they have to live as long as this widget shows
    // screens.
    JourneyRoot(SignInServices &signIn, ShellServices &shell, QWidget *parent)
        : QWidget(parent), m_signIn(signIn), m_shell(shell)
    {
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        AppScope::of(this);
        // Builds the first screen at once, so a root is never shown empty.
        refresh();
    }
    Shown shown() const { return m_shown; }
    QWidget *screen() const { return m_screen; }

public Q_SLOTS:
    // Works out the wanted screen from the state alone and replaces the current one only when it
    // differs. Calling it again with nothing changed is harmless.
    void refresh()
    {
        AppState &state = AppScope::read(this);
        // A ready state wins over the notice: with a source active the shell is shown whether or
        // not the notice was accepted.
        const Shown want = state.phase() == AppPhase::ready ? Shown::shell
                           : noticeAccepted(state)         ? Shown::signIn
                                                            : Shown::notice;
        // Without this return each call would rebuild the screen and lose what was typed into the
        // form.
        if (want == m_shown)
            return;
        m_shown = want;
        // Deleted later and not at once, because the change may come from the old screen itself,
        // as when the notice's own button accepts it and that handler is still running.
        if (m_screen)
            m_screen->deleteLater();
        AppState *app = &state;
        switch (want) {
        case Shown::notice:
            // The lambda holds the state and not this widget, so accepting does not depend on the
            // root.
            m_screen = new FirstRunNotice([app] { return acceptNotice(*app); }, this);
            break;
        case Shown::signIn:
            m_screen = new LoginScreen(m_signIn, {}, this);
            break;
        case Shown::shell:
            m_screen = new Shell(m_shell, this);
            break;
        // The choice above never yields none; the case is here to keep the switch complete.
        case Shown::none:
            break;
        }
        layout()->addWidget(m_screen);
        m_screen->show();
        // Counts each build, so a test can tell a screen that stayed from one that was silently
        // replaced.
        ++m_builds[int(want)];
    }

public:
    // One counter for each value of Shown. A fifth value needs a fifth entry, or refresh() writes
    // past the end.
    int m_builds[4] = {};

private:
    SignInServices &m_signIn;
    ShellServices &m_shell;
    // Starts as none, which differs from anything refresh() can want, so the first call always
    // builds a screen.
    Shown m_shown = Shown::none;
    // Turns null by itself when the screen is deleted, so refresh() cannot delete it twice.
    QPointer<QWidget> m_screen;
};

// The offset is in the widget's own coordinates, and the window has to be the one that was
// photographed. A widget at 100,200 with offset 10,6 and a pixel ratio of 2 is read at 220,412.
QColor at(const QImage &shot, QWidget *window, QWidget *widget, QPoint offset)
{
    const QPoint p = widget->mapTo(window, offset) * shot.devicePixelRatio();
    return shot.pixelColor(p);
}

// Moves the focus on with Tab to the text field with the key.
void tabTo(const QString &key)
{
    // The focus is tested before each press, so a field that already has it costs no key. Eight
    // presses at most, so a field that cannot be reached ends in a failure and not in an endless
    // loop.
    for (int i = 0; i < 8 && !focusIsIn(key); ++i)
        press(Qt::Key_Tab);
    // QVERIFY2 returns from this helper only; the calling test runs on, already marked as failed.
    QVERIFY2(focusIsIn(key), qPrintable(QStringLiteral("no focus on ") + key));
}

} // namespace

// A first start driven with keys: the notice, the welcome view, the source choice, the form
// over the fake panel, and the shell with the live catalogue; each step is photographed.
class SignInJourney : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // gallery() uses these rows too, so a size added here is photographed in both tests.
    void firstStart_data()
    {
        QTest::addColumn<FormFactor>("form");
        QTest::addColumn<QSize>("window");
        QTest::newRow("1280x720") << FormFactor::desktop << QSize(1280, 720);
        QTest::newRow("1920x1080") << FormFactor::desktop << QSize(1920, 1080);
    }
    void firstStart()
    {
        QFETCH(FormFactor, form);
        QFETCH(QSize, window);
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        FakeXtreamServer panel;
        SignInRig rig(form, window);
        ProgramShellServices shellServices;
        auto *root = new JourneyRoot(rig.services, shellServices, rig.nav);
        rig.nav->setRoot(root);
        rig.scope->show();
        // The window has to be active, or key presses and focus checks have nothing to work on.
        KitTest::activate(rig.scope.get());
        QWidget *w = rig.scope.get();

        // The notice: OK on its focused button accepts it.
        QCOMPARE(root->shown(), JourneyRoot::Shown::notice);
        auto *notice = static_cast<FirstRunNotice *>(root->screen());
        // The focus arrives through the event loop, so it is waited for and not read straight
        // away.
        QVERIFY(SignInRig::waitFor([notice] { return notice->acceptButton()->hasFocus(); }));
        QImage shot = shoot(w, QStringLiteral("sign-in-1-notice-") + size);
        QVERIFY(Screenshots::near(shot.pixelColor(4, 4), N3::bg()));
        QVERIFY(Screenshots::near(at(shot, w, notice->acceptButton(), QPoint(notice->acceptButton()->width() / 2, 6)),
                                  N3::accent()));
        QVERIFY(Screenshots::near(at(shot, w, notice->findChild<QWidget *>("notice-points"), QPoint(8, 30)), N3::surface(), 12));
        press(Qt::Key_Return);
        // Accepting changes the state, and the root follows it a moment later.
        QVERIFY(SignInRig::waitFor([root] { return root->shown() == JourneyRoot::Shown::signIn; }));
        SignInRig::settle();

        // The welcome view: its start button leads to the source choice.
        auto *page = qobject_cast<LoginScreen *>(root->screen());
        QVERIFY(page);
        QCOMPARE(page->view(), LoginScreen::View::welcome);
        // Nothing may hold the focus while views change, hence the null test before the name is
        // read.
        QVERIFY(SignInRig::waitFor([] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "welcome-start"; }));
        shoot(w, QStringLiteral("sign-in-2-welcome-") + size);
        press(Qt::Key_Return);
        // "Start free" marks the profile set-up done first.
        QVERIFY(SignInRig::waitFor([page] { return page->view() == LoginScreen::View::sourceChoice; }));

        // The source choice: "My TV service" has the first focus.
        QVERIFY(SignInRig::waitFor([] { return QApplication::focusWidget() && QApplication::focusWidget()->objectName() == "choice-tv-service"; }));
        shot = shoot(w, QStringLiteral("sign-in-3-choice-") + size);
        QWidget *tvService = QApplication::focusWidget();
        QVERIFY(Screenshots::near(at(shot, w, tvService, QPoint(tvService->width() / 2, 6)), N3::accent()));
        QVERIFY(page->findChild<QWidget *>("choice-examples")->isVisible());
        press(Qt::Key_Return);
        // Compared without waiting, unlike the step before: the form has to open within the key
        // press itself.
        QCOMPARE(page->view(), LoginScreen::View::form);

        // The form: the address box has the first focus; typing the panel's address picks
        // http for this device by itself.
        QVERIFY(SignInRig::waitFor([page] {
            QWidget *f = QApplication::focusWidget();
            return f && (f == page->form()->address->field() || f->parentWidget() == page->form()->address->field());
        }));
        shoot(w, QStringLiteral("sign-in-4-form-") + size);
        typeHere(QStringLiteral("127.0.0.1:%1").arg(panel.port()));
        QVERIFY(page->serverAddress().plainHttp());
        // The panel's own address includes the scheme, so this fails if the box stayed on https.
        QCOMPARE(page->serverAddress().full(), panel.server());
        tabTo(QStringLiteral("login-username"));
        typeHere(panel.username());
        tabTo(QStringLiteral("login-password"));
        typeHere(panel.password());
        shot = shoot(w, QStringLiteral("sign-in-5-typed-") + size);
        // The picker has to show the scheme the box chose, not only hold it.
        QCOMPARE(page->form()->address->picker()->button()->text(), QStringLiteral("http://"));
        // The focus is still in the password field, so the button has to carry the accent without
        // being focused.
        QVERIFY(Screenshots::near(at(shot, w, page->form()->signIn, QPoint(page->form()->signIn->width() / 2, 6)),
                                  N3::accent()));
        press(Qt::Key_Return); // Enter in the password field signs in

        // The state holds the live catalogue and the shell is shown.
        QVERIFY(SignInRig::waitFor([&] { return root->shown() == JourneyRoot::Shown::shell; }, 20'000));
        // Each round asks for the live catalogue again and lets that task finish before it reads
        // the state, so the loop ends only when the catalogue is loaded.
        QVERIFY(SignInRig::waitFor([&] {
            awaitTask(rig.state->catalogues().ensureLoaded(MediaKind::live));
            return rig.state->catalogues().stateOf(MediaKind::live) == LoadState::loaded;
        }, 20'000));
        // A catalogue can be loaded and still be empty, so its content is checked separately.
        QVERIFY(!rig.state->catalogues().parentCatalogue(MediaKind::live).isEmpty());
        QCOMPARE(rig.state->sources().config()->username(), panel.username());
        auto *shell = qobject_cast<Shell *>(root->screen());
        QVERIFY(shell);
        shell->select(1);
        shot = shoot(w, QStringLiteral("sign-in-6-shell-") + size);
        // Live TV in its cascade, over the dark violet of its backdrop's bottom right.
        const QColor corner = shot.pixelColor(shot.width() - 20, shot.height() - 20);
        // Checked as a range and not as one colour, because the backdrop shades off: more blue
        // than green, and a lightness below 90 out of 255.
        QVERIFY2(corner.blue() > corner.green() && corner.lightness() < 90, qPrintable(corner.name()));
        // The sign-in page was built once. A second build would mean that a state change during
        // the sign-in had thrown the form away.
        QCOMPARE(root->m_builds[int(JourneyRoot::Shown::signIn)], 1);
    }

    // The form's other looks: a failure with its check button, the playlist and portal forms, an
    // extra account, the cleartext question and the add-source offer.
    void gallery_data() { firstStart_data(); }
    // The page is driven through its methods here; the keys are the subject of firstStart().
    void gallery()
    {
        QFETCH(FormFactor, form);
        QFETCH(QSize, window);
        const QString size = QStringLiteral("%1x%2").arg(window.width()).arg(window.height());
        FakeXtreamServer panel;
        // The panel refuses the login, which is what brings up the failure message and the check
        // button.
        panel.setMode(FakeXtreamServer::Mode::RefusedLogin);
        SignInRig rig(form, window);
        LoginScreen *page = rig.openPage();
        page->showSourceChoice();
        page->openForm();
        QWidget *w = rig.scope.get();
        page->serverAddress().setText(panel.server());
        page->form()->username->setText(QStringLiteral("ann"));
        page->form()->password->setText(QStringLiteral("wrong"));
        // signIn() is a task; it is started and left to run, and the wait below looks for its
        // outcome.
        detach(page->signIn(), QStringLiteral("test"));
        // Not being busy is not enough, as that also holds before an attempt. checkConfig() adds
        // that there is a configuration for the check button to use.
        QVERIFY(SignInRig::waitFor([page] { return !page->busy() && page->checkConfig(); }, 15'000));
        QImage shot = shoot(w, QStringLiteral("sign-in-failed-") + size);
        QLabel *message = page->form()->message;
        QVERIFY(message->isVisible());
        // Letters are thin and smoothed at the edges, so no fixed point can be trusted to hit one.
        // The label is scanned until a pixel comes within 30 of the danger colour.
        bool danger = false;
        const QImage part = message->grab().toImage();
        for (int x = 0; x < part.width() && !danger; ++x)
            for (int y = 0; y < part.height() && !danger; ++y)
                danger = Screenshots::near(part.pixelColor(x, y), N3::danger(), 30);
        QVERIFY(danger);
        QVERIFY(page->form()->check->isVisible());

        page->selectProviderKind(ProviderKind::m3u);
        shoot(w, QStringLiteral("sign-in-playlist-") + size);
        QVERIFY(page->form()->guide->isVisible());
        page->selectProviderKind(ProviderKind::stalker);
        shot = shoot(w, QStringLiteral("sign-in-portal-") + size);
        QVERIFY(page->form()->mac->isVisible());
        // The box comes filled with the first half of the address, so a user types only the rest.
        QCOMPARE(page->form()->mac->text(), QStringLiteral("00:1A:79:"));

        page->selectProviderKind(ProviderKind::xtream);
        // A home server, yet another machine: http to it brings up the cleartext question, unlike
        // the panel on 127.0.0.1.
        page->serverAddress().setText(QStringLiteral("http://192.168.1.20:8080"));
        page->form()->password->setText(QStringLiteral("pw"));
        detach(page->signIn(), QStringLiteral("test"));
        SignInRig::settle();
        // Found under the navigator, as the question lies over the pages and is not a child of the
        // form.
        auto *question = rig.nav->findChild<OverlayDialog *>(QStringLiteral("cleartext-question"));
        QVERIFY(question);
        shot = shoot(w, QStringLiteral("sign-in-cleartext-") + size);
        QPushButton *cancel = question->findChild<QPushButton *>(QStringLiteral("cleartext-cancel"));
        // A focused button may be drawn in another colour, so having the focus is accepted in
        // place of the surface colour.
        QVERIFY(Screenshots::near(at(shot, w, cancel, QPoint(4, cancel->height() / 2)), N3::surface(), 30)
                || cancel->hasFocus());
        // Closed without an answer, which lets the waiting sign-in end before the next page is
        // opened.
        question->close(std::nullopt);
        SignInRig::settle();

        LoginScreen::Flags live;
        live.addingLiveAccount = true;
        LoginScreen *adding = rig.openPage(live);
        shot = shoot(w, QStringLiteral("sign-in-add-account-") + size);
        QVERIFY(adding->form()->close->isVisible());
        QVERIFY(adding->form()->name->isVisible());
        rig.nav->pop(); // one pushed page at a time
        SignInRig::settle();

        auto *offerPage = new QWidget;
        auto *layout = new QVBoxLayout(offerPage);
        auto *offer = new AddSourceOffer(rig.services, AddSourceOffer::Options{false, true, false}, offerPage);
        layout->addWidget(offer);
        // The push is a task as well, so it is detached and the picture is taken while the page is
        // still up.
        detach(rig.nav->push(offerPage), QStringLiteral("test"));
        shot = shoot(w, QStringLiteral("sign-in-offer-") + size);
        // Accent within a wide tolerance of 60, or the focus, which may change how the button is
        // drawn.
        QVERIFY(Screenshots::near(at(shot, w, offer->button(), QPoint(offer->button()->width() / 2, 3)), N3::accent(), 60)
                || offer->button()->hasFocus());
    }
};

// The moc output included below covers JourneyRoot as well, which also carries Q_OBJECT.
LURO_TEST(SignInJourney)
#include "tst_sign_in_journey.moc"
