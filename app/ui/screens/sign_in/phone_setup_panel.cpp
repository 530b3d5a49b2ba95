/*
 * Shows a card with a code that lets a phone hand over TV service details, either to a page served
 * on the home network or through an internet relay. start() ends the run before it, tries the
 * local page when that is offered and internet was not chosen, and otherwise opens a relay session
 * and polls it. redraw() rebuilds the body from the state members, so code that changes them calls
 * it afterwards. Waiting coroutines hold a QPointer to the panel and a generation number; raising
 * the counter makes older ones end when they wake. Local details arrive in fromPhoneOverWifi(),
 * relayed ones through look() and delivered().
 */
#include "ui/screens/sign_in/phone_setup_panel.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/platform_services.h"
#include "platform/qr_image.h"
#include "platform/timers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/screens/sign_in/phone_setup_guide.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr double kQrSide = 200;

// The home address of the program's set-up network; none without one.
QCoro::Task<std::optional<QString>> networkHomeAddress()
{
    if (auto *network = PlatformServices::get<SetupNetwork>(PlatformServices::Slot::SetupNetwork)) {
        auto asking = network->homeAddress();
        co_return co_await std::move(asking);
    }
    co_return std::nullopt;
}

// The pointer and the code are parameters, so they are kept in the coroutine's own frame while it
// waits. If the panel has gone by the time the phone sends something, the answer is false.
QCoro::Task<bool> overWifi(QPointer<PhoneSetupPanel> panel, SetupCode code)
{
    if (!panel)
        co_return false;
    auto handing = panel->fromPhoneOverWifi(std::move(code));
    co_return co_await std::move(handing);
}

QFont panelFont(double size, bool bold = false)
{
    QFont font;
    font.setPixelSize(qRound(Ui::u(size)));
    font.setBold(bold);
    return font;
}

} // namespace

PhoneSetupPanel::PhoneSetupPanel(bool featured, bool offerHomeWifi, DetailsHandler onDetails,
                                 SentLoginHandler onSentLogin, PhoneSetupPanelPlatform platform, QWidget *parent)
    : QFrame(parent), m_featured(featured), m_offerHomeWifi(offerHomeWifi), m_onDetails(std::move(onDetails)),
      m_onSentLogin(std::move(onSentLogin)), m_platform(std::move(platform))
{
    setObjectName(QStringLiteral("phone-setup-panel"));
    // Hooks passed in by the caller win; only the missing ones are filled from the platform
    // services.
    if (!m_platform.local.homeAddress)
        m_platform.local.homeAddress = [] { return networkHomeAddress(); };
    // Only an unset base is looked up. A base given as an empty string counts as set and is kept.
    if (!m_platform.relayBase) {
        const auto *network = PlatformServices::get<SetupNetwork>(PlatformServices::Slot::SetupNetwork);
        m_platform.relayBase = network ? network->relayBase() : QString();
    }
    const bool tv = Ui::isTv();
    const bool wideCard = featured && tv;
    // The width is fixed because redraw() works out the height of wrapped text from it.
    setFixedWidth(qRound(Ui::u(wideCard ? 390 : 300)));
    setStyleSheet(QStringLiteral("#phone-setup-panel{background:%1;border:%2px solid %3;border-radius:%4px;}")
                      .arg(N3::surface().name())
                      .arg(featured ? 2 : 1)
                      .arg((featured ? N3::accent() : N3::line()).name())
                      .arg(qRound(Ui::u(16))));
    m_layout = new QVBoxLayout(this);
    // The card grows to what its body holds (the page scrolls), so texts never lie over the code.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Minimum);
    const int pad = qRound(Ui::u(featured && tv ? 16 : 20));
    m_layout->setContentsMargins(pad, pad, pad, pad);
    m_layout->setSpacing(qRound(Ui::u(featured && tv ? 8 : 12)));

    auto *head = new QHBoxLayout;
    head->setSpacing(qRound(Ui::u(10)));
    head->addWidget(new GlyphLabel(Glyph{QStringLiteral("smartphone")}, N3::accent(), Ui::u(26), this));
    QString title;
    if (featured && tv)
        title = Luro::tr(QStringLiteral("Set up with your phone"));
    else if (featured)
        title = Luro::tr(QStringLiteral("Easiest: set up from your phone"));
    else
        title = Luro::tr(QStringLiteral("Set up from your phone"));
    auto *titleLabel = new QLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("phone-setup-title"));
    titleLabel->setWordWrap(true);
    titleLabel->setFont(panelFont(19, true));
    titleLabel->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:0;").arg(N3::text().name()));
    head->addWidget(titleLabel, 1);
    m_layout->addLayout(head);

    auto *guide = new PageButton(tv ? Luro::tr(QStringLiteral("Show steps")) : Luro::tr(QStringLiteral("Show me step by step")),
                                 PageButton::Look::text, this, Glyph{QStringLiteral("help")});
    guide->setObjectName(QStringLiteral("phone-setup-open-guide"));
    connect(guide, &QPushButton::clicked, this, [this] {
        // A caller that supplies this hook decides how the guide opens, and the navigator is then
        // not used.
        if (m_platform.openGuide) {
            m_platform.openGuide(this);
            return;
        }
        if (Navigator *nav = Navigator::of(this))
            detach(nav->push(new PhoneSetupGuideScreen(nav), fadeRoute(QStringLiteral("PhoneSetupGuideScreen"))),
                   QStringLiteral("Phone set-up guide"));
    });
    m_layout->addWidget(guide, 0, Qt::AlignLeft);
    // This stretch must stay the last item in the layout, since redraw() inserts the body just
    // before the last item. It also has to be there before the first redraw() below.
    m_layout->addStretch(1);

    m_internetChosen = false;
    redraw();
    detach(start(), QStringLiteral("Phone set-up"));
}

