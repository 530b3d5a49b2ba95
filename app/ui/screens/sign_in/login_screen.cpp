/*
 * Runs the page on which a source is connected: it decides which of three views shows and drives
 * the sign-in as a chain of coroutines. Two flags, read through view(), pick the view; the setters
 * change members and then call refresh(), which brings the child widgets in line. signIn() settles
 * the configuration, the household PIN and the cleartext question before it marks the page busy
 * and touches the accounts. The page can be destroyed during a wait, so the flows hold a QPointer
 * to it and test that before using members again. Exceptions from the account calls become
 * m_message, shown by the refresh that ends the busy state.
 */
#include "ui/screens/sign_in/login_screen.h"

#include "i18n.h"
#include "services/sources/provider_source_detection.h"
#include "services/sources/source_errors.h"
#include "services/sources/xtream_credentials.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/friendly_error.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/theme_backdrop.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/sign_in/cleartext_question.h"
#include "ui/screens/sign_in/login_form.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_services.h"
#include "ui/screens/sign_in/sign_in_widgets.h"
#include "ui/screens/sign_in/source_choice_view.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>

namespace {

// The time limits of the connection check offered after a failed sign-in.
const ConnectionChecker::Limits kCheckLimits{std::chrono::milliseconds(12'000), std::chrono::milliseconds(20'000),
                                             std::chrono::milliseconds(12'000)};

} // namespace

// adding() reads m_flags, so m_flags must stay declared before m_welcome: members are initialised
// in the order of the class, not of this list.
LoginScreen::LoginScreen(SignInServices &services, Flags flags, QWidget *parent)
    : QWidget(parent), m_services(services), m_flags(flags), m_welcome(!adding()),
      m_chooseSource(flags.startAtSourceChoice), m_address(new ServerAddress(QString(), this)),
      m_views(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("login-screen"));
    setFocusPolicy(Qt::StrongFocus);
    TvFocusPolicy::markScope(this);
    m_views->setContentsMargins(0, 0, 0, 0);

    m_choice = new SourceChoiceView(*this);
    m_views->addWidget(new TvGroup(m_choice, this));

    m_form = new LoginForm(*this, m_services);
    QScrollArea *scroll = SignInLook::scrollArea(m_form, this);
    m_formPage = new TvGroup(scroll, this);
    m_views->addWidget(m_formPage);

    // Connected after the form is made, because recogniseSource() writes to m_form->link.
    connect(m_address, &ServerAddress::textChanged, this, [this] {
        dropMessage();
        recogniseSource();
    });
    AppScope::of(this);
    refresh();
}

LoginScreen::~LoginScreen() = default;

AppState &LoginScreen::state() const
{
    return AppScope::read(this);
}

// The source choice wins when both flags are set, as on a signed-out page made with
// startAtSourceChoice: m_welcome is true there too, and the welcome view appears once
// m_chooseSource is cleared.
LoginScreen::View LoginScreen::view() const
{
    if (m_chooseSource)
        return View::sourceChoice;
    return m_welcome ? View::welcome : View::form;
}

// Makes the welcome view on first need, so a page that starts by adding a source does not build
// it. The factory may return null; refresh() then shows the form page instead.
void LoginScreen::ensureWelcome()
{
    if (m_welcomeView)
        return;
    // The callback is handed to the welcome view, so it holds a QPointer rather than a bare this.
    QPointer<LoginScreen> self(this);
    m_welcomeView = m_services.makeWelcomeView(*this, [self] {
        if (self)
            self->showSourceChoice();
    });
    if (m_welcomeView)
        m_views->addWidget(new TvGroup(m_welcomeView, this));
}

// Puts the current members on screen. It may be called at any time and as often as needed: the
// stack and the focus are touched only when the page or view differs from the last one.
void LoginScreen::refresh()
{
    AppState &app = state();
    const View shown = view();
    // Must come before the page is chosen, since that choice depends on whether m_welcomeView
    // exists.
    if (shown == View::welcome)
        ensureWelcome();
    // The form page is the fallback. The stack holds the TvGroup wrappers, so the parent of a view
    // is what gets compared and made current, not the view itself.
    QWidget *page = m_formPage;
    if (shown == View::sourceChoice)
        page = m_choice->parentWidget();
    else if (shown == View::welcome && m_welcomeView)
        page = m_welcomeView->parentWidget();
    m_choice->sync(app.accounts().examplesAllowed());
    m_form->sync(m_services.bootError(app), app.accounts().backupsSupported());
    if (m_views->currentWidget() != page)
        m_views->setCurrentWidget(page);
    // Focus moves only on a change of view; a refresh for a message or the busy state leaves the
    // user's focus where it is. While the page is hidden the change is just recorded, and
    // showEvent() sets the focus later.
    if (m_shownView != shown) {
        m_shownView = shown;
        if (isVisible())
            focusFirst();
    }
    update();
    Q_EMIT refreshed();
}

void LoginScreen::focusFirst()
{
    QPointer<LoginScreen> self(this);
    // Waits for the event loop, so the view switch has been carried out first. The view is asked
    // for when the timer fires, so after two quick switches the focus goes to the later view.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->isVisible())
            return;
        QWidget *target = nullptr;
        switch (self->view()) {
        case View::welcome:
            target = self->m_welcomeView;
            break;
        case View::sourceChoice:
            target = self->m_choice;
            break;
        case View::form:
            target = self->m_form->firstFocus();
            break;
        }
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    });
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
    focusFirst();
}

void LoginScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refresh(); // wide sign-in follows the width
}

void LoginScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (view() == View::sourceChoice)
        p.fillRect(rect(), N3::bg());
    else
        ThemeBackdropPainter::current().paint(p, size());
}

void LoginScreen::keyPressEvent(QKeyEvent *event)
{
    if (!TvKeys::isBack(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted before any decision, so a Back that does nothing here, because the page is busy or
    // a menu is open, does not travel on to the parent widgets.
    event->accept();
    switch (view()) {
    case View::sourceChoice:
        // A page pushed to add something closes on Back even during a flow; the signed-out page
        // stays put until the flow ends.
        if (adding())
            closePage();
        else if (!m_busy) {
            m_chooseSource = false;
            m_welcome = true;
            refresh();
        }
        return;
    case View::form:
        // With the address menu open, Back must not also leave the form.
        if (m_address->menuOpen())
            return;
        if (adding())
            closePage();
        else if (!m_busy)
            backFromProvider();
        return;
    case View::welcome:
        // The welcome view's own rule, also when the focus is outside it.
        if (m_welcomeView)
            QCoreApplication::sendEvent(m_welcomeView, event);
        return;
    }
}

// Does nothing unless this page is on top of its navigator, so a flow that ends late cannot pop
// another page, and the signed-out page is never popped.
void LoginScreen::closePage()
{
    if (Navigator *nav = Navigator::of(this); nav && adding() && nav->top() == this)
        nav->pop();
}

void LoginScreen::showSourceChoice()
{
    m_welcome = false;
    m_chooseSource = true;
    refresh();
}

void LoginScreen::openForm()
{
    m_cameFromChoice = true;
    m_chooseSource = false;
    m_welcome = false;
    refresh();
}

// m_cameFromChoice is not cleared once openForm() has set it, so from then on this returns to the
// source choice.
void LoginScreen::backFromProvider()
{
    if (m_cameFromChoice)
        m_chooseSource = true;
    else
        m_welcome = true;
    refresh();
}

void LoginScreen::setBusy(bool on)
{
    m_busy = on;
    refresh();
}

void LoginScreen::setMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    refresh();
}

// The test spares a full refresh on each keystroke in the server box when there is no message to
// clear.
void LoginScreen::dropMessage()
{
    if (m_message)
        setMessage(std::nullopt);
}

void LoginScreen::togglePassword()
{
    m_passwordHidden = !m_passwordHidden;
    refresh();
}

void LoginScreen::setPasswordHidden(bool hidden)
{
    m_passwordHidden = hidden;
    refresh();
}

void LoginScreen::showKinds()
{
    m_showAllKinds = true;
    refresh();
}

// Carries an address already typed over to the field the new kind uses, but only into an empty
// field. The portal kind needs no copy from the playlist kind, as both read m_form->link.
void LoginScreen::selectProviderKind(ProviderKind kind)
{
    const QString full = m_address->full();
    const QString link = m_form->link->text().trimmed();
    if (kind == ProviderKind::m3u && link.isEmpty() && !full.isEmpty())
        m_form->link->setText(full);
    else if (kind == ProviderKind::xtream && full.isEmpty() && !link.isEmpty())
        m_address->setText(m_form->link->text());
    // Set after the texts are copied. Coming from the playlist kind, a textChanged raised by
    // setText() still finds m3u here and recogniseSource() returns; with xtream already set, a
    // playlist link would switch the form straight back.
    m_kind = kind;
    m_showAllKinds = true;
    m_message.reset();
    refresh();
}

// Works one way, from xtream to m3u, and not while busy, so text filled in during a flow does not
// change the kind. The server box keeps its text.
void LoginScreen::recogniseSource()
{
    if (m_kind != ProviderKind::xtream || m_busy)
        return;
    const QString full = m_address->full();
    if (detectProviderKind(full) != ProviderKind::m3u)
        return;
    m_form->link->setText(full);
    m_kind = ProviderKind::m3u;
    refresh();
    // The link field may become visible only with the refresh above, so the focus waits for the
    // event loop and checks that the field is still there and visible.
    if (view() == View::form)
        QTimer::singleShot(0, m_form->link, [link = QPointer<TvTextField>(m_form->link)] {
            if (link && link->isVisible())
                link->setFocus(Qt::OtherFocusReason);
        });
}

// Also masks the password again and forgets the failed source, so checkConnection() has nothing to
// check. The chosen kind stays.
void LoginScreen::clearDetails()
{
    if (m_busy)
        return;
    m_address->clear();
    m_form->clearInputs();
    m_passwordHidden = true;
    m_message.reset();
    m_checkConfig.reset();
    refresh();
}

QCoro::Task<std::optional<ProviderConfig>> LoginScreen::formConfig()
{
    switch (m_kind) {
    case ProviderKind::xtream: {
        const std::optional<XtreamCredentials> login =
            XtreamCredentials::parse(m_address->full(), m_form->username->text(), m_form->password->text());
        if (!login) {
            setMessage(QStringLiteral("Enter your server address, username and password — or paste your full playlist "
                                      "link into the server box."));
            co_return std::nullopt;
        }
        co_return ProviderConfig::xtream(login->server, login->username, login->password);
    }
    case ProviderKind::m3u: {
        const QString link = m_form->link->text().trimmed();
        if (link.isEmpty()) {
            setMessage(QStringLiteral("Type the link to your playlist, or choose a playlist or login file."));
            co_return std::nullopt;
        }
        // Read before the wait, so the guide belongs to the same moment as the link and the form
        // is not needed afterwards.
        const QString guide = m_form->guide->text();
        QPointer<LoginScreen> self(this);
        auto fetch = state().accounts().loginFromJsonAddress(link);
        std::optional<ProviderConfig> fromFile = co_await std::move(fetch);
        if (!self)
            co_return std::nullopt;
        // A login found behind the link replaces the playlist, and the typed guide address is then
        // not used.
        if (fromFile)
            co_return fromFile;
        co_return ProviderConfig::m3u(link, guide);
    }
    case ProviderKind::stalker: {
        const QString portal = m_form->link->text().trimmed();
        if (portal.isEmpty()) {
            setMessage(QStringLiteral("Type the portal address."));
            co_return std::nullopt;
        }
        co_return ProviderConfig::stalker(m_form->mac->text(), portal);
    }
    default:
        co_return std::nullopt;
    }
}

// Without a lock it returns at once. Otherwise the stored PIN must be readable, the user must type
// it and the cleared lock must be stored; failing one of these gives false, as does the page going
// away meanwhile.
QCoro::Task<bool> LoginScreen::unlockHousehold()
{
    AppState &app = state();
    if (!app.householdLocked())
        co_return true;
    QPointer<LoginScreen> self(this);
    SignInServices &services = m_services;
    auto read = app.accounts().householdPin();
    const std::optional<QString> pin = co_await std::move(read);
    if (!self)
        co_return false;
    if (!pin) {
        services.showSnack(this, Luro::tr(QStringLiteral("The household PIN is unavailable. Your saved accounts remain protected.")));
        co_return false;
    }
    auto ask = services.askPin(this, *pin);
    const bool right = co_await std::move(ask);
    if (!right || !self)
        co_return false;
    auto unlock = app.accounts().clearHouseholdLock();
    const bool stored = co_await std::move(unlock);
    co_return stored && self;
}

QCoro::Task<void> LoginScreen::signIn(std::optional<ProviderConfig> preset)
{
    if (m_busy)
        co_return;
    QPointer<LoginScreen> self(this);
    AppState &app = state();
    // The app state is watched apart from the page, because the sign-in itself can remove the page
    // while the steps after it still need the state.
    const QPointer<AppState> appAlive(&app);
    SignInServices &services = m_services;
    m_checkConfig.reset();
    refresh();

    std::optional<ProviderConfig> config = std::move(preset);
    if (!config) {
        try {
            auto read = formConfig();
            config = co_await std::move(read);
        } catch (const FormatError &error) {
            if (self)
                setMessage(error.message());
            co_return;
        }
        // No message is needed here: formConfig() has set one where input was missing.
        if (!self || !config)
            co_return;
    }

    auto unlock = unlockHousehold();
    const bool unlocked = co_await std::move(unlock);
    if (!unlocked || !self)
        co_return;
    auto confirm = confirmCleartextProvider(this, *config);
    const bool confirmed = co_await std::move(confirm);
    if (!confirmed || !self)
        co_return;

    // Reset without a refresh, as setBusy() makes one. A refused PIN or cleartext question returns
    // before this and leaves the earlier message standing.
    m_message.reset();
    setBusy(true);
    // Copied into the coroutine before the waits, since the members and the form may be gone
    // afterwards.
    const Flags flags = m_flags;
    const bool isAdding = adding();
    const QString nameText = m_form->name->text();
    // A blank name counts as none: two spaces give nullopt, while " Home " is passed on with its
    // spaces.
    const std::optional<QString> name = nameText.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(nameText);
    try {
        if (flags.addingLiveAccount) {
            auto add = app.accounts().addLiveExtraSource(*config, nameText);
            co_await std::move(add);
            if (self)
                closePage();
        } else {
            // Both values are read before loginSource(), so they describe the state the sign-in
            // started from. Signed out, firstSetup is what firstSetupDue() says; adding a source
            // gives false; adding one while the examples show asks firstSetupDue() again, but the
            // first-run home step below is skipped.
            const bool fromExamples = app.accounts().showingExamples() && flags.addingSource;
            const bool firstSetup = (isAdding && !fromExamples) ? false : app.accounts().firstSetupDue();
            // The root view replaces this page once the state is ready: what follows the
            // sign-in runs on the navigator taken now.
            QPointer<Navigator> nav = Navigator::of(this);
            if (firstSetup)
                app.accounts().setFirstSetupBusy(true);
            try {
                auto login = app.accounts().loginSource(*config, name);
                co_await std::move(login);
                if (nav && appAlive) {
                    dropKeyboardFocus();
                    if (firstSetup && !fromExamples) {
                        auto home = services.applyFirstRunHome(app);
                        co_await std::move(home);
                    }
                    // Each step can take the navigator down, so it is tested again before the next
                    // one.
                    if (nav) {
                        auto vod = services.vodLogin(nav, SignInServices::VodStep::afterSignIn);
                        co_await std::move(vod);
                    }
                    if (firstSetup && nav) {
                        auto steps = services.firstSetupSteps(nav);
                        co_await std::move(steps);
                    }
                }
            } catch (...) {
                if (appAlive)
                    app.accounts().setFirstSetupBusy(false);
                throw;
            }
            if (appAlive)
                app.accounts().setFirstSetupBusy(false);
            if (isAdding && self)
                closePage();
        }
    } catch (...) {
        if (self) {
            // Kept only for failures from here on, so missing input or a bad MAC does not offer a
            // connection check.
            m_checkConfig = config;
            // std::current_exception() is valid only inside the handler. The message is assigned
            // directly, as setBusy(false) below refreshes the page.
            m_message = friendlyError(std::current_exception());
        }
    }
    if (self)
        setBusy(false);
}

QCoro::Task<void> LoginScreen::seeExamples()
{
    AppState &app = state();
    if (m_busy || !app.accounts().examplesAllowed())
        co_return;
    QPointer<LoginScreen> self(this);
    setBusy(true);
    try {
        auto start = app.sources().startDemo();
        co_await std::move(start);
        if (self && adding())
            closePage();
    } catch (...) {
        if (self)
            m_message = friendlyError(std::current_exception());
    }
    if (self)
        setBusy(false);
}

// When adding, there is already a source to return to, so the page just closes. Signed out, the
// setting is stored before the free start; if storing fails, startFree() is not run and the page
// stays with the message.
QCoro::Task<void> LoginScreen::skipSource()
{
    if (adding()) {
        closePage();
        co_return;
    }
    if (m_busy)
        co_return;
    AppState &app = state();
    QPointer<LoginScreen> self(this);
    setBusy(true);
    try {
        auto off = app.accounts().setVod(QStringLiteral("off"));
        co_await std::move(off);
        auto start = app.sources().startFree();
        co_await std::move(start);
    } catch (...) {
        if (self)
            m_message = friendlyError(std::current_exception());
    }
    if (self)
        setBusy(false);
}

QCoro::Task<void> LoginScreen::openMediaServer()
{
    QPointer<LoginScreen> self(this);
    auto step = m_services.vodLogin(this, SignInServices::VodStep::libraryOnly);
    const bool done = co_await std::move(step);
    // A step the user did not complete leaves the page open.
    if (done && self && adding())
        closePage();
}

// Works only after a failed signIn(), until the next attempt or clearDetails() drops the stored
// source. Nothing of the page is used after the wait, so no QPointer is needed.
QCoro::Task<void> LoginScreen::checkConnection()
{
    if (!m_checkConfig || m_busy)
        co_return;
    auto open = m_services.openConnectionHealth(this, kCheckLimits, *m_checkConfig);
    co_await std::move(open);
}
