/*
 * Runs the dialogs for saved users: the list, the form that edits one, and the question asked
 * before deleting one. Each opens through a static coroutine that puts an overlay on the
 * Navigator, or on the window if there is none, and waits for the signal its close() emits.
 * UsersDialog rebuilds its cards in refresh() on each change, from the AppState and its own
 * m_switching, m_error and m_revealed. Account work runs in detached coroutines that hold a
 * QPointer to their dialog and check it after each wait before touching it again. Failures are
 * stored, turned into text by usersFailure() and shown in the dialog.
 */
#include "ui/screens/home/users_dialog.h"

#include "i18n.h"
#include "luro_error.h"
#include "platform/detach.h"
#include "services/settings/settings_store.h"
#include "services/sources/source_errors.h"
#include "services/sources/xtream_credentials.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/friendly_error.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/home/shortcut_picker.h"
#include "ui/screens/sign_in/cleartext_question.h"
#include "ui/screens/sign_in/live_accounts.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/server_address.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The message of a failed account operation as the user reads it.
QString usersFailure(const std::exception_ptr &error)
{
    // Rethrows to sort the error by type. The LuroError handler stands first so that the broader
    // ones below cannot take it, and the last one catches whatever is not a standard exception.
    try {
        std::rethrow_exception(error);
    } catch (const LuroError &e) {
        return Luro::tr(e.message());
    } catch (const std::exception &e) {
        return friendlyError(e);
    } catch (...) {
        return friendlyError(error);
    }
}

QLabel *usersLine(const QString &text, double size, const QColor &colour, QWidget *parent, int weight = QFont::Normal)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Names and user names come from accounts, so markup in them is shown as typed instead of
    // being interpreted.
    l->setTextFormat(Qt::PlainText);
    l->setFont(Layout::textFont(size, weight));
    l->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(colour.name()));
    return l;
}

// A card of the users list: the scheme's second surface with 12-unit corners.
class UserCardBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::surface2());
        p.drawRoundedRect(QRectF(rect()), Ui::u(12), Ui::u(12));
    }
};

// A scroll area as tall as its content, up to a limit.
class UsersScroll final : public QScrollArea
{
public:
    explicit UsersScroll(int maxHeight, QWidget *parent) : QScrollArea(parent), m_max(maxHeight) {}

    // With a limit of 400, content 250 high gives 250 and content 900 high gives 400, beyond which
    // it scrolls. Without a widget the height is the -1 of an empty QSize.
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        return {content.width(), std::min(m_max, content.height())};
    }

private:
    int m_max;
};

// A card's text button: a size smaller than the page buttons, so that three share a card.
PageButton *cardButton(const QString &label, const char *glyph, QWidget *parent)
{
    auto *b = new PageButton(label, PageButton::Look::text, parent, Glyph{QLatin1String(glyph)});
    b->setFont(Layout::textFont(14, QFont::DemiBold));
    return b;
}

// The scroll area of a dialog's content, as tall as the content up to maxHeight and at least
// minWidth wide; the panel shows through it.
QScrollArea *contentScroll(QWidget *content, int maxHeight, int minWidth, QWidget *parent)
{
    auto *scroll = new UsersScroll(maxHeight, parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the width of the viewport instead of staying at its size hint.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The area is no focus stop itself; the focus goes to the controls inside it.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // Must follow setWidget(), which switches the background filling on for the widget it is
    // given.
    content->setAutoFillBackground(false);
    scroll->setMinimumWidth(minWidth);
    return scroll;
}

} // namespace

// ---- UsersDialog ----