// Ends the current run: the local timers and a start() still in progress lose their generation,
// and a listening page is told to close.
PhoneSetupPanel::~PhoneSetupPanel()
{
    stopPolling();
    stopLocalTimers();
    ++m_startGeneration;
    if (m_server) {
        LocalSetupServer *server = m_server;
        m_server = nullptr;
        detach(server->close(), QStringLiteral("Phone set-up page"));
        server->deleteLater();
    }
}

Timers &PhoneSetupPanel::timers() const
{
    return m_platform.timers ? *m_platform.timers : Timers::system();
}

// Made on first use and then kept, so a panel that only ever serves the local page creates no
// relay client. The constructor has settled relayBase before this can be called.
PhoneSetup &PhoneSetupPanel::relay()
{
    if (!m_setup)
        m_setup = std::make_unique<PhoneSetup>(m_platform.http, m_platform.relayBase.value_or(QString()));
    return *m_setup;
}

// The name shown when the relay cannot be reached. A base that is empty or has no host part falls
// back to the host of the default relay.
QString PhoneSetupPanel::relayHost() const
{
    const QString host = QUrl(m_platform.relayBase.value_or(QString())).host();
    return host.isEmpty() ? QUrl(PhoneSetup::defaultRelayBase()).host() : host;
}

// Built anew for each local server, so the texts of the phone's page are in the language in force
// when that server was made.
LocalSetupWords PhoneSetupPanel::words() const
{
    const auto t = [](const char *text) { return Luro::tr(QString::fromUtf8(text)); };
    return {
        .title = t("Set up Luro on your TV"),
        .intro = t("Choose how to give the TV your TV service details. They go straight to your TV over your Wi-Fi."),
        .takePhoto = t("Take a photo of my login details"),
        .chooseFile = t("Choose a screenshot or text file"),
        .typeDetails = t("Type my details"),
        .addressLabel = t("Address (web address or numbers)"),
        .usernameLabel = t("Username"),
        .passwordLabel = t("Password"),
        .send = t("Send to my TV"),
        .sending = t("Sending to your TV\u2026"),
        .sent = t("Sent. Look at your TV."),
        .addressTaken = t("The address is on your TV. Now type the username and password."),
        .nothingFound = t("No login details or set-up code were found in that picture. Try a sharper, closer picture "
                          "with all of the details in it."),
        .notSetupCode = t("That code is not a Luro set-up code. It needs to hold your TV service details."),
        .failed = t("That did not reach the TV. Check the phone is on the same Wi-Fi as the TV and try again."),
        .needAll = t("Fill in the address, the username and the password."),
        .reading = t("Reading the text in your picture\u2026"),
        .review = t("Check the details below, correct anything needed, then send them to your TV."),
        .noText = t("Could not read login details. Try a clearer picture or type them below."),
    };
}

