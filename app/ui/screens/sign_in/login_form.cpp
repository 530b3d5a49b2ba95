/*
 * Builds the inputs and buttons of the sign-in page once, then shows, hides and relabels them for
 * the kind of service in use. The constructor puts the fields of all kinds in one column and wires
 * the buttons to the page or to the sign-in services, starting longer work detached. sync() reads
 * the page's state and applies it to the widgets; nothing here decides on its own that the state
 * has changed, so the page has to call it. The phone panel is made the first time the form becomes
 * wide and is kept from then on.
 */
#include "ui/screens/sign_in/login_form.h"

#include "i18n.h"
#include "platform/detach.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/provider_kind_selector.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_services.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include "ui/kit/widgets/theme_backdrop.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

// The widest the form column grows, and the page width from which an Xtream form is wide.
constexpr double kColumnWidth = 440;
constexpr double kWideFrom = 760;

// The key becomes the object name, by which the widget can be found in the tree. The url flag is
// for boxes that take a link.
TvTextField *field(const QString &key, const QString &hint, QWidget *parent, bool url = false)
{
    auto *f = new TvTextField(parent);
    f->setObjectName(key);
    f->setPlaceholderText(hint);
    // These hints steer an on-screen keyboard. A capital put in by itself at the start could spoil
    // an address whose path depends on case.
    if (url)
        f->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    return f;
}

PageButton *button(const QString &key, const QString &label, PageButton::Look look, QWidget *parent, Glyph icon = {})
{
    auto *b = new PageButton(label, look, parent, std::move(icon));
    b->setObjectName(key);
    return b;
}

} // namespace

