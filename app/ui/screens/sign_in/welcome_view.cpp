/*
 * Builds the opening view of the sign-in page and the card that offers a found backup. The buttons
 * hold no sign-in logic of their own; they call into the WelcomeRestore object, whose changed
 * signal, like the page's refreshed, runs sync(). There the visible state is read afresh from the
 * page, the app state and that object, so nothing has to be updated piece by piece. Only
 * rebuildCard() makes or removes the card, and after a sync m_card is null when no backup is
 * found.
 */
#include "ui/screens/sign_in/welcome_view.h"

#include "i18n.h"
#include "models/media.h"
#include "platform/detach.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/backups.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/sign_in_services.h"
#include "ui/screens/sign_in/sign_in_widgets.h"
#include "ui/screens/sign_in/welcome_restore.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

// A locked backup returns before its date or login is read. Otherwise {0} becomes the saved date
// and {1} the user name in brackets: a login "anna" gives "your login (anna) and every profile".
// Under the household lock, or with no login in the backup, {1} is empty and the sentence closes
// up to "your login and every profile", which is why the space belongs to the inserted part.
QString BackupCard::cardText(const FoundBackup &found, bool householdLocked)
{
    if (found.isLocked())
        return Luro::tr(QStringLiteral("A password-protected profile backup is ready to unlock."));
    const QDateTime saved = found.saved();
    const QString date =
        saved.isValid() ? prettyDate(saved.date().toString(Qt::ISODate)).value_or(QString()) : QString();
    QString whose;
    if (const std::optional<XtreamCredentials> login = found.login(); login && !householdLocked)
        whose = QStringLiteral(" (") + login->username + QStringLiteral(")");
    return Luro::tr(QStringLiteral("Your master profile is saved on this device ({0}): your login{1} and every profile "
                                   "with its favourites, lists and settings."),
                    {date, whose});
}

// An empty result tells the constructor to leave the line out altogether, so no bare "Profiles:"
// label appears.
QString BackupCard::profilesText(const FoundBackup &found, bool householdLocked)
{
    const QStringList names = found.profileNames();
    if (householdLocked || names.isEmpty())
        return {};
    return Luro::tr(QStringLiteral("Profiles: {0}"), {names.join(QStringLiteral(", "))});
}

// The texts are fixed here from the lock state passed in; nothing updates them later, so
// WelcomeView builds a new card when that state changes.
BackupCard::BackupCard(const FoundBackup &found, bool householdLocked, Actions actions, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("backup-card"));
    auto *lines = new QVBoxLayout(this);
    const int pad = qRound(Ui::u(20));
    lines->setContentsMargins(pad, pad, pad, pad);
    lines->setSpacing(qRound(Ui::u(10)));
    QLabel *title = SignInLook::text(Luro::tr(QStringLiteral("Would you like to load your master profile?")), 19, this,
                                     false, 800);
    title->setObjectName(QStringLiteral("backup-card-title"));
    lines->addWidget(title);
    QLabel *text = SignInLook::text(cardText(found, householdLocked), 14, this, true);
    text->setObjectName(QStringLiteral("backup-card-text"));
    lines->addWidget(text);
    const QString profiles = profilesText(found, householdLocked);
    if (!profiles.isEmpty()) {
        QLabel *names = SignInLook::text(profiles, 14, this, false, 600);
        names->setObjectName(QStringLiteral("backup-card-profiles"));
        lines->addWidget(names);
    }
    lines->addSpacing(qRound(Ui::u(4)));
    // Adds each button to the layout as it is made, so the order of the three calls below is the
    // order on screen. The key is an object name and is not translated; the label is.
    const auto make = [this, lines](const char *key, const char *label, PageButton::Look look) {
        auto *b = new PageButton(Luro::tr(QString::fromLatin1(label)), look, this);
        b->setObjectName(QString::fromLatin1(key));
        lines->addWidget(b);
        return b;
    };
    load = make("backup-card-load", "Yes, load master profile", PageButton::Look::filled);
    chooseOther = make("backup-card-choose", "Choose a different backup", PageButton::Look::outlined);
    startFresh = make("backup-card-fresh", "No, start fresh", PageButton::Look::text);
    // Each lambda keeps its own copy of the callback, as the Actions parameter ends with the
    // constructor. The callbacks are called unchecked, so all three have to be set.
    connect(load, &QPushButton::clicked, this, [run = actions.load] { run(); });
    connect(chooseOther, &QPushButton::clicked, this, [run = actions.chooseOther] { run(); });
    connect(startFresh, &QPushButton::clicked, this, [run = actions.startFresh] { run(); });
    // Focus given to the card as a whole lands on the load button.
    setFocusProxy(load);
}

void BackupCard::setBusy(bool busy)
{
    for (PageButton *b : {load, chooseOther, startFresh})
        b->setEnabled(!busy);
}

void BackupCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor edge = N3::accent();
    edge.setAlphaF(0.6);
    p.setPen(QPen(edge, 1.5));
    p.setBrush(N3::surface());
    const qreal radius = Ui::u(16);
    // The pen is 1.5 wide and centred on the outline, so it reaches 0.75 beyond it. The inset of 1
    // on each side keeps the edge from being clipped: a card of 400 by 200 draws a rectangle of
    // 398 by 198.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), radius, radius);
}