// Begins a fresh run and shows the spinner until it has a code or has failed. Calls may overlap,
// for example when the user switches to internet while the local page is still starting; the
// newest call wins and older ones drop their result.
QCoro::Task<void> PhoneSetupPanel::start()
{
    QPointer<PhoneSetupPanel> self(this);
    // Taken before the first wait. If this run gets 5 and a later one raises the counter to 6,
    // this run sees the mismatch when it resumes and leaves the newer state alone.
    const quint64 generation = ++m_startGeneration;
    stopPolling();
    m_relayUnreachable = false;
    m_gotDetails = false;
    m_starting = true;
    redraw();

    stopLocalTimers();
    if (LocalSetupServer *old = m_server) {
        // Cleared before the wait, so that another start() in the meantime does not find the same
        // server and close it again.
        m_server = nullptr;
        auto closing = old->close();
        co_await std::move(closing);
        old->deleteLater();
        if (!self)
            co_return;
    }
    m_localUrl.reset();

    // The local page comes first. When it cannot start, the code goes on to the relay below
    // without asking the user.
    if (m_offerHomeWifi && !m_internetChosen) {
        auto *server = new LocalSetupServer([self](SetupCode code) { return overWifi(self, std::move(code)); }, words(),
                                            kLife, m_platform.local);
        // The server has no parent until it is adopted below, so the end of the panel does not
        // delete it. This pointer lets the stale branch clean it up if it still exists.
        QPointer<LocalSetupServer> made(server);
        auto starting = server->start();
        const std::optional<QString> address = co_await std::move(starting);
        if (!self || generation != m_startGeneration) {
            // The card went, or a later start took over: this run must not stay listening.
            if (made) {
                detach(made->close(), QStringLiteral("Phone set-up page"));
                made->deleteLater();
            }
            co_return;
        }
        if (address) {
            // From here the panel owns the server. The timers start with it, since they renew this
            // page and watch its address.
            m_server = server;
            server->setParent(this);
            startLocalTimers();
            m_localUrl = address;
            m_session.reset();
            m_starting = false;
            redraw();
            co_return;
        }
        // No address means the page could not be offered, so this server is dropped and the relay
        // is tried.
        server->deleteLater();
    }

    auto opening = relay().start();
    std::optional<PairSession> session = co_await std::move(opening);
    if (!self || generation != m_startGeneration)
        co_return;
    m_session = std::move(session);
    // Tells the two error texts apart: true says that the relay could not be reached, while a
    // missing session with false is shown as a code that ran out.
    m_relayUnreachable = !m_session;
    m_starting = false;
    redraw();
    if (m_session)
        startPolling();
}

// Calls tick after each wait of kEvery for as long as the counter keeps the generation it was
// started with; the first call comes after one full wait. The counter and tick are member
// pointers, so polling and address checks share this loop. The timers are held by reference across
// the waits and must outlive them.
QCoro::Task<void> PhoneSetupPanel::every(QPointer<PhoneSetupPanel> self, quint64 generation, Timers &timers,
                                         quint64 PhoneSetupPanel::*counter, void (PhoneSetupPanel::*tick)())
{
    while (self && self.data()->*counter == generation) {
        auto sleeping = timers.sleep(kEvery);
        co_await std::move(sleeping);
        // Checked again after the sleep, as the panel may have been deleted or the loop replaced
        // meanwhile. A loop started with 4 ends silently once the counter reads 5.
        if (!self || self.data()->*counter != generation)
            co_return;
        (self.data()->*tick)();
    }
}

// The single-shot counterpart of every(): fires once after the wait, unless the panel has gone or
// the counter has moved on.
QCoro::Task<void> PhoneSetupPanel::after(QPointer<PhoneSetupPanel> self, quint64 generation, Timers &timers,
                                         std::chrono::milliseconds wait, quint64 PhoneSetupPanel::*counter,
                                         void (PhoneSetupPanel::*fire)())
{
    auto sleeping = timers.sleep(wait);
    co_await std::move(sleeping);
    if (self && self.data()->*counter == generation)
        (self.data()->*fire)();
}

void PhoneSetupPanel::startPolling()
{
    // Raising the counter also ends an earlier polling loop, so two loops never tick side by side.
    const quint64 generation = ++m_pollGeneration;
    detach(every(this, generation, timers(), &PhoneSetupPanel::m_pollGeneration, &PhoneSetupPanel::pollTick),
           QStringLiteral("Relay poll"));
}