// The page is both the parent and a kept reference, so the form does not outlive it. The services
// are also kept by reference and must live as long as the form. Texts that depend on the page's
// flags are chosen here once, while those that depend on its changing state are left empty for
// sync().
LoginForm::LoginForm(LoginScreen &page, SignInServices &services)
    : QWidget(&page), m_page(page), m_services(services)
{
    const bool tv = Ui::isTv();
    m_columnBox = new QWidget(this);
    // A maximum and not a fixed width: the column shrinks with a narrow window, and the spare room
    // of a wide one goes to the stretches on both sides.
    m_columnBox->setMaximumWidth(qRound(Ui::u(kColumnWidth)));
    QWidget *c = m_columnBox;
    m_column = new QVBoxLayout(c);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(qRound(Ui::u(10)));

    wordmark = new Wordmark(Ui::u(40), c);
    nameLabel = SignInLook::fieldLabel(
        Luro::tr(page.flags().addingLiveAccount ? QStringLiteral("Name for this account (e.g. Backup, Sports)")
                                                : QStringLiteral("Name for this user (e.g. Living room, Mum)")),
        c);
    name = field(QStringLiteral("login-name"), QString(), c);
    name->setTextInputAction(TvTextField::Action::next);
    intro = SignInLook::text(QString(), 15, c, true);
    intro->setObjectName(QStringLiteral("login-intro"));
    intro->setAlignment(Qt::AlignCenter);
    selector = new ProviderKindSelector(c);
    // The selector changes nothing in the form itself. Its choices go to the page, and the form
    // follows at the next sync().
    selector->setOnSelected([this](ProviderKind kind) { m_page.selectProviderKind(kind); });
    selector->setOnMore([this] { m_page.showKinds(); });
    codePicture = button(QStringLiteral("code-picture"), Luro::tr(QStringLiteral("Use a picture of your details or a set-up code")),
                         PageButton::Look::outlined, c, Glyph{QStringLiteral("photo_camera")});
    codePicture->setWrapping(true); // the column beside the phone card is narrow in a small window
    codeNote = SignInLook::text(Luro::tr(QStringLiteral("Read on this device only. The picture is not sent anywhere.")), 12, c, true);
    codeNote->setAlignment(Qt::AlignCenter);

    // This field works on the server address held by the page, not on a text of its own. That is
    // why it is missing from the list in clearInputs().
    address = new ServerAddressField(page.serverAddress(), c);
    address->setTextInputAction(TvTextField::Action::next);
    usernameLabel = SignInLook::fieldLabel(Luro::tr(QStringLiteral("Username")), c);
    username = field(QStringLiteral("login-username"), QString(), c);
    username->setTextInputAction(TvTextField::Action::next);
    passwordLabel = SignInLook::fieldLabel(Luro::tr(QStringLiteral("Password")), c);
    m_passwordRow = new QWidget(c);
    auto *passwordRow = new QHBoxLayout(m_passwordRow);
    passwordRow->setContentsMargins(0, 0, 0, 0);
    // The last box of each kind has the "done" action, and the ones before it have "next". This
    // one ends the Xtream form, the guide ends the playlist form and the device ID ends the portal
    // form.
    password = field(QStringLiteral("login-password"), QString(), m_passwordRow);
    password->setTextInputAction(TvTextField::Action::done);
    showPassword = button(QStringLiteral("show-password"), QString(), PageButton::Look::text, m_passwordRow);
    passwordRow->addWidget(password, 1);
    passwordRow->addWidget(showPassword);

    linkLabel = SignInLook::fieldLabel(QString(), c);
    link = field(QStringLiteral("login-link"), QString(), c, true);
    link->setTextInputAction(TvTextField::Action::next);
    pickPlaylist = button(QStringLiteral("pick-playlist"), Luro::tr(QStringLiteral("Choose a playlist or login file")),
                          PageButton::Look::outlined, c, Glyph{QStringLiteral("folder_open")});
    guideLabel = SignInLook::fieldLabel(Luro::tr(QStringLiteral("TV guide address (optional)")), c);
    guide = field(QStringLiteral("login-guide"), QStringLiteral("https://guide.example.com/epg.xml.gz"), c, true);
    guide->setTextInputAction(TvTextField::Action::done);
    macLabel = SignInLook::fieldLabel(Luro::tr(QStringLiteral("Device ID (MAC address)")), c);
    mac = field(QStringLiteral("login-mac"), QStringLiteral("00:1A:79:12:34:56"), c);
    mac->setTextInputAction(TvTextField::Action::done);
    // The box starts with the first three pairs filled in, leaving three to type. The placeholder
    // shows once the box is empty, for instance after clearInputs().
    mac->setText(QStringLiteral("00:1A:79:"));

    m_buttonRow = new QWidget(c);
    auto *buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(0, 0, 0, 0);
    // The second button for the same action as showPassword. sync() shows this one on a TV and the
    // other one elsewhere, and gives both the same label.
    tvShowPassword = button(QStringLiteral("tv-show-password"), QString(), PageButton::Look::outlined, m_buttonRow);
    clear = button(QStringLiteral("clear-details"), Luro::tr(QStringLiteral("Clear details")), PageButton::Look::outlined,
                   m_buttonRow);
    buttons->addWidget(tvShowPassword, 1);
    buttons->addWidget(clear, 1);

    message = new QLabel(c);
    message->setObjectName(QStringLiteral("login-message"));
    message->setAlignment(Qt::AlignCenter);
    SignInLook::styleMessage(message);
    check = button(QStringLiteral("check-connection"), Luro::tr(QStringLiteral("Check this connection")),
                   PageButton::Look::text, c, Glyph{QStringLiteral("network_check")});
    signIn = button(QStringLiteral("sign-in"),
                    Luro::tr(page.flags().addingLiveAccount ? QStringLiteral("Add account") : QStringLiteral("Sign in")),
                    PageButton::Look::filled, c);
    back = button(QStringLiteral("login-back"), Luro::tr(QStringLiteral("Back")), PageButton::Look::text, c);
    loadMaster = button(QStringLiteral("load-master-profile"), Luro::tr(QStringLiteral("Load master profile")),
                        PageButton::Look::text, c);
    secureNote = SignInLook::text(Luro::tr(QStringLiteral("Your login is stored securely on this device only.")), 12, c, true);
    secureNote->setAlignment(Qt::AlignCenter);

    // The order of this list is the order on the page. The fields of all kinds are added, since a
    // hidden widget takes no room in the layout. placeSelector() looks up the intro and the
    // sign-in button by their place here, so both must stay direct members of the column.
    for (QWidget *w : std::initializer_list<QWidget *>{wordmark, nameLabel, name, intro, selector, codePicture, codeNote,
                                                       address, usernameLabel, username, passwordLabel, m_passwordRow,
                                                       linkLabel, link, pickPlaylist, guideLabel, guide, macLabel, mac,
                                                       m_buttonRow, message, check, signIn, back, loadMaster, secureNote})
        m_column->addWidget(w);
    // Without an alignment the layout would stretch these two over the full width of the column.
    m_column->setAlignment(wordmark, Qt::AlignHCenter);
    m_column->setAlignment(check, Qt::AlignHCenter);
    // Takes up the spare height, so that the fields stay together at the top.
    m_column->addStretch();

    // A child of the form and in no layout: resizeEvent() keeps it in the top left corner, over
    // whatever the row holds there.
    close = button(QStringLiteral("login-close"), QString(), PageButton::Look::text, this, Glyph{QStringLiteral("close")});
    close->setToolTip(Luro::tr(QStringLiteral("Cancel")));
    close->setAccessibleName(Luro::tr(QStringLiteral("Cancel")));
    close->setFixedSize(qRound(Ui::u(48)), qRound(Ui::u(48)));

    m_row = new QHBoxLayout(this);
    const int margin = qRound(Ui::u(24));
    m_row->setContentsMargins(margin, margin, margin, margin);
    m_row->setSpacing(qRound(Ui::u(32)));
    // This stretch has index 0 and the column index 1. placePanel() counts on that when it puts
    // the panel in front of the column.
    m_row->addStretch();
    m_row->addWidget(m_columnBox, 1);
    m_row->addStretch();

    // Actions.
    LoginScreen *p = &m_page;
    // Typing anew makes the page's message stale.
    for (TvTextField *f : {name, username, password, link, guide, mac})
        f->setOnChanged([p](const QString &) { p->dropMessage(); });
    // A key or click handler cannot wait for a coroutine, so the sign-in is detached. The same
    // action hangs on the last box of each kind, so confirming that box works like pressing the
    // button.
    const auto submit = [p](const QString &) { detach(p->signIn(), QStringLiteral("sign-in")); };
    password->setOnSubmitted(submit);
    guide->setOnSubmitted(submit);
    mac->setOnSubmitted(submit);
    // On a TV the menu key in the password box toggles the password as well, without a walk to the
    // button.
    if (tv)
        password->setOnMenu([p] { p->togglePassword(); });
    connect(showPassword, &QPushButton::clicked, this, [p] { p->togglePassword(); });
    connect(tvShowPassword, &QPushButton::clicked, this, [p] {
        if (!p->busy())
            p->togglePassword();
    });
    connect(clear, &QPushButton::clicked, this, [p] { p->clearDetails(); });
    connect(check, &QPushButton::clicked, this, [p] { detach(p->checkConnection(), QStringLiteral("connection check")); });
    // sync() disables this button while the page is busy. The check here also covers a press that
    // arrives before the next sync(), so two jobs do not write into the form at once.
    connect(codePicture, &QPushButton::clicked, this, [p, &services] {
        if (!p->busy())
            detach(services.chooseCodePicture(*p), QStringLiteral("code picture"));
    });
    connect(pickPlaylist, &QPushButton::clicked, this, [p, &services] {
        if (!p->busy())
            detach(services.pickPlaylist(*p), QStringLiteral("playlist file"));
    });
    connect(loadMaster, &QPushButton::clicked, this, [p, &services] {
        if (!p->busy())
            detach(services.loadMasterProfile(*p), QStringLiteral("master profile"));
    });
    connect(signIn, &QPushButton::clicked, this, [p] { detach(p->signIn(), QStringLiteral("sign-in")); });
    // Leaving the form is held back while the page is busy, so a running sign-in keeps the fields
    // it was started from.
    connect(back, &QPushButton::clicked, this, [p] {
        if (!p->busy())
            p->backFromProvider();
    });
    connect(close, &QPushButton::clicked, this, [p] { p->closePage(); });
}