WelcomeView::WelcomeView(LoginScreen &page, SignInServices &services)
    : QWidget(&page), m_page(page), m_services(services), m_flows(WelcomeRestore::of(page, services))
{
    setObjectName(QStringLiteral("welcome-view"));
    m_lines = SignInLook::centredColumn(this, 480, 24, 16);
    // The column widget that the layout is installed on; the card is later given the same parent
    // in rebuildCard().
    QWidget *column = m_lines->parentWidget();
    m_lines->addStretch();
    m_lines->addWidget(new Wordmark(Ui::u(Ui::isTv() ? 30 : 40), column), 0, Qt::AlignHCenter);
    QLabel *greeting =
        SignInLook::text(Luro::tr(QStringLiteral("Welcome. How would you like to start?")), 20, column, false, 700);
    greeting->setObjectName(QStringLiteral("welcome-greeting"));
    greeting->setAlignment(Qt::AlignCenter);
    m_lines->addWidget(greeting);
    start = new PageButton(Luro::tr(QStringLiteral("Start free")), PageButton::Look::filled, column);
    start->setObjectName(QStringLiteral("welcome-start"));
    m_lines->addWidget(start);
    loadMaster = new PageButton(Luro::tr(QStringLiteral("Load master profile")), PageButton::Look::outlined, column);
    loadMaster->setObjectName(QStringLiteral("welcome-load-master"));
    m_lines->addWidget(loadMaster);
    message = new QLabel(column);
    message->setObjectName(QStringLiteral("welcome-message"));
    message->setAlignment(Qt::AlignCenter);
    SignInLook::styleMessage(message);
    m_lines->addWidget(message);
    m_lines->addStretch();

    // The lambdas capture this pointer instead of reading m_flows through the view.
    WelcomeRestore *flows = &m_flows;
    connect(start, &QPushButton::clicked, this, [flows] { detach(flows->beginFree(), QStringLiteral("start free")); });
    connect(loadMaster, &QPushButton::clicked, this,
            [flows] { detach(flows->findBackup(), QStringLiteral("find backup")); });
    connect(flows, &WelcomeRestore::changed, this, &WelcomeView::sync);
    connect(flows, &WelcomeRestore::backupFound, this, &WelcomeView::focusCard);
    connect(&page, &LoginScreen::refreshed, this, &WelcomeView::sync);
    setFocusProxy(start);
    // Runs once by hand, as no signal has come yet. It looks up the AppScope from this widget
    // during construction, when the page passed as parent is its link to the widget tree.
    sync();
    // Comes last, so that a changed or backupFound signal sent during the call already finds its
    // slots connected and the widgets made.
    flows->searchAtStart();
}

// Brings the card into line with the backup found and the household lock. An existing card is kept
// when neither calls for a change, so repeated syncs don't disturb its focus.
void WelcomeView::rebuildCard()
{
    const std::optional<FoundBackup> &found = m_flows.foundBackup();
    const bool locked = AppScope::read(this).householdLocked();
    if (m_card && (!found || m_cardLocked != locked)) {
        // Asked before hide(), because hiding the card makes Qt move the focus off its buttons.
        const bool hadFocus = m_card->isAncestorOf(QApplication::focusWidget());
        m_card->hide();
        // Deletion waits for the event loop, so a card button whose click led here still exists
        // when its signal returns.
        m_card->deleteLater();
        m_card = nullptr;
        if (hadFocus)
            QTimer::singleShot(0, start, [b = QPointer<QWidget>(start)] {
                if (b && b->isVisible())
                    b->setFocus(Qt::OtherFocusReason);
            });
    }
    if (!found || m_card)
        return;
    WelcomeRestore *flows = &m_flows;
    BackupCard::Actions actions;
    // Reads the backup at the time of the click, not the one the card was built from, and does
    // nothing when it has been dropped since.
    actions.load = [flows] {
        if (flows->foundBackup())
            detach(flows->loadBackup(*flows->foundBackup()), QStringLiteral("load backup"));
    };
    actions.chooseOther = [flows] { detach(flows->pickProtectedBackup(), QStringLiteral("pick backup")); };
    actions.startFresh = [flows] { flows->startFresh(); };
    // Remembered for the comparison above: the card doesn't expose which lock state its text was
    // written for.
    m_cardLocked = locked;
    m_card = new BackupCard(*found, locked, std::move(actions), m_lines->parentWidget());
    // Index 2 counts the leading stretch as 0 and the wordmark as 1, so the card goes in before
    // the greeting. Adding a line above it means changing this number.
    m_lines->insertWidget(2, m_card); // under the wordmark
    setFocusProxy(m_card);
}

void WelcomeView::sync()
{
    // Goes first: the focus proxy, the visibility of "Load master profile" and the busy state
    // below depend on whether there is a card now.
    rebuildCard();
    if (!m_card)
        setFocusProxy(start);
    AppState &app = AppScope::read(this);
    const bool busy = m_page.busy();
    start->setEnabled(!busy);
    loadMaster->setEnabled(!busy);
    loadMaster->setVisible(app.backups().supported() && !m_flows.foundBackup());
    if (m_card)
        m_card->setBusy(busy);
    // The page's own message wins; the start-up error is asked for only when the page has none.
    // Both are untranslated texts until setText().
    std::optional<QString> shown = m_page.message();
    if (!shown)
        shown = m_services.bootError(app);
    message->setText(shown ? Luro::tr(*shown) : QString());
    message->setVisible(shown.has_value());
}

void WelcomeView::focusCard()
{
    // After the next frame, so the card is laid out and shown.
    QTimer::singleShot(0, this, [self = QPointer<WelcomeView>(this)] {
        if (self && self->m_card && self->isVisible())
            self->m_card->load->setFocus(Qt::OtherFocusReason);
    });
}

// Keys other than Back go to the base class, which ignores what it doesn't use, so that parent
// widgets get their turn. Back is accepted and stops here, and what it leads to is decided by
// backKey().
void WelcomeView::keyPressEvent(QKeyEvent *event)
{
    if (!TvKeys::isBack(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    m_flows.backKey();
}
