/*
 * Lets the user pick where films and series come from, collects a login where the choice needs
 * one, and stores the result through the account and source services. The choice lives in m_mode;
 * handlers change a field and then call refresh(), which redraws the widgets from the fields. The
 * first show restores a stored mode and starts checkMainLogin(), whose late answer can still move
 * the choice until the user taps an option. save() runs saveSteps(), which validates, asks about
 * cleartext, stores and closes the page. The coroutines keep a QPointer to the page, because it
 * can go away while they wait.
 */
#include "ui/screens/sign_in/vod_login_screen.h"

#include "i18n.h"
#include "services/settings/settings_store.h"
#include "services/settings/setup_preferences.h"
#include "services/sources/empty_provider.h"
#include "services/sources/xtream_credentials.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/friendly_error.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/kit/widgets/wordmark.h"
#include "ui/screens/sign_in/cleartext_question.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr double kColumnWidth = 480;

// These strings are the values of m_mode, the keys of the option maps and the mode handed to
// setVod(). The stored setup mode is compared with them too, so renaming one would make an already
// stored choice unrecognised.
const QString kSame = QStringLiteral("same");
const QString kSeparate = QStringLiteral("separate");
const QString kLibrary = QStringLiteral("library");
const QString kOff = QStringLiteral("off");

// Draws an icon as text in the icon font, with the name choosing the picture. The width is fixed
// at six units more than the size, so size 22 gives Ui::u(28), and swapping the radio's picture in
// refresh() does not shift the texts beside it.
QLabel *glyph(const QString &name, double size, QWidget *parent)
{
    auto *label = new QLabel(name, parent);
    label->setFont(IconGlyphs::font(Ui::u(size)));
    label->setFixedWidth(qRound(Ui::u(size + 6)));
    return label;
}

} // namespace