UsersDialog::UsersDialog(SignInServices &signIn, QWidget *parent) : OverlayBase(20, parent), m_signIn(signIn)
{
    setObjectName(QStringLiteral("users-dialog"));
    QWidget *box = panel();
    QVBoxLayout *column = homeDialogColumn(this, box, std::nullopt, QMarginsF(24, 22, 24, 18), 14);
    column->addWidget(homeDialogTitle(Luro::tr(QStringLiteral("Users")), box));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("users-content"));
    content->setAutoFillBackground(false);
    // The 48 units are the dialog's side margins, 24 each. If a unit is one pixel, a screen 400
    // wide gives 360 - 48 = 312 instead of 440.
    const int width = std::min(qRound(Ui::u(440)), qRound(Ui::screen().width() * 0.9) - qRound(Ui::u(48)));
    content->setMinimumWidth(width);
    m_cards = new QVBoxLayout(content);
    m_cards->setContentsMargins(0, 0, 0, 0);
    m_cards->setSpacing(qRound(Ui::u(8)));
    // Made once and kept: refresh() takes this label out of the layout with the cards but does not
    // delete it, and puts it back below them.
    m_errorLabel = usersLine({}, 14, N3::danger(), content);
    m_errorLabel->setObjectName(QStringLiteral("users-error"));
    m_errorLabel->hide();

    // On a screen 1080 high the share is 670 pixels, so at one pixel a unit the limit of 560
    // applies; on one 720 high it is 446.
    const int maxHeight = std::min(qRound(Ui::u(560)), qRound(Ui::screen().height() * 0.62));
    m_scroll = contentScroll(content, maxHeight, width, box);
    m_scroll->setObjectName(QStringLiteral("users-list"));
    column->addWidget(m_scroll);

    const HomeDialogActions actions =
        homeDialogActions(box, column, QStringLiteral("Close"), PageButton::Look::outlined, "users-close",
                          QStringLiteral("Add user"), "users-add", Glyph{QStringLiteral("person_add")});
    m_addUser = actions.main;
    connect(actions.back, &QPushButton::clicked, this, [this] { close(); });
    connect(m_addUser, &QPushButton::clicked, this, [this] { addUser(); });

    FocusTile::markHost(this);
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
}

// Shows the list over the page and finishes when the dialog has closed; without a context it
// finishes at once. The cards are built before enter(), because it needs the m_first that
// refresh() chooses.
QCoro::Task<void> UsersDialog::show(QWidget *context, SignInServices &signIn)
{
    if (!context)
        co_return;
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    // Held weakly, as the host owns the dialog.
    QPointer<UsersDialog> dialog = new UsersDialog(signIn, host);
    AppScope::of(dialog); // rebuilt on every change of the state from now on
    dialog->refresh();
    dialog->enter(context, dialog->m_first);
    co_await qCoro(dialog.data(), &UsersDialog::closed);
}

AppState &UsersDialog::state() const
{
    return AppScope::read(this);
}

// Empty while the saved accounts are locked, while the examples are shown and in any phase but
// ready, so in those cases the dialog offers no card to switch, edit or delete.
QList<SavedAccount> UsersDialog::listed() const
{
    AppState &st = state();
    if (st.settings().setup().savedAccountsLocked() || st.accounts().showingExamples() || st.phase() != AppPhase::ready)
        return {};
    return st.accounts().savedAccounts();
}

// Gives null for an index outside the present cards. The pointer goes stale with the next
// refresh().
QWidget *UsersDialog::card(int index) const
{
    return index >= 0 && index < m_cardWidgets.size() ? m_cardWidgets.at(index) : nullptr;
}