// Measures the page and not the form. With a unit of one pixel, a page 760 wide counts as wide and
// one of 759 does not. Other kinds are never wide, so they get neither the phone panel nor the TV
// layout.
bool LoginForm::wide() const
{
    return m_page.kind() == ProviderKind::xtream && m_page.width() >= Ui::u(kWideFrom);
}

// When adding, the name box is visible and comes first. Otherwise the first box of the kind is
// taken; the playlist and portal kinds share the link box.
QWidget *LoginForm::firstFocus() const
{
    if (m_page.adding())
        return name;
    switch (m_page.kind()) {
    case ProviderKind::xtream:
        return address->field();
    default:
        return link;
    }
}

// Empties the boxes the form owns, including the started device ID. The server address belongs to
// the page and is not touched.
void LoginForm::clearInputs()
{
    for (TvTextField *f : {name, username, password, link, guide, mac})
        f->setText(QString());
}

// Moves the kind selector below the sign-in button or back under the intro. It returns early when
// the place is right already, because sync() calls it on each run.
void LoginForm::placeSelector(bool afterSignIn)
{
    if (afterSignIn == m_selectorAfter)
        return;
    m_selectorAfter = afterSignIn;
    // The selector has to leave the column before the index is looked up. It starts at 4 with the
    // sign-in button at 22; once it is out the button is at 21, so it goes in at 22, directly
    // below. On the way back the intro is at 3 and the selector returns to 4.
    m_column->removeWidget(selector);
    m_column->insertWidget(afterSignIn ? m_column->indexOf(signIn) + 1 : m_column->indexOf(intro) + 1, selector);
}