void PhoneSetupPanel::startLocalTimers()
{
    // Renewal and address checks have separate counters, so onRenew() can set a new renewal timer
    // without ending the address checks.
    const quint64 renew = ++m_renewGeneration;
    detach(after(this, renew, timers(), kRenewAfter, &PhoneSetupPanel::m_renewGeneration, &PhoneSetupPanel::onRenew),
           QStringLiteral("Set-up page renewal"));
    const quint64 address = ++m_addressGeneration;
    detach(every(this, address, timers(), &PhoneSetupPanel::m_addressGeneration, &PhoneSetupPanel::addressTick),
           QStringLiteral("Home address check"));
}

// The sleeps are not cancelled. They run out, find a different counter value and end without doing
// anything.
void PhoneSetupPanel::stopLocalTimers()
{
    ++m_renewGeneration;
    ++m_addressGeneration;
}

// Does not wait for the answer, so a slow request can still be running at the next tick; look()
// skips that tick by means of m_polling.
void PhoneSetupPanel::pollTick()
{
    detach(look(), QStringLiteral("Relay poll"));
}

void PhoneSetupPanel::addressTick()
{
    detach(refreshIfAddressChanged(), QStringLiteral("Home address check"));
}

// Replaces the page and its code before the server's life ends. Were kMaxRestarts 2, the counts 0
// and 1 would each start a new run and the third call would go on to the final wait. The count is
// shared with relay codes that expire, so both draw on the same allowance.
void PhoneSetupPanel::onRenew()
{
    if (m_restarts++ < kMaxRestarts) {
        detach(start(), QStringLiteral("Phone set-up"));
        return;
    }
    // No more renewals: the page stops answering when its run ends, so the code must not stay.
    const quint64 generation = ++m_renewGeneration;
    // The wait is what remains of the server's life: with a life of 10 minutes and renewal after
    // 9, it would be 1 minute. It uses the renewal counter, so stopLocalTimers() cancels it too.
    detach(after(this, generation, timers(), kLife - kRenewAfter, &PhoneSetupPanel::m_renewGeneration,
                 &PhoneSetupPanel::onRunEnded),
           QStringLiteral("Set-up page end"));
}

// Leaves neither a local address nor a session, so redraw() shows the text for a code that ran
// out, with a button for a new one.
void PhoneSetupPanel::onRunEnded()
{
    stopLocalTimers();
    if (LocalSetupServer *old = m_server) {
        m_server = nullptr;
        detach(old->close(), QStringLiteral("Phone set-up page"));
        old->deleteLater();
    }
    m_localUrl.reset();
    m_session.reset();
    m_relayUnreachable = false;
    redraw();
}

// Restarts when the device's address no longer matches the one in the code on show, because a
// phone scanning that code would go to the old address.
QCoro::Task<void> PhoneSetupPanel::refreshIfAddressChanged()
{
    if (m_checkingAddress || m_internetChosen || !m_localUrl)
        co_return;
    QPointer<PhoneSetupPanel> self(this);
    m_checkingAddress = true;
    try {
        auto asking = m_platform.local.homeAddress();
        const std::optional<QString> address = co_await std::move(asking);
        // The state is tested again because the user may have chosen internet, or the run may have
        // ended, during the wait. Having no address at all also counts as a change, since an empty
        // optional differs from any host.
        if (self && !m_internetChosen && m_localUrl && address != QUrl(*m_localUrl).host()) {
            // m_checkingAddress stays set until the restart is over, so ticks of the new run's
            // timer do not begin a second check during it.
            auto restarting = start();
            co_await std::move(restarting);
        }
    } catch (...) {
        // The flag must be cleared on failure as well, or every later check would return at its
        // first line.
        if (self)
            self->m_checkingAddress = false;
        throw;
    }
    if (self)
        m_checkingAddress = false;
}