// Makes the whole list anew from the state: old cards out, new cards in, a new first control, and
// then the focus put back by name.
void UsersDialog::refresh()
{
    if (isDismissed())
        return;
    // The cards are made anew; the focus goes back to the control of the same name.
    QWidget *focus = QApplication::focusWidget();
    // Taken before the old cards are hidden, which would move the focus. It stays empty when the
    // focus is outside the dialog, and then nothing is restored.
    const QString focusName = focus && isAncestorOf(focus) ? focus->objectName() : QString();
    m_cardWidgets.clear();
    QWidget *content = m_scroll->widget();
    // takeAt() hands over the layout item but not its widget, so both are dealt with here. The
    // widget is deleted later because this can run inside a click on one of its own buttons, as
    // with toggleReveal().
    while (QLayoutItem *item = m_cards->takeAt(0)) {
        if (item->widget() && item->widget() != m_errorLabel) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }

    AppState &st = state();
    const QList<SavedAccount> accounts = listed();
    const std::optional<QString> active = st.sources().activeAccountId();
    // The first account that is not the active one gets the first focus. With A active among A, B
    // and C that is index 1; with A alone it stays -1; with no active account it is 0.
    int firstOther = -1;
    for (int i = 0; i < accounts.size() && firstOther < 0; ++i)
        if (accounts.at(i).id() != active)
            firstOther = i;

    // The old value may point into a card just discarded; makeCard() sets it again when it builds
    // the chosen card.
    m_first = nullptr;
    if (accounts.isEmpty()) {
        QLabel *none = usersLine(Luro::tr(QStringLiteral("No other users saved yet.")), 15, N3::muted(), content);
        none->setObjectName(QStringLiteral("users-none"));
        m_cards->addWidget(none);
        m_first = m_addUser;
    } else if (accounts.size() > 1) {
        QLabel *intro = usersLine(Luro::tr(QStringLiteral("Choose who is watching. Each user keeps its own sign-in.")),
                                  13.5, N3::muted(), content);
        intro->setObjectName(QStringLiteral("users-intro"));
        m_cards->addWidget(intro);
    }
    for (int i = 0; i < accounts.size(); ++i) {
        const bool current = accounts.at(i).id() == active;
        // The last argument sends the focus to the current user's password button, as there is no
        // other user to switch to.
        QWidget *cardWidget = makeCard(accounts.at(i), i, current, i == firstOther, firstOther < 0 && current);
        m_cards->addWidget(cardWidget);
        m_cardWidgets << cardWidget;
    }
    // The message lives in m_error rather than in the label, so it outlasts a rebuild until
    // switchTo() clears it.
    m_errorLabel->setText(m_error.value_or(QString()));
    m_errorLabel->setVisible(m_error.has_value());
    m_cards->addWidget(m_errorLabel);
    // Reached, for instance, when the single user is the current one and its kind has no password
    // button.
    if (!m_first)
        m_first = m_addUser;
    // The layout has to be worked out first, since the scroll area takes its height from the
    // content's size hint.
    if (QLayout *l = content->layout())
        l->activate();
    m_scroll->updateGeometry();

    // On the first build show() places the focus itself through enter(), so there is nothing to
    // restore.
    if (!m_built) {
        m_built = true;
        return;
    }
    if (focusName.isEmpty())
        return;
    // On the next turn, once the new cards are shown and the old ones are on their way out.
    QPointer<UsersDialog> self = this;
    QTimer::singleShot(0, this, [self, focusName] {
        if (!self || self->isDismissed())
            return;
        QWidget *now = QApplication::focusWidget();
        // The focus may already be on the new control of that name, and is then left alone.
        if (now && now->objectName() == focusName && now->isVisible())
            return;
        // Old cards waiting for deletion may still be found under the same name, so each match is
        // tested for being able to take the focus.
        for (QWidget *again : self->findChildren<QWidget *>(focusName)) {
            if (TvFocusPolicy::canTakeFocus(again)) {
                again->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        // The control is gone, for example after its user was deleted. The first control steps in
        // unless the focus has meanwhile settled on something visible in the dialog.
        if (self->m_first && (!now || !now->isVisible() || !self->isAncestorOf(now)))
            self->m_first->setFocus(Qt::OtherFocusReason);
    });
}

// Builds one card: a row with name and state, the password if it is revealed, and the line of
// buttons. It also sets m_first when asked to, so refresh() must clear that before the cards are
// made.
QWidget *UsersDialog::makeCard(const SavedAccount &account, int index, bool current, bool first, bool focusReveal)
{
    // Names carry the card's index, such as "user-row-0". refresh() finds the control to focus by
    // these names, so each control must keep the same one from build to build.
    auto key = [index](const char *name) { return QStringLiteral("%1-%2").arg(QLatin1String(name)).arg(index); };
    AppState &st = state();
    const bool xtream = account.source().kind() == ProviderKind::xtream;
    const QString id = account.id();

    auto *cardWidget = new UserCardBox(m_scroll->widget());
    cardWidget->setObjectName(key("user-card"));
    auto *column = new QVBoxLayout(cardWidget);
    column->setContentsMargins(qRound(Ui::u(6)), qRound(Ui::u(6)), qRound(Ui::u(6)), qRound(Ui::u(8)));
    column->setSpacing(qRound(Ui::u(6)));

    auto *row = new FocusTile(cardWidget);
    row->setObjectName(key("user-row"));
    row->setFocusedScale(1.0);
    row->setRadius(Ui::u(12));
    auto *look = new QWidget;
    auto *line = new QHBoxLayout(look);
    line->setContentsMargins(qRound(Ui::u(12)), qRound(Ui::u(10)), qRound(Ui::u(12)), qRound(Ui::u(10)));
    line->setSpacing(qRound(Ui::u(14)));
    line->addWidget(new GlyphLabel(Glyph{current ? QStringLiteral("check_circle") : QStringLiteral("person_outline")},
                                   current ? N3::accent() : N3::muted(), Ui::u(26), look));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(qRound(Ui::u(2)));
    QLabel *title = usersLine(account.name(), 16, N3::text(), look, QFont::Bold);
    title->setObjectName(key("user-name"));
    title->setWordWrap(false);
    // Xtream accounts are told apart by their login, the others by the default name of their
    // source.
    QString subtitle = xtream ? account.source().username() : account.source().defaultName();
    // The expiry comes from the state's information on the active account, so no other card can
    // show one.
    if (current)
        subtitle += QStringLiteral(" · ") + expiryText(st.sources().accountInfo(), st.clock());
    QLabel *sub = usersLine(subtitle, 13, N3::muted(), look);
    sub->setObjectName(key("user-subtitle"));
    sub->setWordWrap(false);
    texts->addWidget(title);
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    // While a switch runs, the spinner takes the place of the mark on the card being switched to.
    if (m_switching == id) {
        auto *spin = new Spinner(20, look);
        spin->setObjectName(key("user-switching"));
        line->addWidget(spin);
    } else if (current) {
        QLabel *mark = usersLine(Luro::tr(QStringLiteral("Current")), 14, N3::accent(), look, QFont::DemiBold);
        mark->setObjectName(key("user-current"));
        mark->setWordWrap(false);
        line->addWidget(mark);
    } else {
        QLabel *mark = usersLine(Luro::tr(QStringLiteral("Switch")), 14, N3::accent(), look, QFont::Bold);
        mark->setObjectName(key("user-switch"));
        mark->setWordWrap(false);
        line->addWidget(mark);
        line->addWidget(new GlyphLabel(Glyph{QStringLiteral("chevron_right")}, N3::accent(), Ui::u(22), look));
    }
    row->setContent(look);
    if (current) {
        // The current user has nothing to switch to, so its row is no focus stop and gets no tap
        // action.
        row->setFocusPolicy(Qt::NoFocus);
    } else {
        QPointer<UsersDialog> self = this;
        // The account is captured by value, as the reference points into a list that is gone once
        // refresh() returns.
        row->setOnTap([self, account] {
            if (self)
                detach(self->switchTo(account), QStringLiteral("Switch user"));
        });
    }
    column->addWidget(row);
    if (first)
        m_first = row;

    // The password is put into a label just while it is revealed; otherwise no widget of the card
    // holds it.
    if (xtream && m_revealed.contains(id)) {
        QLabel *password = new QLabel(cardWidget);
        password->setObjectName(key("user-password"));
        password->setTextFormat(Qt::PlainText);
        password->setText(Luro::tr(QStringLiteral("Password")) + QStringLiteral(": ") + account.source().password());
        password->setFont(Layout::textFont(14, QFont::Bold));
        password->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
        // It can be marked with the mouse for copying, but takes no part in moving the focus.
        password->setTextInteractionFlags(Qt::TextSelectableByMouse);
        password->setFocusPolicy(Qt::NoFocus);
        password->setContentsMargins(qRound(Ui::u(12)), 0, qRound(Ui::u(12)), 0);
        column->addWidget(password);
    }

    QWidget *buttonRow = nullptr;
    // The call also sets buttonRow, which the buttons need as their parent and the TvGroup below
    // takes in.
    QHBoxLayout *buttons = homeButtonLine(cardWidget, &buttonRow);
    if (xtream) {
        const bool shown = m_revealed.contains(id);
        auto *reveal = cardButton(Luro::tr(shown ? QStringLiteral("Hide password") : QStringLiteral("Show password")),
                                  shown ? "visibility_off" : "visibility", buttonRow);
        reveal->setObjectName(key("user-reveal"));
        connect(reveal, &QPushButton::clicked, this, [this, id] { toggleReveal(id); });
        reveal->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed); // the longest label keeps its room
        buttons->addWidget(reveal);
        buttons->addStretch();
        if (focusReveal)
            m_first = reveal;
    }
    auto *editButton = cardButton(Luro::tr(QStringLiteral("Edit user")), "edit", buttonRow);
    editButton->setObjectName(key("user-edit"));
    auto *deleteButton = cardButton(Luro::tr(QStringLiteral("Delete")), "delete", buttonRow);
    deleteButton->setObjectName(key("user-delete"));
    deleteButton->setTint(N3::danger());
    QPointer<UsersDialog> self = this;
    // Like the switch, this captures the account by value and runs detached, since a click handler
    // cannot wait for the form.
    connect(editButton, &QPushButton::clicked, this, [self, account] {
        if (self)
            detach(self->edit(account), QStringLiteral("Edit user"));
    });
    connect(deleteButton, &QPushButton::clicked, this, [self, account] {
        if (self)
            detach(self->remove(account), QStringLiteral("Delete user"));
    });
    buttons->addWidget(editButton);
    buttons->addStretch();
    buttons->addWidget(deleteButton);
    column->addWidget(new TvGroup(buttonRow, cardWidget));
    return cardWidget;
}

// remove() tells whether the id was there: the first call finds nothing and adds it, the next one
// takes it out again.
void UsersDialog::toggleReveal(const QString &id)
{
    if (!m_revealed.remove(id))
        m_revealed.insert(id);
    refresh();
}

void UsersDialog::close()
{
    // The signal is sent from the callback given to dismiss(), and it is what show() waits for.
    dismiss([&] { Q_EMIT closed(); });
}

void UsersDialog::addUser()
{
    // The navigator and the services are fetched before close(), so that nothing after it reads
    // from the dialog.
    QPointer<Navigator> nav = Navigator::of(this);
    SignInServices &signIn = m_signIn;
    close();
    if (!nav)
        return;
    LoginScreen::Flags flags;
    // Tells the sign-in page that a source is being added.
    flags.addingSource = true;
    auto *page = new LoginScreen(signIn, flags, nav);
    detach(nav->push(page, fadeRoute(QStringLiteral("LoginScreen"))), QStringLiteral("Add user"));
}

// Marks the card as switching, lets the state change the account, then closes on success or shows
// the error on failure. The account is taken by value because the coroutine outlives the tap that
// started it.
QCoro::Task<void> UsersDialog::switchTo(SavedAccount account)
{
    // One switch at a time: the state would run a second one beside the first.
    if (m_switching || isDismissed())
        co_return;
    QPointer<UsersDialog> self = this;
    AppState &st = state();
    m_switching = account.id();
    m_error.reset();
    // Shows the spinner and removes an earlier error before the wait begins.
    refresh();
    std::exception_ptr failure;
    try {
        auto switching = st.accounts().switchAccount(account);
        co_await std::move(switching);
    } catch (...) {
        // Stored rather than handled on the spot, so that the check for a closed dialog below
        // covers success and failure alike.
        failure = std::current_exception();
    }
    if (!self || self->isDismissed())
        co_return;
    // Cleared before the refresh, so that the spinner goes and another switch can start.
    self->m_switching.reset();
    if (!failure) {
        self->close();
        co_return;
    }
    self->m_error = usersFailure(failure);
    self->refresh();
}

// Opens the form over the list and waits for it to close. The form saves by itself, so nothing of
// the dialog is needed after the wait.
QCoro::Task<void> UsersDialog::edit(SavedAccount account)
{
    if (isDismissed())
        co_return;
    auto editing = UserEditForm::open(this, std::move(account));
    co_await std::move(editing);
}

// Asks first, then removes either this one account or everything saved, and leaves for the first
// page if that signed the user out.
QCoro::Task<void> UsersDialog::remove(SavedAccount account)
{
    if (isDismissed())
        co_return;
    QPointer<UsersDialog> self = this;
    AppState &st = state();
    // A blank name would leave a gap in the question, so the source's default name stands in.
    const QString name = account.name().trimmed().isEmpty() ? account.source().defaultName() : account.name();
    auto asking = DeleteUserQuestion::ask(this, name);
    // There are three outcomes: no answer ends here with nothing removed, true takes the branch
    // that forgets everything, and false removes the one account.
    const std::optional<bool> yes = co_await std::move(asking);
    if (!yes || !self || self->isDismissed())
        co_return;
    std::exception_ptr failure;
    try {
        if (*yes) {
            auto forgetting = st.accounts().signOutAndForget();
            const bool done = co_await std::move(forgetting);
            // Turns a refused removal into an exception, so that it is reported along the same
            // path as the others.
            if (!done)
                throw LuroError(QStringLiteral("Could not remove the saved master profile. Try again."));
        } else {
            auto removing = st.accounts().removeAccount(account);
            co_await std::move(removing);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->isDismissed())
        co_return;
    if (failure) {
        self->m_error = usersFailure(failure);
        self->refresh();
        co_return;
    }
    // Without a signed-in user the page below no longer applies. The navigator is looked up before
    // close(), and held weakly because closing comes before its use.
    if (st.phase() == AppPhase::loggedOut) {
        QPointer<Navigator> nav = Navigator::of(self);
        self->close();
        if (nav)
            nav->popToFirst();
    }
}

// ---- UserEditForm ----

UserEditForm::UserEditForm(SavedAccount account, QWidget *parent)
    : OverlayBase(20, parent), m_account(std::move(account)), m_name(new TvTextField),
      m_error(nullptr), m_cancel(nullptr), m_save(nullptr)
{
    setObjectName(QStringLiteral("edit-user"));
    QWidget *box = panel();
    // Refers to the member, since the constructor's account parameter has been moved from.
    const ProviderConfig &source = m_account.source();
    const ProviderKind kind = source.kind();
    QVBoxLayout *column = homeDialogColumn(this, box, std::nullopt, QMarginsF(24, 22, 24, 18), 14);
    column->addWidget(homeDialogTitle(Luro::tr(QStringLiteral("Edit user")), box));

    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    const int width = std::min(qRound(Ui::u(500)), qRound(Ui::screen().width() * 0.9) - qRound(Ui::u(48)));
    content->setMinimumWidth(width);
    auto *fields = new QVBoxLayout(content);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(qRound(Ui::u(10)));
    // Puts a label above a field and adds both to the form. The fields are created without a
    // parent and get it here, along with the object name.
    auto labelled = [&](const QString &label, TvTextField *field, const char *key) {
        auto *block = new QVBoxLayout;
        block->setSpacing(qRound(Ui::u(4)));
        block->addWidget(SignInLook::fieldLabel(Luro::tr(label), content));
        field->setParent(content);
        field->setObjectName(QLatin1String(key));
        block->addWidget(field);
        fields->addLayout(block);
    };

    m_name->setText(m_account.name());
    m_name->setTextInputAction(TvTextField::Action::next);
    labelled(QStringLiteral("User name"), m_name, "edit-user-name");

    // Each kind of source gets its own fields and the pointers of the other kinds stay unset, so
    // saveSteps() must branch on the kind in the same way before reading them.
    if (kind == ProviderKind::xtream) {
        // Holds the address that the field edits; saveSteps() reads the full address from this
        // object, not from the field.
        m_server = new ServerAddress(source.address(), this);
        m_serverField = new ServerAddressField(*m_server, content);
        m_serverField->setObjectName(QStringLiteral("edit-user-server"));
        m_serverField->setTextInputAction(TvTextField::Action::next);
        fields->addWidget(m_serverField);

        m_user = new TvTextField;
        m_user->setText(source.username());
        m_user->setTextInputAction(TvTextField::Action::next);
        m_user->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
        m_user->setProperty("autofillHints", QStringList{QStringLiteral("username")});
        labelled(QStringLiteral("Username"), m_user, "edit-user-login");

        m_password = new TvTextField;
        m_password->setText(source.password());
        m_password->setObscureText(true);
        // The last field of each kind ends with "done" and saves when submitted; the fields before
        // it lead on to the next.
        m_password->setTextInputAction(TvTextField::Action::done);
        m_password->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
        m_password->setProperty("autofillHints", QStringList{QStringLiteral("password")});
        m_password->setOnSubmitted([this](const QString &) { save(); });
        // Laid out by hand instead of through labelled(), because the password shares its line
        // with the button that shows it.
        auto *block = new QVBoxLayout;
        block->setSpacing(qRound(Ui::u(4)));
        block->addWidget(SignInLook::fieldLabel(Luro::tr(QStringLiteral("Password")), content));
        auto *passwordLine = new QHBoxLayout;
        passwordLine->setSpacing(qRound(Ui::u(8)));
        m_password->setParent(content);
        m_password->setObjectName(QStringLiteral("edit-user-password"));
        passwordLine->addWidget(m_password, 1);
        auto *eye = makeIconButton(QStringLiteral("visibility"), QStringLiteral("Show password"), N3::text());
        eye->setParent(content);
        eye->setObjectName(QStringLiteral("edit-user-eye"));
        eye->setAutoDefault(true); // OK presses it
        connect(eye, &QPushButton::clicked, this, [this] { flipPassword(); });
        m_eye = eye;
        passwordLine->addWidget(eye, 0, Qt::AlignVCenter);
        block->addLayout(passwordLine);
        fields->addLayout(block);
    } else if (kind == ProviderKind::m3u) {
        m_address = new TvTextField;
        m_address->setText(source.address());
        m_address->setTextInputAction(TvTextField::Action::next);
        m_address->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
        labelled(QStringLiteral("Link to your playlist"), m_address, "edit-user-address");
        m_guide = new TvTextField;
        // An absent guide address appears as an empty field.
        m_guide->setText(source.xmltv().value_or(QString()));
        m_guide->setTextInputAction(TvTextField::Action::done);
        m_guide->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
        m_guide->setOnSubmitted([this](const QString &) { save(); });
        labelled(QStringLiteral("TV guide address (optional)"), m_guide, "edit-user-guide");
    } else {
        m_address = new TvTextField;
        m_address->setText(source.address());
        m_address->setTextInputAction(TvTextField::Action::next);
        m_address->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
        labelled(QStringLiteral("Portal address"), m_address, "edit-user-address");
        m_mac = new TvTextField;
        m_mac->setText(source.mac().value_or(QString()));
        m_mac->setTextInputAction(TvTextField::Action::done);
        m_mac->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
        m_mac->setOnSubmitted([this](const QString &) { save(); });
        labelled(QStringLiteral("Device ID (MAC address)"), m_mac, "edit-user-mac");
    }
    // Sits at the end of the scrolled fields and stays hidden until setError() gets a text.
    m_error = usersLine({}, 14, N3::danger(), content);
    m_error->setObjectName(QStringLiteral("edit-user-error"));
    m_error->hide();
    fields->addWidget(m_error);

    const int maxHeight = qRound(Ui::screen().height() * 0.62);
    column->addWidget(contentScroll(content, maxHeight, width, box));

    const HomeDialogActions actions =
        homeDialogActions(box, column, QStringLiteral("Cancel"), PageButton::Look::text, "edit-user-cancel",
                          QStringLiteral("Save changes"), "edit-user-save", Glyph{QStringLiteral("save")});
    m_cancel = actions.back;
    m_save = actions.main;
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });

    FocusTile::markHost(this);
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
}