// The panel is asked for the first time the form is wide, so a form that stays narrow never makes
// one.
void LoginForm::placePanel(bool isWide)
{
    if (isWide && !m_panelMade) {
        // Set even if the services return no panel, so that they are asked once and not at every
        // sync().
        m_panelMade = true;
        // On a TV the panel comes first and is featured; elsewhere it follows the form.
        const bool tv = Ui::isTv();
        m_panel = m_services.makePhoneSetupPanel(m_page, tv, !tv);
        if (m_panel) {
            m_panel->setParent(this);
            // On a TV the panel goes in at 1, between the leading stretch and the column.
            // Elsewhere the column is at 1, so the panel goes in at 2, before the trailing
            // stretch.
            m_row->insertWidget(tv ? 1 : m_row->indexOf(m_columnBox) + 1, m_panel);
        }
    }
    // setParent() leaves a widget hidden, so a new panel needs this call to appear. In a window
    // that turns narrow the panel is hidden but kept, and it returns as it was.
    if (m_panel)
        m_panel->setVisible(isWide);
}

// Works the whole look out anew from the page's state, without relying on what was shown before,
// so it may be called as often as needed. The wide layout is measured once at the start, so all
// parts of one run agree on it.
void LoginForm::sync(const std::optional<QString> &bootError, bool backupsSupported)
{
    const bool tv = Ui::isTv();
    const bool adding = m_page.adding();
    const bool busy = m_page.busy();
    const ProviderKind kind = m_page.kind();
    const bool isWide = wide();
    const bool tvWide = tv && isWide;

    wordmark->setVisible(!tvWide);
    nameLabel->setVisible(adding);
    name->setVisible(adding);
    // The wide TV layout is tested first, because there the phone panel leads and typing is the
    // second way in, whether or not an account is being added.
    QString introText;
    if (tvWide)
        introText = Luro::tr(QStringLiteral("Or type here: press OK to edit"));
    else if (m_page.flags().addingLiveAccount)
        introText = Luro::tr(QStringLiteral("Add another Live TV account\nIts channels join your list"));
    else
        introText = Luro::tr(QStringLiteral("Connect your own TV service or media server\nThis is not a Luro account: there is "
                                            "no code and nothing to sign up for. Use the details your service gave you."));
    intro->setText(introText);

    selector->setKind(kind);
    selector->setActive(!busy);
    selector->setExpanded(m_page.showAllKinds());
    placeSelector(tvWide);
    codePicture->setVisible(!tv);
    codeNote->setVisible(!tv);
    codePicture->setEnabled(!busy);

    const bool xtream = kind == ProviderKind::xtream;
    const bool m3u = kind == ProviderKind::m3u;
    const bool stalker = kind == ProviderKind::stalker;
    // The five parts of the Xtream form come and go together. The wrapper of the password row is
    // switched, and the box and button inside follow it.
    for (QWidget *w : std::initializer_list<QWidget *>{address, usernameLabel, username, passwordLabel, m_passwordRow})
        w->setVisible(xtream);
    address->setActive(!busy);
    address->setHideTypeHint(tvWide);
    username->setHideHint(tvWide);
    password->setHideHint(tvWide);
    password->setObscureText(m_page.passwordHidden());
    const QString showLabel =
        Luro::tr(m_page.passwordHidden() ? QStringLiteral("Show password") : QStringLiteral("Hide password"));
    showPassword->setText(showLabel);
    showPassword->setVisible(!tv);
    tvShowPassword->setText(showLabel);
    tvShowPassword->setVisible(tv && xtream);
    tvShowPassword->setEnabled(!busy);

    // Playlist and portal share this one box, so a text typed for one kind is still there after
    // switching to the other. The label and the example in it change with the kind.
    linkLabel->setVisible(m3u || stalker);
    link->setVisible(m3u || stalker);
    linkLabel->setText(Luro::tr(m3u ? QStringLiteral("Link to your playlist") : QStringLiteral("Portal address")));
    link->setPlaceholderText(m3u ? QStringLiteral("https://tv.example.com/playlist.m3u")
                                 : QStringLiteral("https://portal.example.com/c"));
    pickPlaylist->setVisible(m3u);
    pickPlaylist->setEnabled(!busy);
    guideLabel->setVisible(m3u);
    guide->setVisible(m3u);
    macLabel->setVisible(stalker);
    mac->setVisible(stalker);

    clear->setEnabled(!busy);
    // The page's message wins over the start-up error. An empty message still counts as one: it
    // hides the label and keeps the start-up error from showing.
    const std::optional<QString> shown = m_page.message() ? m_page.message() : bootError;
    message->setText(shown ? Luro::tr(*shown) : QString());
    message->setVisible(shown.has_value() && !shown->isEmpty());
    // The check is offered only while the page has a configuration to try, for which checkConfig()
    // is asked anew at each sync().
    check->setVisible(m_page.checkConfig().has_value());
    check->setEnabled(!busy);
    signIn->setBusy(busy);
    // There is one way out at a time: Back in a normal sign-in, or the close button in the corner
    // when adding.
    back->setVisible(!adding);
    back->setEnabled(!busy);
    loadMaster->setVisible(!adding && backupsSupported);
    loadMaster->setEnabled(!busy);
    secureNote->setVisible(!tvWide);
    close->setVisible(adding);
    close->raise();
    placePanel(isWide);
}

// The corner position is set by hand because no layout manages the close button.
void LoginForm::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int m = qRound(Ui::u(12));
    close->move(m, m);
}

// Fills the whole form with the theme's backdrop. The fields are child widgets and are drawn on
// top of it.
void LoginForm::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    ThemeBackdropPainter::current().paint(p, size());
}