// Asks the relay once whether the phone has sent anything. Only one request runs at a time,
// guarded by m_polling.
QCoro::Task<void> PhoneSetupPanel::look()
{
    if (!m_session || m_polling)
        co_return;
    QPointer<PhoneSetupPanel> self(this);
    // A copy, because m_session can be replaced or cleared while the request is out.
    const PairSession polled = *m_session;
    m_polling = true;
    std::pair<PairState, std::optional<SentLogin>> result;
    try {
        auto asking = relay().poll(polled);
        result = co_await std::move(asking);
    } catch (...) {
        // Without this a single exception would block polling for good, since look() returns early
        // while the flag is set.
        if (self)
            self->m_polling = false;
        throw;
    }
    if (!self)
        co_return;
    m_polling = false;
    // The answer belongs to a code that is no longer on show, so it is dropped instead of acting
    // on the new session.
    if (m_session != polled)
        co_return;
    switch (result.first) {
    case PairState::waiting:
        break;
    case PairState::done:
        // Polling ends before the login is handed on, so the same login is not fetched again. This
        // state relies on the relay client supplying a login along with it, as the optional is
        // read without a test.
        stopPolling();
        m_gotDetails = true;
        redraw();
        detach(delivered(this, std::move(*result.second)), QStringLiteral("Phone login"));
        break;
    case PairState::expired:
        stopPolling();
        // The count rises on each expiry. Once the allowance is used up the session is cleared,
        // and the card waits for the user to ask for a new code.
        if (m_restarts++ >= kMaxRestarts) {
            m_session.reset();
            redraw();
        } else {
            detach(start(), QStringLiteral("Phone set-up"));
        }
        break;
    case PairState::failed:
        stopPolling();
        // m_relayUnreachable is still false here, as a session had been opened, so the card shows
        // the text for a code that ran out.
        m_session.reset();
        redraw();
        break;
    }
}

// Hands a relayed login to the owner and waits for the sign-in. On success the card keeps saying
// that it is signing in. On failure a new run provides a fresh code, and the second redraw() adds
// the warning under it.
QCoro::Task<void> PhoneSetupPanel::delivered(QPointer<PhoneSetupPanel> self, SentLogin login)
{
    if (!self || !self->m_onSentLogin)
        co_return;
    auto signingIn = self->m_onSentLogin(std::move(login));
    const bool ok = co_await std::move(signingIn);
    if (ok || !self)
        co_return;
    auto restarting = self->start();
    co_await std::move(restarting);
    if (!self)
        co_return;
    self->m_loginFailed = true;
    self->redraw();
}

// Receives what the phone sent to the local page; the result travels back through overWifi() to
// the server. Anything more is refused while a full login is being tried.
QCoro::Task<bool> PhoneSetupPanel::fromPhoneOverWifi(SetupCode code)
{
    if (m_gotDetails)
        co_return false;
    QPointer<PhoneSetupPanel> self(this);
    // Read before the code is moved into the handler further down. A code without a config is only
    // part of the details, so it is passed on while the card keeps showing the code.
    const bool full = code.config.has_value();
    if (full) {
        m_gotDetails = true;
        redraw();
    }
    if (!m_onDetails)
        co_return false;
    auto handing = m_onDetails(std::move(code));
    const bool ok = co_await std::move(handing);
    // Unlike the relay path this needs no restart: the same page is still being served, so the
    // same code comes back with a warning.
    if (self && full && !ok) {
        m_gotDetails = false;
        m_loginFailed = true;
        redraw();
    }
    co_return ok;
}

// With fromZero the count of automatic renewals starts again, so a user who asks for a new code
// gets the full allowance. Otherwise the count goes on from where it was.
void PhoneSetupPanel::restart(bool fromZero)
{
    if (fromZero)
        m_restarts = 0;
    detach(start(), QStringLiteral("Phone set-up"));
}

void PhoneSetupPanel::chooseInternet(bool internet)
{
    // Set before start(), which reads it to choose between the local page and the relay.
    m_internetChosen = internet;
    detach(start(), QStringLiteral("Phone set-up"));
}

// Lists the texts in the order the widgets were added to the body. Labels without text, such as
// the one holding the code picture, are left out.
QStringList PhoneSetupPanel::bodyTexts() const
{
    QStringList texts;
    if (!m_body)
        return texts;
    for (const QObject *child : m_body->children()) {
        if (const auto *label = qobject_cast<const QLabel *>(child); label && !label->text().isEmpty())
            texts << label->text();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(child))
            texts << button->text();
    }
    return texts;
}

