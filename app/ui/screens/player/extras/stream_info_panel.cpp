/*
 * Builds a modal list of stream facts from a StreamInfo and suspends the calling coroutine until
 * the dialog is finished. Widgets are created as children of the dialog's body and then placed
 * through layouts: a row of chips if there are any, one line per fact, and the button row last.
 * Only after that is the dialog handed to PlayerDialog::run. Nothing is returned, as the dialog
 * offers no choice.
 */
#include "ui/screens/player/extras/stream_info_panel.h"

#include "i18n.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/player/extras/player_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace StreamInfoPanel {

// info is taken by value so that the coroutine holds its own copy, which does not depend on the
// caller's object while the dialog is open.
QCoro::Task<void> show(QWidget *context, StreamInfo info)
{
    auto *dialog = new PlayerDialog(Luro::tr(QStringLiteral("Stream info")), 380);
    dialog->setObjectName(QStringLiteral("player-stream-info"));
    QWidget *body = dialog->bodyWidget();
    const QStringList chips = info.chips();
    // Without chips the whole row is left out, so no empty layout adds spacing above the facts.
    if (!chips.isEmpty()) {
        auto *chipRow = new QHBoxLayout;
        chipRow->setSpacing(qRound(Ui::u(6)));
        for (const QString &chip : chips) {
            auto *label = new QLabel(Luro::tr(chip), body);
            label->setObjectName(QStringLiteral("stream-info-chip"));
            // The two colours go in with one arg() call as %1 and %2; each later arg() fills the
            // lowest number still left, so the calls must keep the order of the placeholders. With
            // an unscaled Ui::u that gives radius 10px, padding 3px 8px and font size 12px.
            label->setStyleSheet(QStringLiteral("color:%1;background:%2;border-radius:%3px;padding:%4px %5px;"
                                                "font-size:%6px;font-weight:700;")
                                     .arg(N3::onAccent().name(), N3::accent().name())
                                     .arg(qRound(Ui::u(10)))
                                     .arg(qRound(Ui::u(3)))
                                     .arg(qRound(Ui::u(8)))
                                     .arg(qRound(Ui::u(12))));
            chipRow->addWidget(label);
        }
        // The stretch takes the spare width, which keeps the chips at their own size at the start
        // of the row.
        chipRow->addStretch();
        dialog->body()->addLayout(chipRow);
    }
    for (const StreamInfo::Row &row : info.rows) {
        auto *line = new QHBoxLayout;
        line->setSpacing(qRound(Ui::u(8)));
        auto *label = new QLabel(Luro::tr(row.label), body);
        // Every fact has its own layout, so only this fixed width makes the values line up in one
        // column.
        label->setFixedWidth(qRound(Ui::u(110)));
        label->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;").arg(N3::muted().name()).arg(qRound(Ui::u(13))));
        auto *value = new QLabel(row.value.isEmpty() ? QStringLiteral("—") : Luro::tr(row.value), body);
        // The name uses the untranslated label, so it stays the same in every language; two rows
        // with equal labels would share it.
        value->setObjectName(QStringLiteral("stream-info-") + row.label);
        value->setWordWrap(true);
        value->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:700;")
                                 .arg(N3::text().name())
                                 .arg(qRound(Ui::u(13))));
        line->addWidget(label);
        // Stretch 1 gives the value all the width left beside the label, and long values wrap
        // within it.
        line->addWidget(value, 1);
        dialog->body()->addLayout(line);
    }
    auto *close = new QPushButton(Luro::tr(QStringLiteral("Close")), body);
    close->setObjectName(QStringLiteral("stream-info-close"));
    close->setFocusPolicy(Qt::StrongFocus);
    close->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:%3px;padding:%4px %5px;"
                                        "font-weight:700;}QPushButton:focus{border:3px solid %6;}")
                             .arg(N3::accent().name(), N3::onAccent().name())
                             .arg(qRound(Ui::u(16)))
                             .arg(qRound(Ui::u(8)))
                             .arg(qRound(Ui::u(18)))
                             .arg(N3::text().name()));
    QObject::connect(close, &QPushButton::clicked, dialog, [dialog] { dialog->finish(0); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    dialog->body()->addSpacing(qRound(Ui::u(8)));
    dialog->body()->addLayout(buttons);
    // A QCoro task starts running when it is called, so the dialog must be complete by this point.
    // The answer is dropped, because every way of closing means the same here.
    QCoro::Task<std::optional<int>> asking = PlayerDialog::run(dialog, context, close);
    co_await std::move(asking);
}

} // namespace StreamInfoPanel
