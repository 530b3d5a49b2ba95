/*
 * Shows the error that stopped startup, with a button that asks the app state to try again. The
 * state is looked up through AppScope at each use rather than stored. Showing the page reads the
 * error anew, and refresh() can also be called while it is visible.
 */
#include "ui/root/boot_failed_page.h"

#include "i18n.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/root/splash.h"
#include "ui/theme/n3.h"
#include "ui/ui_scale.h"
#include "ui/widgets/overlay_dialog.h"
#include "ui/widgets/tv_focus.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

BootFailedPage::BootFailedPage(QWidget *parent)
    : QWidget(parent), m_message(new QLabel(this)), m_retry(new QPushButton(this))
{
    setObjectName(QStringLiteral("bootFailed"));
    TvFocusPolicy::markScope(this);
    auto *column = new QVBoxLayout(this);
    column->setSpacing(qRound(Ui::u(22)));
    // The spare height is split 3 to 4 with the stretch at the end: of 700 px, 300 go above and
    // 400 below, which sets the content slightly above the middle.
    column->addStretch(3);
    column->addWidget(new Wordmark(30 * Ui::scale(), this), 0, Qt::AlignHCenter);
    m_message->setObjectName(QStringLiteral("bootFailedMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFixedWidth(qRound(Ui::u(560)));
    m_message->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::text().name()).arg(qRound(Ui::u(18))));
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    m_retry->setObjectName(QStringLiteral("bootRetry"));
    m_retry->setText(Luro::tr(QStringLiteral("Try again")));
    m_retry->setStyleSheet(dialogButtonSheet(true));
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addStretch(4);
    connect(m_retry, &QPushButton::clicked, this, [this] { AppScope::read(this).retryBoot(); });
}

void BootFailedPage::refresh()
{
    const std::optional<QString> &error = AppScope::read(this).bootError();
    // Without a boot error the message becomes blank, so an old text does not linger.
    m_message->setText(error.value_or(QString()));
}

void BootFailedPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
    // Focus goes to the button on every show, so a remote or keyboard can retry at once.
    m_retry->setFocus(Qt::OtherFocusReason);
}
