/*
 * Shows a short message as a child label at the foot of a window. show() first clears earlier bars
 * through hide(), then sizes, places and raises the new one and starts its timer. The window's
 * direct children are the only record of what is shown: current() and hide() find bars by object
 * name.
 */
#include "ui/kit/widgets/snack_bar.h"

#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/overlay_dialog.h"

#include <QPushButton>
#include <QTimer>

namespace {

const QString kName = QStringLiteral("snack-bar");

} // namespace

SnackBar::SnackBar(const QString &text, QWidget *window) : QLabel(text, window)
{
    setObjectName(kName);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:10px;padding:12px 18px;font-size:%3px;")
                      .arg(N3::surface2().name(), N3::text().name())
                      .arg(qRound(Ui::u(15))));
}

SnackBar *SnackBar::current(const QWidget *context)
{
    if (!context)
        return nullptr;
    for (SnackBar *bar : context->window()->findChildren<SnackBar *>(kName, Qt::FindDirectChildrenOnly)) {
        // Skips bars that hide() has put away but the event loop has not deleted yet.
        if (!bar->isHidden())
            return bar;
    }
    return nullptr;
}

void SnackBar::hide(QWidget *context)
{
    if (!context)
        return;
    for (SnackBar *old : context->window()->findChildren<SnackBar *>(kName, Qt::FindDirectChildrenOnly)) {
        // Qualified because the static hide() of this class covers the inherited one. Hiding comes
        // first since deleteLater() acts only later.
        old->QLabel::hide();
        old->deleteLater();
    }
}

SnackBar *SnackBar::show(QWidget *context, const QString &text, std::chrono::milliseconds shown,
                         std::optional<SnackAction> action)
{
    if (!context)
        return nullptr;
    QWidget *window = context->window();
    hide(window);
    auto *snack = new SnackBar(text, window);
    // Leaves 20 pixels at each side of a narrow window: at scale 1, a width of 400 gives 360 and
    // one of 800 gives 560.
    const int width = qMin(window->width() - 40, qRound(Ui::u(560)));
    snack->setFixedWidth(width);
    if (action) {
        auto *button = new QPushButton(action->label, snack);
        button->setObjectName(QStringLiteral("snack-bar-action"));
        button->setStyleSheet(dialogButtonSheet(false));
        // OK (Return or Enter) presses it, as outside a QDialog it would not.
        button->setAutoDefault(true);
        button->adjustSize();
        snack->m_action = button;
        snack->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Reserves the button's width plus 12 at the right so the text wraps beside it; this needs
        // the button's size settled and must come before the bar's own adjustSize().
        snack->setContentsMargins(0, 0, button->width() + 12, 0);
        QPointer<SnackBar> self = snack;
        std::function<void()> run = action->run;
        // The bar is hidden before run is called, so a new snack bar that run shows is not taken
        // away with the old one.
        connect(button, &QPushButton::clicked, snack, [self, run] {
            if (self)
                SnackBar::hide(self);
            if (run)
                run();
        });
    }
    snack->adjustSize();
    if (snack->m_action)
        snack->m_action->move(width - snack->m_action->width() - 10, (snack->height() - snack->m_action->height()) / 2);
    snack->move((window->width() - width) / 2, window->height() - snack->height() - qRound(Ui::u(24)));
    snack->QLabel::show();
    snack->raise();
    // The bar is the timer's context, so if it is deleted earlier the call is dropped, and an old
    // bar's timer cannot end a newer bar.
    QTimer::singleShot(shown, snack, &QObject::deleteLater);
    return snack;
}