// Replaces the body with one that fits the current state. The order of the tests matters: received
// details come before the spinner, the spinner before a local address, and the relay is considered
// last.
void PhoneSetupPanel::redraw()
{
    // Must be read before the old body is hidden, because hiding it takes the focus away from its
    // buttons.
    const bool hadFocus = m_body && m_body->isAncestorOf(QApplication::focusWidget());
    if (m_body) {
        m_body->hide();
        // Deleted later rather than at once, since this can run inside the click of a button that
        // belongs to the old body.
        m_body->deleteLater();
    }
    if (m_gotDetails) {
        m_body = new QWidget(this);
        auto *column = new QVBoxLayout(m_body);
        column->setContentsMargins(0, 0, 0, 0);
        addText(column, Luro::tr(QStringLiteral("Got your details. Signing in\u2026")));
    } else if (m_starting) {
        m_body = new QWidget(this);
        auto *column = new QVBoxLayout(m_body);
        column->setContentsMargins(0, qRound(Ui::u(24)), 0, qRound(Ui::u(24)));
        column->addWidget(new Spinner(40, m_body), 0, Qt::AlignCenter);
    } else if (m_localUrl) {
        m_body = localBody();
    } else if (!m_session) {
        m_body = relayErrorBody();
    } else {
        m_body = relayBody();
    }
    m_body->setObjectName(QStringLiteral("phone-setup-body"));
    // The room left for text. For the wide card, with one pixel to a unit, that is 390 - 16 - 16 =
    // 358 pixels.
    const int inner = width() - m_layout->contentsMargins().left() - m_layout->contentsMargins().right();
    // Wrapped labels get taller as they get narrower, so their height is asked for at this exact
    // width; a plain size hint could be too small and let texts overlap.
    const int needed = m_body->layout()->hasHeightForWidth() ? m_body->layout()->totalHeightForWidth(inner)
                                                             : m_body->layout()->totalSizeHint().height();
    m_body->setMinimumHeight(qMax(0, needed));
    // The head, the guide button, then the body above the closing stretch.
    m_layout->insertWidget(m_layout->count() - 1, m_body);
    m_body->show();
    // Puts focus on the first button of the new body. The spinner and the signing-in text have no
    // buttons, so the guide button takes it; later redraws then leave it there, as it is not part
    // of the body.
    if (hadFocus) {
        const QList<QAbstractButton *> buttons = m_body->findChildren<QAbstractButton *>();
        if (!buttons.isEmpty())
            buttons.first()->setFocus(Qt::OtherFocusReason);
        else if (auto *guide = findChild<QAbstractButton *>(QStringLiteral("phone-setup-open-guide")))
            guide->setFocus(Qt::OtherFocusReason);
    }
}

// Returns a label without a parent, which the layout adopts. Its size is fixed whether or not a
// picture could be made, so a failed code leaves a white square and the card keeps its shape.
QWidget *PhoneSetupPanel::qrCode(const QString &text)
{
    const int side = qRound(Ui::u(kQrSide));
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("phone-setup-qr"));
    label->setFixedSize(side, side);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("background:white;border:0;border-radius:%1px;").arg(qRound(Ui::u(8))));
    QImage code = QrImage::code(text, side);
    // Fast scaling does not blend neighbouring pixels, so the squares of the code keep hard edges
    // that a camera can read.
    if (!code.isNull())
        label->setPixmap(QPixmap::fromImage(code.scaled(side, side, Qt::KeepAspectRatio, Qt::FastTransformation)));
    return label;
}

// The layout must already be installed on a widget, since that widget becomes the label's parent.
// A warning is drawn in gold, other text in the muted colour.
void PhoneSetupPanel::addText(QVBoxLayout *into, const QString &text, const QString &key, bool warning)
{
    auto *label = new QLabel(text, into->parentWidget());
    if (!key.isEmpty())
        label->setObjectName(key);
    // Wrapping gives the layout a height that depends on its width, which redraw() asks for when
    // it sizes the body.
    label->setWordWrap(true);
    label->setFont(panelFont(15));
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;border:0;")
                             .arg((warning ? N3::gold() : N3::muted()).name()));
    into->addWidget(label);
}

void PhoneSetupPanel::addButton(QVBoxLayout *into, const QString &label, const QString &key, const QString &glyph,
                                std::function<void()> action)
{
    auto *button = new PageButton(label, PageButton::Look::text, into->parentWidget(),
                                  glyph.isEmpty() ? Glyph{} : Glyph{glyph});
    button->setObjectName(key);
    button->setWrapping(true);
    // The panel is the context object, so the action, which usually captures the panel, is
    // disconnected when the panel is destroyed.
    connect(button, &QPushButton::clicked, this, std::move(action));
    into->addWidget(button, 0, Qt::AlignLeft);
}

