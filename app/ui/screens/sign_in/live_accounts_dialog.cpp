/*
 * Shows the TV accounts in an overlay where the viewer can add one or remove an extra one. The
 * constructor builds the fixed frame with an empty row column, and refresh() fills that column
 * from the app state, so the rows are a picture of the state and hold no edits. Adding and
 * removing run as detached coroutines: remove() asks first and then hands the account to the
 * state's accounts, while addAnother() closes the dialog before the sign-in page is pushed. show()
 * opens the dialog and completes on the closed() signal, which close() sends.
 */
#include "ui/screens/sign_in/live_accounts_dialog.h"

#include "i18n.h"
#include "platform/detach.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/navigation/player_page.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/sign_in/live_accounts.h"
#include "ui/screens/sign_in/login_screen.h"
#include "ui/screens/sign_in/sign_in_services.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QApplication>
#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The first text of each choice is the id that comes back as the answer. remove() compares it with
// "remove", so that id must stay the same in both places, while the label is translated and free
// to change.
QList<DialogChoice> removeChoices()
{
    return {{QStringLiteral("keep"), Luro::tr(QStringLiteral("Keep it")), QStringLiteral("remove-keep"), false, true},
            {QStringLiteral("remove"), Luro::tr(QStringLiteral("Remove")), QStringLiteral("remove-yes"), true, false}};
}

// The flag makes the form word itself for an extra account, for example "Add account" on its main
// button instead of "Sign in".
LoginScreen *addAccountPage(SignInServices &services, Navigator *nav)
{
    LoginScreen::Flags flags;
    flags.addingLiveAccount = true;
    return new LoginScreen(services, flags, nav);
}

// One account of the list: its state icon, its name and its expiry or trouble line.
QWidget *accountRow(const LiveAccountRow &row, int index, const Clock &clock, QWidget *parent)
{
    auto *line = new QWidget(parent);
    // The number is the position in the list, so "account-row-0" is the main account. After a
    // removal the rows are made again and the numbers close up.
    line->setObjectName(QStringLiteral("account-row-%1").arg(index));
    auto *across = new QHBoxLayout(line);
    across->setContentsMargins(0, qRound(Ui::u(6)), 0, qRound(Ui::u(6)));
    across->setSpacing(qRound(Ui::u(14)));
    auto *icon = new GlyphLabel(Glyph{row.down ? QStringLiteral("error") : QStringLiteral("check_circle")},
                                row.down ? N3::danger() : N3::accent(), 26, line);
    icon->setObjectName(QStringLiteral("account-icon"));
    across->addWidget(icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(qRound(Ui::u(2)));
    // The position alone marks the main account, which works because liveAccountRows() puts it
    // first. A main account named Home reads "Home (main)".
    const QString name = index == 0 ? Luro::tr(QStringLiteral("{0} (main)"), {row.name}) : row.name;
    QLabel *title = SignInLook::text(name, 16, line, false, 700);
    title->setObjectName(QStringLiteral("account-title"));
    texts->addWidget(title);
    QString subtitle;
    std::optional<QColor> colour;
    // Trouble outranks expiry: an account that is down shows no end date, even when its date is
    // known.
    if (row.down) {
        subtitle = Luro::tr(QStringLiteral("Not answering right now"));
        colour = N3::danger();
    } else {
        subtitle = expiryText(row.info, clock);
        colour = expiryColour(expiryDaysLeft(row.info, clock));
    }
    QLabel *sub = SignInLook::text(subtitle, 14, line, false, 400);
    sub->setObjectName(QStringLiteral("account-subtitle"));
    // An account without a special expiry colour falls back to the normal text colour, so the
    // style sheet always gets a valid colour name.
    sub->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;").arg(colour.value_or(N3::text()).name()).arg(qRound(Ui::u(14))));
    texts->addWidget(sub);
    across->addLayout(texts, 1);
    return line;
}

} // namespace

