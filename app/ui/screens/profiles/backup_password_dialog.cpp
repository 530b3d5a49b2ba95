/*
 * Asks for a backup's password in an overlay and uses the answer to open the backup. Every answer,
 * given or cancelled, passes through close(), whose answered signal wakes the coroutine waiting in
 * ask(). unlockBackupCopy() builds on that: it asks, hands the password to the backups service and
 * returns the opened backup or none. The dialog checks only the length; whether the password fits
 * shows when the service tries it, after the dialog has been answered.
 */
#include "ui/screens/profiles/backup_password_dialog.h"

#include "i18n.h"
#include "state/app_state.h"
#include "state/backups.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

BackupPasswordDialog::BackupPasswordDialog(QWidget *parent)
    : OverlayBase(20, parent), m_field(new TvTextField(panel())), m_error(new QLabel(panel()))
{
    setObjectName(QStringLiteral("backup-password-dialog"));
    returnFocusOnDismiss();
    QWidget *box = panel();
    centreInOverlay(this, box);
    // The scaled width is capped at nine tenths of the screen: on a screen 400 wide the panel gets
    // at most 360.
    box->setFixedWidth(qMin(qRound(Ui::u(460)), qRound(Ui::screen().width() * 0.9)));

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto *title = new QLabel(Luro::tr(QStringLiteral("Unlock backup")), box);
    title->setObjectName(QStringLiteral("dialog-title"));
    title->setStyleSheet(
        QStringLiteral("color:%1;font-size:%2px;font-weight:800;").arg(N3::text().name()).arg(qRound(Ui::u(20))));
    auto *text = new QLabel(Luro::tr(QStringLiteral("Enter the password used to protect this backup.")), box);
    text->setObjectName(QStringLiteral("dialog-text"));
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(15))));
    column->addWidget(title);
    column->addWidget(text);

    m_field->setObjectName(QStringLiteral("backup-password"));
    m_field->setObscureText(true);
    m_field->setTextInputAction(TvTextField::Action::done);
    m_field->setAutofocus(true);
    m_field->setArrowsLeave(true); // Down reaches the buttons with the remote
    // Confirming in the field takes the same path as "Unlock", so the length check applies to
    // both.
    m_field->setOnSubmitted([this](const QString &) { submit(); });
    column->addWidget(m_field);

    m_error->setObjectName(QStringLiteral("backup-password-error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::danger().name()).arg(qRound(Ui::u(14))));
    m_error->hide();
    column->addWidget(m_error);

    auto *buttons = new QWidget(box);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 6, 0, 0);
    row->addStretch();
    auto *cancelButton = new QPushButton(Luro::tr(QStringLiteral("Cancel")), buttons);
    cancelButton->setObjectName(QStringLiteral("backup-password-cancel"));
    cancelButton->setStyleSheet(dialogButtonSheet(false));
    auto *unlock = new QPushButton(Luro::tr(QStringLiteral("Unlock")), buttons);
    unlock->setObjectName(QStringLiteral("backup-password-unlock"));
    unlock->setStyleSheet(dialogButtonSheet(true));
    for (QPushButton *b : {cancelButton, unlock}) {
        b->setFocusPolicy(Qt::StrongFocus);
        row->addWidget(b);
    }
    // An empty optional stands for "cancelled", which the waiting caller can tell apart from any
    // typed text.
    connect(cancelButton, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    connect(unlock, &QPushButton::clicked, this, [this] { submit(); });
    column->addWidget(new TvGroup(buttons, box));
    // Focus given to the dialog as a whole ends up in the password field.
    setFocusProxy(m_field);
}

QString BackupPasswordDialog::errorText() const
{
    // The label counts as visible only while the dialog is on screen too, so a hidden dialog
    // reports no error.
    return m_error->isVisible() ? m_error->text() : QString();
}

void BackupPasswordDialog::submit()
{
    const QString typed = m_field->text();
    // Both limits are allowed lengths. QString counts UTF-16 units, so a character outside the
    // basic plane, such as most emoji, counts as two.
    if (typed.size() < kShortest || typed.size() > kLongest) {
        m_error->setText(Luro::tr(QStringLiteral("Use 12 or more characters.")));
        m_error->show();
        return;
    }
    close(typed);
}

void BackupPasswordDialog::close(std::optional<QString> password)
{
    // The signal is sent from within dismiss(), and the callback borrows the password by
    // reference, so it relies on being run before close() returns.
    dismiss([&] { Q_EMIT answered(std::move(password)); });
}

void BackupPasswordDialog::mousePressEvent(QMouseEvent *)
{
    // A click outside the panel leaves the question open.
}

QCoro::Task<std::optional<QString>> BackupPasswordDialog::ask(QWidget *context)
{
    Navigator *nav = Navigator::of(context);
    // Without a navigator around the context, its top-level window carries the overlay. The
    // context must not be null.
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<BackupPasswordDialog> dialog = new BackupPasswordDialog(host);
    dialog->enter(context, dialog->field());
    // Execution stops here until close() sends answered; an empty answer means the user cancelled.
    const auto answer = co_await qCoro(dialog.data(), &BackupPasswordDialog::answered);
    co_return answer;
}

QCoro::Task<std::optional<QString>> askBackupPassword(QWidget *context)
{
    auto asking = BackupPasswordDialog::ask(context);
    co_return co_await std::move(asking);
}

QCoro::Task<std::optional<FoundBackup>> unlockBackupCopy(QWidget *context, AppState &state, FoundBackup found,
                                                         std::function<void(const QString &)> showSnack)
{
    // An open backup returns before context, state or showSnack is used.
    if (!found.isLocked())
        co_return found;
    // Both waits below can outlast the screen that asked and the application state. These pointers
    // turn null when their object is deleted, so they are checked after waiting instead of the raw
    // arguments.
    QPointer<QWidget> caller(context);
    QPointer<AppState> alive(&state);
    auto asking = askBackupPassword(context);
    const std::optional<QString> password = co_await std::move(asking);
    // Cancelling ends quietly: the error message further down is only for a password that was
    // tried.
    if (!password || !alive)
        co_return std::nullopt;
    auto unlocking = state.backups().unlockBackup(std::move(found), *password);
    std::optional<FoundBackup> unlocked = co_await std::move(unlocking);
    // If the screen has been closed or hidden meanwhile, the failure is not announced, but the
    // caller still gets the empty result.
    if (!unlocked && caller && caller->isVisible())
        showSnack(Luro::tr(QStringLiteral("The password is incorrect or the backup is damaged.")));
    co_return unlocked;
}
