/*
 * Shows why the start failed and offers another try. The constructor builds a fixed column and
 * leaves the message empty; each show event then reads the boot error from the app state, sizes
 * the label to it and focuses the button. A click only asks the state to boot again.
 */
#include "ui/screens/root/boot_failed_page.h"

#include "i18n.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/root/splash.h"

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
    column->addStretch(3);
    column->addWidget(new Wordmark(30 * Ui::scale(), this), 0, Qt::AlignHCenter);
    m_message->setObjectName(QStringLiteral("bootFailedMessage"));
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setFixedWidth(qRound(Ui::u(560)));
    m_message->setFont(Layout::textFont(Ui::u(18)));
    QPalette colours = m_message->palette();
    colours.setColor(QPalette::WindowText, N3::text());
    m_message->setPalette(colours);
    column->addWidget(m_message, 0, Qt::AlignHCenter);
    m_retry->setObjectName(QStringLiteral("bootRetry"));
    m_retry->setText(Luro::tr(QStringLiteral("Try again")));
    m_retry->setStyleSheet(dialogButtonSheet(true));
    column->addWidget(m_retry, 0, Qt::AlignHCenter);
    // The spare height is shared 3 to 4 with the stretch above the mark, so 70 spare pixels become
    // 30 above and 40 below, and the content sits a little above the middle.
    column->addStretch(4);
    connect(m_retry, &QPushButton::clicked, this, [this] { AppScope::read(this).retryBoot(); });
}

void BootFailedPage::refresh()
{
    const std::optional<QString> &error = AppScope::read(this).bootError();
    // The error can be none, since the root also picks this page while the stores are not open;
    // the label is then blank.
    m_message->setText(error.value_or(QString()));
    // A wrapped label under a centring layout gets the height of one line: it is given the
    // height of its wrapped text at its fixed width.
    m_message->setFixedHeight(m_message->heightForWidth(m_message->width()));
}

void BootFailedPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    refresh();
    m_retry->setFocus(Qt::OtherFocusReason);
}
