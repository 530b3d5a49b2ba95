/*
 * Shows a brief text either through the page host or, without one, in a label kept as a direct
 * child of the window. Label and timer are found again by object name, so nothing is stored here.
 */
#include "ui/screens/live/shared/live_notice.h"

#include "ui/kit/navigation/page_host.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"

#include <QLabel>
#include <QTimer>

namespace {

constexpr int kShownMs = 3000;
const QString kNoticeName = QStringLiteral("live-notice");

} // namespace

void showLiveNotice(QWidget *context, const QString &text)
{
    if (!context)
        return;
    if (PageHost *host = PageHost::of(context)) {
        host->showMessage(text);
        return;
    }
    QWidget *window = context->window();
    // One label per window: a new notice replaces the one on screen.
    auto *label = window->findChild<QLabel *>(kNoticeName, Qt::FindDirectChildrenOnly);
    if (!label) {
        label = new QLabel(window);
        label->setObjectName(kNoticeName);
        label->setAlignment(Qt::AlignCenter);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Made together with the label and owned by it, so a label that is found has its timer
        // too.
        auto *timer = new QTimer(label);
        timer->setObjectName(QStringLiteral("live-notice-timer"));
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, label, &QLabel::hide);
    }
    label->hide();
    label->setText(text);
    label->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border-radius:12px;padding:12px 20px;"
                                        "font-size:%3px;font-weight:600;}")
                             .arg(N3::text().name(), N3::surface2().name())
                             .arg(qRound(Ui::u(15))));
    // The position depends on the label's size, so it is fitted to the new text first: 200 wide in
    // a 1000 wide window gives x = 400.
    label->adjustSize();
    label->move((window->width() - label->width()) / 2, window->height() - label->height() - qRound(Ui::u(32)));
    label->show();
    label->raise();
    // Starting a running timer begins it again, giving a replaced text its full 3000 ms.
    label->findChild<QTimer *>(QStringLiteral("live-notice-timer"))->start(kShownMs);
}
