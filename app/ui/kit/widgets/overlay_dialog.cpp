/*
 * Builds the choice dialog and lets a coroutine wait for what the user picks. ask() creates the
 * dialog, enter() puts it on screen, and the coroutine then sleeps until answered is emitted. A
 * button press and cancel() both end in close(), which emits from inside dismiss(), so a dialog
 * answers at most once. The constructor leaves the button to focus as the focus proxy, where ask()
 * finds it.
 */
#include "ui/kit/widgets/overlay_dialog.h"

#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

QString dialogButtonSheet(bool filled, bool danger)
{
    // Danger implies filled, so a danger button passed with filled false still gets the wider
    // padding and the text colour meant for a fill.
    filled = filled || danger;
    // The theme's filled and outlined buttons: rounded 10, label 15 at weight 700. A focused
    // button wears a ring of the ring width (the text colour on the accent fill, where an accent
    // ring would not show); the padding gives back what the ring takes, so the label stays put.
    const QColor accent = danger ? N3::danger() : N3::accent();
    const int ring = qMax(2, qRound(Layout::focusRing()));
    const int down = qRound(Ui::u(16));
    const int across = qRound(Ui::u(filled ? 22 : 20));
    // HexArgb writes the alpha as well, which plain name() would leave out.
    const QString fill = filled ? accent.name(QColor::HexArgb) : N3::ink(0.08).name(QColor::HexArgb);
    const QString focusFill = filled ? fill : N3::ink(0.18).name(QColor::HexArgb);
    const QString text = filled ? N3::onAccent().name() : N3::text().name();
    const QString edge = filled ? accent.name() : N3::line().name();
    const QString focusEdge = filled ? N3::text().name() : accent.name();
    // Border and padding add up alike in both states: with 16 down and a ring of 3, 1 + 16 at rest
    // equals 3 + 14 focused. Each single arg() fills the lowest marker left, so the calls must
    // keep the order of the numbers.
    return QStringLiteral("QPushButton{background:%1;color:%2;border:1px solid %3;border-radius:%4px;"
                          "padding:%5px %6px;font-size:%7px;font-weight:700;}"
                          "QPushButton:focus{background:%8;border:%9px solid %10;padding:%11px %12px;}")
        .arg(fill, text, edge)
        .arg(qRound(Ui::u(10)))
        .arg(down)
        .arg(across)
        .arg(qRound(Ui::u(15)))
        .arg(focusFill)
        .arg(ring)
        .arg(focusEdge)
        .arg(down + 1 - ring)
        .arg(across + 1 - ring);
}

OverlayDialog::OverlayDialog(QString title, QString text, const QList<DialogChoice> &choices, QWidget *parent)
    : OverlayBase(20, parent)
{
    QWidget *box = panel();
    centreInOverlay(this, box);
    box->setMaximumWidth(qRound(Ui::u(520)));
    // The minimum yields on a narrow screen: at scale 1 and 400 pixels wide it is 360, not 420.
    box->setMinimumWidth(qMin(qRound(Ui::u(420)), qRound(Ui::screen().width() * 0.9)));

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto *titleLabel = new QLabel(title, box);
    titleLabel->setObjectName(QStringLiteral("dialog-title"));
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:800;")
                                  .arg(N3::text().name())
                                  .arg(qRound(Ui::u(20))));
    auto *textLabel = new QLabel(text, box);
    textLabel->setObjectName(QStringLiteral("dialog-text"));
    textLabel->setWordWrap(true);
    textLabel->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(15))));
    column->addWidget(titleLabel);
    column->addWidget(textLabel);

    auto *buttons = new QWidget(box);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 6, 0, 0);
    buttonRow->addStretch();
    // The first button is the fallback; a later focused choice replaces it, and of several focused
    // ones the last wins.
    QPushButton *first = nullptr;
    for (const DialogChoice &c : choices) {
        auto *b = new QPushButton(c.label, buttons);
        b->setObjectName(c.key);
        b->setStyleSheet(dialogButtonSheet(c.filled, c.danger));
        b->setFocusPolicy(Qt::StrongFocus);
        b->setAutoDefault(true); // OK (Return or Enter) presses it, as outside a QDialog it would not
        // Copied because c refers into the caller's list, which may be gone when the click comes.
        const QString id = c.id;
        connect(b, &QPushButton::clicked, this, [this, id] { close(id); });
        buttonRow->addWidget(b);
        if (c.focused || !first)
            first = b;
    }
    column->addWidget(new TvGroup(buttons, box));
    if (first)
        setFocusProxy(first);
}

QCoro::Task<std::optional<QString>> OverlayDialog::ask(QWidget *context, QString title, QString text,
                                                       QList<DialogChoice> choices, QString key)
{
    // Unlike enter(), this needs a context that is not null: without a navigator its window is
    // read straight away.
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<OverlayDialog> dialog = new OverlayDialog(std::move(title), std::move(text), choices, host);
    if (!key.isEmpty())
        dialog->setObjectName(key);
    dialog->enter(context, dialog->focusProxy());
    const auto answer = co_await qCoro(dialog.data(), &OverlayDialog::answered);
    co_return answer;
}

void OverlayDialog::close(std::optional<QString> id)
{
    // Capturing by reference works because dismiss() runs the lambda before it returns, or not at
    // all when the dialog was already dismissed.
    dismiss([&] { Q_EMIT answered(std::move(id)); });
}