// Builds everything except the rows. The order matters at the end, because refresh() uses the
// list, the scroll area and the add button.
LiveAccountsDialog::LiveAccountsDialog(SignInServices &services, QWidget *parent)
    : OverlayBase(20, parent), m_services(services)
{
    setObjectName(QStringLiteral("live-accounts-dialog"));
    returnFocusOnDismiss();
    QWidget *box = panel();
    centreInOverlay(this, box);
    // The extra 48 matches the two side margins of 24 set on the column below, so the texts get
    // the full 480 units. On a small screen the second limit wins: 400 pixels of width give a
    // panel of 368.
    box->setFixedWidth(qMin(qRound(Ui::u(480) + 48), qRound(Ui::screen().width() * 0.92)));

    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *content = new QWidget;
    m_content = content;
    content->setObjectName(QStringLiteral("live-accounts-content"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(qRound(Ui::u(12)));
    QLabel *title = SignInLook::text(Luro::tr(QStringLiteral("Your TV accounts")), 20, content, false, 800);
    title->setObjectName(QStringLiteral("dialog-title"));
    column->addWidget(title);
    column->addWidget(SignInLook::text(Luro::tr(QStringLiteral("Channels from every account show together. If one "
                                                               "stops working, Luro plays the channel from another.")),
                                       14, content, true));
    // This box is the parent of the row widgets. refresh() finds it again through
    // m_list->parentWidget(), so the layout has to stay installed on it.
    auto *rowsBox = new QWidget(content);
    m_list = new QVBoxLayout(rowsBox);
    m_list->setContentsMargins(0, 0, 0, 0);
    m_list->setSpacing(qRound(Ui::u(4)));
    column->addWidget(new TvGroup(rowsBox, content));

    auto *buttons = new QWidget(content);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, qRound(Ui::u(8)), 0, 0);
    row->addStretch();
    m_close = new PageButton(Luro::tr(QStringLiteral("Close")), PageButton::Look::outlined, buttons);
    m_close->setObjectName(QStringLiteral("accounts-close"));
    m_add = new PageButton(Luro::tr(QStringLiteral("Add another account")), PageButton::Look::filled, buttons,
                           Glyph{QStringLiteral("add")});
    m_add->setObjectName(QStringLiteral("accounts-add"));
    row->addWidget(m_close);
    row->addWidget(m_add);
    column->addWidget(new TvGroup(buttons, content));

    m_scroll = SignInLook::scrollArea(content, box);
    // QScrollArea::setWidget() turns this fill on, so switching it off has to come after the
    // content is in the scroll area.
    content->setAutoFillBackground(false); // the panel's surface shows through
    outer->addWidget(m_scroll);

    connect(m_close, &QPushButton::clicked, this, [this] { close(); });
    connect(m_add, &QPushButton::clicked, this, [this] { addAnother(); });
    // Focus given to the dialog as a whole lands on the add button.
    setFocusProxy(m_add);
    AppScope::of(this);
    refresh();
}

// Throws away the row widgets and builds new ones from the state, then sets the height and puts
// the focus back. It can run at any time while the dialog is open; once dismissed, the dialog
// keeps the rows it last had.
void LiveAccountsDialog::refresh()
{
    if (isDismissed())
        return;
    const AppState &state = AppScope::read(this);
    // The focused row keeps its place through the rebuild.
    int focusedRow = -1;
    // The focus sits on a button inside a row, hence the ancestor test. It must be read before the
    // old rows are hidden, because hiding a focused widget moves the focus away. The value stays
    // -1 when the focus is elsewhere, and then it is left alone.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i]->isAncestorOf(QApplication::focusWidget()))
            focusedRow = i;
    }
    for (QWidget *old : m_rows) {
        // Hiding takes the row out of the layout's sums at once, so fitHeight() below does not
        // count it. The deletion waits for the event loop, since this may run while a button of
        // that very row is still handling its click.
        old->hide();
        old->deleteLater();
    }
    m_rows.clear();
    const QList<LiveAccountRow> rows = liveAccountRows(state);
    for (int i = 0; i < rows.size(); ++i) {
        QWidget *line = accountRow(rows[i], i, state.clock(), m_list->parentWidget());
        // The main account carries no saved account, so its row gets no Remove button.
        if (const std::optional<SavedAccount> account = rows[i].account) {
            QPushButton *remove = makeIconButton(QStringLiteral("delete"), QStringLiteral("Remove"), N3::text());
            remove->setObjectName(QStringLiteral("account-remove"));
            remove->setAutoDefault(true); // OK presses it
            line->layout()->addWidget(remove);
            // The lambda keeps its own copy of the account, so the button removes the right one
            // whatever its place in the list is.
            connect(remove, &QPushButton::clicked, this, [this, account = *account] {
                detach(this->remove(account), QStringLiteral("Remove TV account"));
            });
        }
        m_list->addWidget(line);
        m_rows.append(line);
    }
    fitHeight();
    if (focusedRow >= 0) {
        // The index is cut to the last row. With the focus in row 2 of three and that row removed,
        // two rows are left and the focus goes to row 1. Row 0 has no button, so there the focus
        // goes to the add button, as it does when the list is empty and value() gives null.
        QWidget *again = m_rows.value(qMin(focusedRow, int(m_rows.size()) - 1));
        QWidget *target = again ? again->findChild<QPushButton *>() : nullptr;
        (target ? target : static_cast<QWidget *>(m_add))->setFocus(Qt::OtherFocusReason);
    }
}