// Creates the form, chips and message whatever the mode is and leaves showing and hiding to
// refresh(). The two flags decide what exists at all: Back is missing after a sign-in, and the
// option tiles are missing on the library-only page.
VodLoginScreen::VodLoginScreen(bool afterSignIn, bool libraryOnly, QWidget *parent)
    : QWidget(parent), m_afterSignIn(afterSignIn), m_libraryOnly(libraryOnly), m_address(new ServerAddress({}, this))
{
    setObjectName(QStringLiteral("vod-login"));
    TvFocusPolicy::markScope(this);
    FocusTile::markHost(this);
    auto *content = new PageBackdrop(true);
    QVBoxLayout *column = SignInLook::centredColumn(content, kColumnWidth, 24, 12);

    // Without the button m_back stays null. keyPressEvent() follows the same flag, so the Back key
    // has no effect there either.
    if (!afterSignIn) {
        QPushButton *back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
        back->setObjectName(QStringLiteral("vod-back"));
        connect(back, &QPushButton::clicked, this, [this] { close(false); });
        column->addWidget(back, 0, Qt::AlignLeft);
        m_back = back;
    }
    column->addWidget(new Wordmark(Ui::u(34), content), 0, Qt::AlignHCenter);
    // libraryOnly is tested first, so its title wins when both flags are set.
    const QString title = libraryOnly  ? QStringLiteral("Add your media server")
                          : afterSignIn ? QStringLiteral("Step 2 of 2 · Movies & TV Shows")
                                        : QStringLiteral("Movies & TV Shows login");
    QLabel *heading = SignInLook::text(Luro::tr(title), 24, content, false, 700);
    heading->setObjectName(QStringLiteral("vod-title"));
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    m_line = SignInLook::text(QString(), 15, content, true);
    m_line->setObjectName(QStringLiteral("vod-check-line"));
    m_line->setAlignment(Qt::AlignCenter);
    // The label is made on the library-only page as well, so m_line is a valid pointer there, but
    // it stays hidden and refresh() leaves its text alone.
    m_line->setVisible(!libraryOnly);
    column->addWidget(m_line);

    if (!libraryOnly) {
        column->addWidget(option(kSame, QStringLiteral("link"), QStringLiteral("Same as Live TV"),
                                 QStringLiteral("Use the login you just entered for movies and shows too")));
        column->addWidget(option(kSeparate, QStringLiteral("key"), QStringLiteral("A different login"),
                                 QStringLiteral("Movies and shows come from another server or subscription")));
        column->addWidget(option(kLibrary, QStringLiteral("video_library"), QStringLiteral("My own media server"),
                                 QStringLiteral("Films and shows from Jellyfin or Emby, beside your Live TV")));
        column->addWidget(option(kOff, QStringLiteral("block"), QStringLiteral("No movies & shows"),
                                 QStringLiteral("Live TV only. You can add this later in Settings")));
    }

    m_chips = new QWidget(content);
    auto *chips = new QHBoxLayout(m_chips);
    chips->setContentsMargins(0, 0, 0, 0);
    // A press is ignored while m_busy is set, so the kind does not change under a running sign-in.
    // Otherwise the press only stores the kind, and refresh() moves the selection to the right
    // chip.
    const auto kindChip = [this](const QString &key, const QString &label, ProviderKind kind) {
        return makeChip(key, label, QString(), kind == m_libraryKind, [this, kind] {
            if (m_busy)
                return;
            m_libraryKind = kind;
            refresh();
        }, m_chips);
    };
    m_jellyfin = kindChip(QStringLiteral("vod-jellyfin"), QStringLiteral("Jellyfin"), ProviderKind::jellyfin);
    m_emby = kindChip(QStringLiteral("vod-emby"), QStringLiteral("Emby"), ProviderKind::emby);
    chips->addWidget(m_jellyfin);
    chips->addWidget(m_emby);
    chips->addStretch(1);
    column->addWidget(m_chips);

    m_form = new QWidget(content);
    auto *form = new QVBoxLayout(m_form);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(qRound(Ui::u(8)));
    // The field is built on m_address, and saveSteps() takes the server from that object, not from
    // the field.
    m_addressField = new ServerAddressField(*m_address, m_form);
    m_addressField->setTextInputAction(TvTextField::Action::next);
    form->addWidget(m_addressField);
    form->addWidget(SignInLook::fieldLabel(Luro::tr(QStringLiteral("Username")), m_form));
    m_username = new TvTextField(m_form);
    m_username->setObjectName(QStringLiteral("vod-username"));
    m_username->setTextInputAction(TvTextField::Action::next);
    form->addWidget(m_username);
    form->addWidget(SignInLook::fieldLabel(Luro::tr(QStringLiteral("Password")), m_form));
    m_password = new TvTextField(m_form);
    m_password->setObjectName(QStringLiteral("vod-password"));
    m_password->setTextInputAction(TvTextField::Action::done);
    // Submitting the password takes the same path as Continue. The task object can be dropped,
    // since a QCoro task starts at once and runs on without it.
    m_password->setOnSubmitted([this](const QString &) { save(); });
    // Shared by the button and the field's menu action, so both obey the busy check and flip the
    // same flag.
    const auto togglePassword = [this] {
        if (m_busy)
            return;
        m_hidePassword = !m_hidePassword;
        refresh();
    };
    m_password->setOnMenu(togglePassword);
    form->addWidget(m_password);
    m_showPassword = new PageButton(QString(), Ui::isTv() ? PageButton::Look::outlined : PageButton::Look::text,
                                    m_form, Ui::isTv() ? Glyph{} : Glyph{QStringLiteral("visibility")});
    m_showPassword->setObjectName(QStringLiteral("vod-show-password"));
    connect(m_showPassword, &QPushButton::clicked, this, togglePassword);
    // On a TV the empty alignment lets the button fill the row, and refresh() gives it words.
    // Elsewhere it is an icon at the right edge.
    form->addWidget(m_showPassword, 0, Ui::isTv() ? Qt::Alignment() : Qt::AlignRight);
    column->addWidget(m_form);

    m_message = new QLabel(content);
    m_message->setObjectName(QStringLiteral("vod-message"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    SignInLook::styleMessage(m_message);
    column->addWidget(m_message);
    m_continue = new PageButton(QString(), PageButton::Look::filled, content);
    m_continue->setObjectName(QStringLiteral("vod-continue"));
    connect(m_continue, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(m_continue);
    column->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_scroll = SignInLook::scrollArea(content, this);
    page->addWidget(new TvGroup(m_scroll, this));

    // This must come before refresh(), which shows the form and chips according to m_mode.
    // showEvent() never starts the login check for this page, so the answer is set to false here;
    // left empty, mainHasVod() would read as still checking.
    if (libraryOnly) {
        m_mode = kLibrary;
        m_mainHasVod = false;
    }
    refresh();
}

VodLoginScreen::~VodLoginScreen() = default;

// Builds one tile that acts as a radio button and enters the tile, its face and its radio label in
// three maps under the same value. refresh() finds them again by that value, so each option needs
// a value of its own.
FocusTile *VodLoginScreen::option(const QString &value, const QString &icon, const QString &title,
                                  const QString &subtitle)
{
    auto *tile = new FocusTile;
    tile->setObjectName(QStringLiteral("vod-option-") + value);
    tile->setFocusedScale(1.0);
    tile->setRingWidth(Ui::u(Ui::isTv() ? 3 : 1.25));
    tile->setRadius(Ui::u(14));
    auto *face = new QWidget;
    // The #vod-option-face selector in refresh() matches this name, which keeps the background and
    // rounded corners off the labels inside the face.
    face->setObjectName(QStringLiteral("vod-option-face"));
    face->setAttribute(Qt::WA_StyledBackground);
    auto *row = new QHBoxLayout(face);
    const int pad = qRound(Ui::u(12));
    row->setContentsMargins(pad, pad, pad, pad);
    row->setSpacing(qRound(Ui::u(12)));
    QLabel *radio = glyph(QString(), 22, face);
    radio->setObjectName(QStringLiteral("vod-option-radio"));
    row->addWidget(radio);
    QLabel *mark = glyph(icon, 26, face);
    mark->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
    row->addWidget(mark);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(qRound(Ui::u(2)));
    texts->addWidget(SignInLook::text(Luro::tr(title), 16, face, false, 700));
    texts->addWidget(SignInLook::text(Luro::tr(subtitle), 13, face, true));
    row->addLayout(texts, 1);
    tile->setContent(face);
    tile->setOnTap([this, value] {
        // A choice of the user's own is no longer replaced by the check's late answer.
        m_followAnswer = false;
        choose(value);
    });
    m_options.insert(value, tile);
    m_faces.insert(value, face);
    m_radios.insert(value, radio);
    return tile;
}

// Changes only the choice on screen; nothing is stored before save().
void VodLoginScreen::choose(const QString &mode)
{
    m_mode = mode;
    refresh();
}

// Show events can come more than once. The focus is placed each time, but the stored mode is read
// and the login checked only on the first, so a later show does not overwrite the user's choice.
void VodLoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The library-only page has no tiles, so its address field takes the focus instead.
    focusWhenShown(this, m_libraryOnly ? static_cast<QWidget *>(m_addressField->field()) : m_options.value(kSame));
    if (m_started || m_libraryOnly)
        return;
    m_started = true;
    const QString stored = AppScope::read(this).settings().setup().vodMode();
    // The check's answer may set the mode when nothing is stored or right after a sign-in. With
    // "off" stored, a page opened later starts on "off" and keeps it; after a sign-in the same
    // stored value is passed over and the answer decides. A stored text outside the four values
    // leaves the default "same".
    m_followAnswer = stored.isEmpty() || m_afterSignIn;
    if (!m_followAnswer && (stored == kSame || stored == kSeparate || stored == kLibrary || stored == kOff))
        m_mode = stored;
    // Drawn before the check begins, so the restored mode and the "Checking" line show during the
    // wait.
    refresh();
    checkMainLogin();
}

// Asks whether the Live TV login has films too. A failed check counts as a no, so the user is
// offered another login and sees no error.
QCoro::Task<void> VodLoginScreen::checkMainLogin()
{
    QPointer<VodLoginScreen> self(this);
    bool answer = false;
    try {
        auto asking = AppScope::read(this).accounts().mainLoginHasVod();
        answer = co_await std::move(asking);
    } catch (...) {
        answer = false;
    }
    // The page may have been closed during the wait, and then no member may be touched.
    if (!self)
        co_return;
    m_mainHasVod = answer;
    // The answer is kept in m_mainHasVod in either case, but it moves the choice only while
    // m_followAnswer holds. A no selects "separate", which also opens the form through refresh().
    if (m_followAnswer)
        m_mode = answer ? kSame : kSeparate;
    refresh();
}

// The empty optional means the check is still running, so it has to be tested before the value is
// read.
QString VodLoginScreen::checkLine() const
{
    if (!m_mainHasVod)
        return Luro::tr(QStringLiteral("Checking whether your Live TV login also has movies…"));
    if (*m_mainHasVod)
        return Luro::tr(QStringLiteral("Good news: your Live TV login already includes movies and TV shows."));
    // With an EmptyProvider in use the text simply invites the user to add a source and says
    // nothing about a Live TV login.
    if (dynamic_cast<const EmptyProvider *>(AppScope::read(this).sources().provider().get()))
        return Luro::tr(QStringLiteral("Add a login for films and shows, or your own media server at home."));
    return Luro::tr(QStringLiteral("Your Live TV login doesn't seem to include movies. You can add a separate login, or skip this."));
}

// Redraws whatever depends on the state fields and changes none of them, so it can be called after
// any change and as often as needed. It relies on the widgets existing, which is why the
// constructor calls it last.
void VodLoginScreen::refresh()
{
    if (!m_libraryOnly)
        m_line->setText(checkLine());
    // The three maps share their keys, so a face's key also finds its radio. On the library-only
    // page they are empty and the loop does nothing.
    for (auto it = m_faces.cbegin(); it != m_faces.cend(); ++it) {
        const bool selected = it.key() == m_mode;
        QWidget *face = it.value();
        // The selected face is the accent colour at 0.18 opacity. HexArgb keeps that alpha in the
        // style sheet; the plain colour name would drop it and paint the full accent.
        face->setStyleSheet(QStringLiteral("#vod-option-face{background:%1;border-radius:14px;}")
                                .arg((selected ? N3::withOpacity(N3::accent(), 0.18) : N3::surface()).name(QColor::HexArgb)));
        QLabel *radio = m_radios.value(it.key());
        radio->setText(selected ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"));
        radio->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg((selected ? N3::accent() : N3::muted()).name()));
    }
    const bool library = m_mode == kLibrary;
    m_chips->setVisible(library);
    chipFaceOf(m_jellyfin)->setSelected(m_libraryKind == ProviderKind::jellyfin);
    chipFaceOf(m_emby)->setSelected(m_libraryKind == ProviderKind::emby);
    m_jellyfin->setEnabled(!m_busy);
    m_emby->setEnabled(!m_busy);
    // Both modes use the same form, so what was typed stays when the user switches between them.
    m_form->setVisible(library || m_mode == kSeparate);
    m_addressField->setActive(!m_busy);
    m_password->setObscureText(m_hidePassword);
    m_showPassword->setText(Ui::isTv() ? Luro::tr(m_hidePassword ? QStringLiteral("Show password")
                                                                 : QStringLiteral("Hide password"))
                                       : QString());
    m_showPassword->setIcon(Ui::isTv() ? Glyph{}
                                       : Glyph{m_hidePassword ? QStringLiteral("visibility")
                                                              : QStringLiteral("visibility_off")});
    m_showPassword->setToolTip(Luro::tr(m_hidePassword ? QStringLiteral("Show password") : QStringLiteral("Hide password")));
    m_showPassword->setEnabled(!m_busy);
    m_message->setText(m_error ? Luro::tr(*m_error) : QString());
    m_message->setVisible(m_error.has_value());
    m_continue->setText(Luro::tr(m_mode == kOff ? QStringLiteral("Continue with Live TV only") : QStringLiteral("Continue")));
    m_continue->setBusy(m_busy);
}

// refresh() comes first because the message is hidden until it has a text, and a hidden label
// cannot be scrolled to. The message is scrolled to last, so it wins if it and the button do not
// both fit.
void VodLoginScreen::showError(QString error)
{
    m_error = std::move(error);
    refresh();
    m_scroll->ensureWidgetVisible(m_continue);
    m_scroll->ensureWidgetVisible(m_message);
}

// Back is accepted even when it does nothing, so it does not travel on to a parent widget. After a
// sign-in it is swallowed here and the user leaves through Continue.
void VodLoginScreen::keyPressEvent(QKeyEvent *event)
{
    if (!TvKeys::isBack(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (!m_afterSignIn)
        close(false);
}

// Pops only while this page is on top, since pop() would otherwise take away a page opened above
// it. Without a navigator nothing happens.
void VodLoginScreen::close(bool result)
{
    if (Navigator *nav = Navigator::of(this); nav && nav->top() == this)
        nav->pop(result);
}

// The busy check stands here so that it covers both callers, the button and the password field.
QCoro::Task<void> VodLoginScreen::save()
{
    if (m_busy)
        co_return;
    auto steps = saveSteps();
    co_await std::move(steps);
}

// Works in the order validate, ask, mark busy, store, close. The early returns all come before
// m_busy is set, so they leave nothing to undo. The modes "same" and "off" skip both input blocks
// and go straight to storing.
QCoro::Task<void> VodLoginScreen::saveSteps()
{
    QPointer<VodLoginScreen> self(this);
    AppState &app = AppScope::read(this);
    // The mode and the texts are copied before the first wait, so what gets stored is what stood
    // in the fields when save() was called.
    const QString mode = m_mode;
    const QString server = m_address->full();
    const QString username = m_username->text();
    const QString password = m_password->text();
    std::optional<XtreamCredentials> creds;
    std::optional<ProviderConfig> library;
    if (mode == kSeparate) {
        creds = XtreamCredentials::parse(server, username, password);
        if (!creds) {
            showError(QStringLiteral("Enter the server address, username and password - or paste the playlist link "
                                     "into the server box."));
            co_return;
        }
        // A refusal ends the save without a message and leaves the input as it was.
        auto asking = confirmCleartextProvider(this, ProviderConfig::xtream(creds->server, creds->username, creds->password));
        const bool go = co_await std::move(asking);
        if (!go || !self)
            co_return;
    }
    if (mode == kLibrary) {
        // Only the address and username are required; an empty password is passed on to the server
        // sign-in.
        if (server.trimmed().isEmpty() || username.trimmed().isEmpty()) {
            showError(QStringLiteral("Enter the server address and your username."));
            co_return;
        }
        // Asked only on the library-only page, because only that path goes on to
        // startWithoutSource().
        if (m_libraryOnly && app.householdLocked()) {
            showError(QStringLiteral("Unlock the household before starting."));
            co_return;
        }
        // This config serves the cleartext question, and later its presence selects the
        // media-server branch. What is stored is the config that signInMediaServer() returns.
        library = ProviderConfig::mediaServer(m_libraryKind, server, QString(), username);
        auto asking = confirmCleartextProvider(this, *library);
        const bool go = co_await std::move(asking);
        if (!go || !self)
            co_return;
    }
    m_busy = true;
    m_error.reset();
    refresh();
    try {
        if (library) {
            auto signIn = app.sources().signInMediaServer(m_libraryKind, server, username, password);
            const ProviderConfig signedIn = co_await std::move(signIn);
            // Once the sign-in has succeeded the typed password is no longer needed, so it is
            // cleared from the field. A failed sign-in throws before this and leaves it for
            // another try.
            if (self)
                m_password->setText(QString());
            auto store = app.accounts().setVodSource(signedIn);
            co_await std::move(store);
            if (m_libraryOnly) {
                auto start = app.sources().startWithoutSource();
                co_await std::move(start);
            }
        } else {
            // creds holds a value only for "separate"; for "same" and "off" it is empty and the
            // mode alone tells what to store.
            auto store = app.accounts().setVod(mode, creds);
            co_await std::move(store);
        }
        if (self)
            close(true);
    } catch (...) {
        // m_busy drops before showError(), whose refresh() would otherwise draw the page as still
        // busy.
        if (self) {
            m_busy = false;
            showError(friendlyError(std::current_exception()));
        }
    }
    // The page can still exist after close(), for example when it was not on top, so the busy look
    // is lifted here as well.
    if (self) {
        m_busy = false;
        refresh();
    }
}