UserEditForm::~UserEditForm() = default;

// Shows the form with the focus on the name, and finishes when it closes, whether by cancelling or
// after a successful save.
QCoro::Task<void> UserEditForm::open(QWidget *context, SavedAccount account)
{
    if (!context)
        co_return;
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<UserEditForm> form = new UserEditForm(std::move(account), host);
    form->enter(context, form->m_name);
    co_await qCoro(form.data(), &UserEditForm::closed);
}

QString UserEditForm::errorText() const
{
    // The label keeps its last text while hidden, so its visibility decides whether there is an
    // error.
    return m_error->isVisible() ? m_error->text() : QString();
}

void UserEditForm::close()
{
    dismiss([&] { Q_EMIT closed(); });
}

void UserEditForm::flipPassword()
{
    // The icon and the hint name what the next press does: with the password hidden, the button
    // offers to show it.
    m_passwordHidden = !m_passwordHidden;
    m_password->setObscureText(m_passwordHidden);
    // The icon button's label is its glyph's name in the icon font.
    auto *eye = static_cast<QPushButton *>(m_eye);
    eye->setText(m_passwordHidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"));
    eye->setToolTip(Luro::tr(m_passwordHidden ? QStringLiteral("Show password") : QStringLiteral("Hide password")));
}

// Locks the buttons and the server address during a save. m_saving is needed besides, because
// submitting a text field calls save() without going through the disabled button.
void UserEditForm::setSaving(bool on)
{
    m_saving = on;
    m_cancel->setEnabled(!on);
    m_save->setEnabled(!on);
    m_save->setBusy(on);
    // Exists for Xtream accounts alone.
    if (m_serverField)
        m_serverField->setActive(!on);
}

void UserEditForm::setError(const QString &text)
{
    m_error->setText(text);
    // An empty text hides the label, which is how saveSteps() clears an old error.
    m_error->setVisible(!text.isEmpty());
}

// Common entry for the save button and for submitting the last field; a call during a running
// save, or after the form has closed, does nothing.
void UserEditForm::save()
{
    if (m_saving || isDismissed())
        return;
    detach(saveSteps(), QStringLiteral("Save user"));
}

// Works in four steps: build the new source from the fields, ask about the connection, update the
// account, then close or report. Wrong input ends it in the first step, before anything is stored.
QCoro::Task<void> UserEditForm::saveSteps()
{
    QPointer<UserEditForm> self = this;
    std::optional<ProviderConfig> config;
    const ProviderKind kind = m_account.source().kind();
    try {
        if (kind == ProviderKind::xtream) {
            const std::optional<XtreamCredentials> creds =
                XtreamCredentials::parse(m_server->full(), m_user->text(), m_password->text());
            // parse() gives no value when the entries cannot be used, and the form stays open for
            // correcting them.
            if (!creds) {
                setError(Luro::tr(QStringLiteral("Enter the server address, username and password.")));
                co_return;
            }
            config = ProviderConfig::xtream(creds->server, creds->username, creds->password);
        } else if (kind == ProviderKind::m3u) {
            config = ProviderConfig::m3u(m_address->text(), m_guide->text());
        } else {
            config = ProviderConfig::stalker(m_mac->text(), m_address->text());
        }
    } catch (const FormatError &e) {
        // The m3u and stalker sources have no check of their own above; a FormatError raised while
        // building one ends here as a message in the form.
        setError(Luro::tr(e.message()));
        co_return;
    }
    auto asking = confirmCleartextProvider(this, *config);
    const bool go = co_await std::move(asking);
    // A refusal leaves the form open as it was, with the entries kept.
    if (!go || !self || self->isDismissed())
        co_return;
    AppState &st = AppScope::read(this);
    // Set after the question, so that the form is not shown as busy while the user is still
    // deciding.
    setSaving(true);
    setError({});
    std::exception_ptr failure;
    try {
        // The account as it was when the form opened tells the state which one to change; the name
        // and the source are the new values.
        auto updating = st.accounts().updateSourceAccount(m_account, m_name->text(), *config);
        co_await std::move(updating);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || self->isDismissed())
        co_return;
    if (!failure) {
        self->close();
        co_return;
    }
    // The fields keep what was typed, so the user can correct it and save again.
    self->setSaving(false);
    self->setError(usersFailure(failure));
}

// ---- DeleteUserQuestion ----

DeleteUserQuestion::DeleteUserQuestion(const QString &explanation, QWidget *parent) : OverlayBase(20, parent)
{
    setObjectName(QStringLiteral("delete-user"));
    QWidget *box = panel();
    QVBoxLayout *column = homeDialogColumn(this, box, 480, QMarginsF(24, 22, 24, 18), 14);
    column->addWidget(homeDialogTitle(Luro::tr(QStringLiteral("Delete your master profile too?")), box));
    QLabel *text = usersLine(explanation, 15, N3::muted(), box);
    text->setObjectName(QStringLiteral("delete-user-text"));
    column->addWidget(text);

    const HomeDialogActions actions =
        homeDialogActions(box, column, QStringLiteral("No, keep master"), PageButton::Look::text, "delete-user-no",
                          QStringLiteral("Yes, delete master"), "delete-user-yes");
    // The answer that keeps the master copy takes the place of the back button, and the proxy set
    // below gives it the focus first, so pressing OK straight away does not delete it.
    m_no = actions.back;
    actions.main->setTint(N3::danger());
    // Each button closes with its own answer, which askAbout() hands back to the caller.
    connect(m_no, &QPushButton::clicked, this, [this] { close(false); });
    connect(actions.main, &QPushButton::clicked, this, [this] { close(true); });
    installEventFilter(new TvFocusPolicy(this));
    returnFocusOnDismiss();
    setFocusProxy(m_no);
}

// Shows the question with the given text and returns what close() was given. The context must not
// be null, as its window serves as the host when there is no Navigator.
QCoro::Task<std::optional<bool>> DeleteUserQuestion::askAbout(QWidget *context, QString explanation)
{
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<DeleteUserQuestion> question = new DeleteUserQuestion(explanation, host);
    // The focus proxy is the "No" button set up in the constructor.
    question->enter(context, question->focusProxy());
    const auto answer = co_await qCoro(question.data(), &DeleteUserQuestion::answered);
    co_return answer;
}

// Asks before one user is deleted; the name replaces {0} in the text. "Yes" means more than that
// user, and remove() treats it so by forgetting everything.
QCoro::Task<std::optional<bool>> DeleteUserQuestion::ask(QWidget *context, QString name)
{
    return askAbout(context, Luro::tr(QStringLiteral("Yes removes every saved user and profile on this device, "
                                                              "plus the master copy. No removes only {0} here and keeps "
                                                              "the master copy for later."),
                                               {name}));
}

// The same question put for signing out: both answers sign out according to the text, and they
// differ in whether the master copy is kept.
QCoro::Task<std::optional<bool>> DeleteUserQuestion::askBeforeSignOut(QWidget *context)
{
    return askAbout(context, Luro::tr(QStringLiteral("Yes removes the saved master copy as well as signing out. "
                                                              "No signs out here but keeps the master copy, so you can "
                                                              "load it when you return.")));
}

// The value may be empty, meaning that no choice was made; remove() then leaves everything as it
// is.
void DeleteUserQuestion::close(std::optional<bool> yes)
{
    dismiss([&] { Q_EMIT answered(yes); });
}