// Has to run after each change of the rows, because the height is fixed and does not follow the
// content by itself.
void LiveAccountsDialog::fitHeight()
{
    // The wrapped lines need the width they get to tell their height.
    const int wanted = m_content->layout()->totalHeightForWidth(panel()->width());
    // On a screen 1080 high the limit is 929: a content of 600 gets 600, and one of 1200 gets 929
    // and scrolls.
    const int most = qRound(Ui::screen().height() * 0.86);
    m_scroll->setFixedHeight(qMin(wanted, most));
}

void LiveAccountsDialog::showEvent(QShowEvent *event)
{
    OverlayBase::showEvent(event);
    if (m_checked)
        return;
    // Set before the check is queued, so hiding and showing the dialog again does not ask the
    // sources a second time.
    m_checked = true;
    // After the first frame: the rows show at once and refresh when the answers come.
    QTimer::singleShot(0, this, [self = QPointer<LiveAccountsDialog>(this)] {
        if (self)
            detach(AppScope::read(self).accounts().checkLiveExtras(), QStringLiteral("TV accounts check"));
    });
}

void LiveAccountsDialog::addAnother()
{
    // The rows include the main account, so with a limit of 4 the main one and three extra ones
    // are the most. The dialog stays open and explains why.
    if (m_rows.size() >= kAccountLimit) {
        m_services.showSnack(this, Luro::tr(QStringLiteral("You can have up to {0} TV accounts."), {kAccountLimit}));
        return;
    }
    // The navigator and the services are put in locals first, so that nothing is read from this
    // dialog after close().
    QPointer<Navigator> nav = Navigator::of(this);
    SignInServices &services = m_services;
    close();
    if (nav)
        detach(addLiveAccount(nav, services), QStringLiteral("Add TV account"));
}

// Takes the account by value, because the coroutine must own it across the question: the copy in
// the button's lambda goes away when refresh() replaces the rows.
QCoro::Task<void> LiveAccountsDialog::remove(SavedAccount account)
{
    QPointer<LiveAccountsDialog> self(this);
    const QList<DialogChoice> choices = removeChoices();
    auto asking = OverlayDialog::ask(this, Luro::tr(QStringLiteral("Remove {0}?"), {account.name()}),
                                     Luro::tr(QStringLiteral("Its channels leave your list. You can add it again any time.")),
                                     choices, QStringLiteral("remove-dialog"));
    const std::optional<QString> answer = co_await std::move(asking);
    // An answer of none also differs from "remove", so anything but a clear yes ends here. The
    // dialog may have been deleted or dismissed while the question was open, so it is checked
    // before the state is read through it.
    if (answer != QStringLiteral("remove") || !self || self->isDismissed())
        co_return;
    // No row is taken out here. The list follows when refresh() next reads the state.
    auto removing = AppScope::read(self).accounts().removeLiveExtra(std::move(account));
    co_await std::move(removing);
}

// The signal goes out from the callback given to dismiss(), and it is what lets show() complete.
void LiveAccountsDialog::close()
{
    dismiss([&] { Q_EMIT closed(); });
}

QCoro::Task<void> LiveAccountsDialog::show(QWidget *context, SignInServices &services)
{
    Navigator *nav = Navigator::of(context);
    // Without a navigator above the context, the dialog covers the whole window instead of the
    // page stack.
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<LiveAccountsDialog> dialog = new LiveAccountsDialog(services, host);
    dialog->enter(context, dialog->addButton());
    co_await qCoro(dialog.data(), &LiveAccountsDialog::closed);
}

// Completes at once, with nothing pushed, when the context has no navigator.
QCoro::Task<void> addLiveAccount(QWidget *context, SignInServices &services)
{
    QPointer<Navigator> nav = Navigator::of(context);
    if (!nav)
        co_return;
    auto pushing = nav->push(addAccountPage(services, nav), fadeRoute(QStringLiteral("LoginScreen")));
    co_await std::move(pushing);
}