// Needs m_localUrl to hold a value; redraw() calls it only then.
QWidget *PhoneSetupPanel::localBody()
{
    const bool tv = Ui::isTv();
    const bool tvFeatured = tv && m_featured;
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(qRound(Ui::u(tvFeatured ? 6 : 10)));
    column->addWidget(qrCode(*m_localUrl), 0, Qt::AlignHCenter);
    if (m_loginFailed)
        addText(column, Luro::tr(QStringLiteral("That login didn't work (see the message beside). Scan again to try once more.")),
                {}, true);
    addText(column, tv ? Luro::tr(QStringLiteral("Scan with your phone. Choose a photo, saved file, or type your details."))
                       : Luro::tr(QStringLiteral("Point your phone's camera at this code. Then photograph your login details, "
                                                 "choose a saved screenshot or text file, or type them.")));
    // The featured card on a TV leaves out this line and the host below, which keeps it shorter.
    if (!tvFeatured)
        addText(column, tv ? Luro::tr(QStringLiteral("Sent straight to this TV over Wi-Fi."))
                           : Luro::tr(QStringLiteral("Sent straight to this device over your home Wi-Fi. Nothing goes to "
                                                     "Luro. The phone does not need Luro.")));
    addText(column, Luro::tr(QStringLiteral("Luro on your phone already? Tap your name there, then Sign in another device.")),
            QStringLiteral("phone-setup-copy-hint"));
    if (!tvFeatured) {
        const QString host = QUrl(*m_localUrl).host();
        addText(column, tv ? Luro::tr(QStringLiteral("TV: ")) + host : host);
    }
    // Leads to the relay for a phone that cannot open the local page, for instance because it is
    // on another network.
    addButton(column,
              tv ? Luro::tr(QStringLiteral("Can't open code? Use internet"))
                 : Luro::tr(QStringLiteral("Code not opening? Use internet setup")),
              QStringLiteral("phone-setup-use-internet"), QStringLiteral("public"), [this] { chooseInternet(true); });
    return body;
}

// Covers every case without a usable code. The flag set by start() decides whether the text names
// the relay's host or says that the code ran out.
QWidget *PhoneSetupPanel::relayErrorBody()
{
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    addText(column, m_relayUnreachable
                        ? Luro::tr(QStringLiteral("Couldn't reach {0}. Type your details instead, or try again."), {relayHost()})
                        : Luro::tr(QStringLiteral("The code ran out.")));
    addButton(column, Luro::tr(QStringLiteral("Show a new code")), QStringLiteral("phone-setup-new-code"),
              QStringLiteral("refresh"), [this] { restart(true); });
    // Offered only after the user chose internet. If the local page merely failed to start, "Show
    // a new code" already tries it again, because m_internetChosen is still false.
    if (m_internetChosen && m_offerHomeWifi)
        addButton(column, Luro::tr(QStringLiteral("Use home Wi-Fi instead")), QStringLiteral("phone-setup-use-local"),
                  QStringLiteral("wifi"), [this] { chooseInternet(false); });
    return body;
}

// Needs m_session to hold a value, which redraw() makes sure of by testing for a missing session
// first.
QWidget *PhoneSetupPanel::relayBody()
{
    const bool tv = Ui::isTv();
    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(qrCode(m_session->url), 0, Qt::AlignHCenter);
    if (m_loginFailed)
        addText(column, Luro::tr(QStringLiteral("That login didn't work (see the message beside). Scan again to try once more.")),
                {}, true);
    addText(column, Luro::tr(QStringLiteral("Scan with your phone. Choose a photo, saved file, or type your details.")));
    addText(column, tv ? Luro::tr(QStringLiteral("Your details are locked on your phone and only this TV can open them."))
                       : Luro::tr(QStringLiteral("Your details are locked on your phone and only this device can open them.")));
    // Shown whenever home Wi-Fi is offered, even if the relay was reached only because the local
    // page failed; pressing it then simply tries that page again.
    if (m_offerHomeWifi)
        addButton(column, Luro::tr(QStringLiteral("Use home Wi-Fi instead")), QStringLiteral("phone-setup-use-local"),
                  QStringLiteral("wifi"), [this] { chooseInternet(false); });
    return body;
}
