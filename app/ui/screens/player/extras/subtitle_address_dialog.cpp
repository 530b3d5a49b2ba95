/*
 * Asks for one line of text in a dialog and hands it back to the awaiting caller. Submitting the
 * field and pressing "Load" both store the text and finish with 1, while "Cancel" finishes without
 * a value. The coroutine then tells the two outcomes apart by whether an answer came back.
 */
#include "ui/screens/player/extras/subtitle_address_dialog.h"

#include "i18n.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/player/extras/player_dialog.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <memory>

namespace SubtitleAddressDialog {

QCoro::Task<std::optional<QString>> ask(QWidget *context)
{
    auto *dialog = new PlayerDialog(Luro::tr(QStringLiteral("Subtitles from a web address")), 460);
    dialog->setObjectName(QStringLiteral("subtitle-address"));
    // Shared between the two handlers and the coroutine, so the typed text can still be read after
    // the dialog has finished, without touching its field.
    auto text = std::make_shared<QString>();
    auto *field = new TvTextField(dialog->bodyWidget());
    field->setObjectName(QStringLiteral("subtitle-address-field"));
    field->setPlaceholderText(QStringLiteral("https://…/film.srt"));
    // A hint for the input method; the text itself is not checked here and is returned as typed.
    field->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    field->setTextInputAction(TvTextField::Action::done);
    field->setAutofocus(true);
    field->setOnSubmitted([dialog, text](const QString &typed) {
        *text = typed;
        dialog->finish(1);
    });
    dialog->body()->addWidget(field);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    QAbstractButton *cancel = dialogChip(Luro::tr(QStringLiteral("Cancel")), false, dialog->bodyWidget());
    // Makes the chip a plain push button, so a click leaves no checked state behind.
    cancel->setCheckable(false);
    cancel->setObjectName(QStringLiteral("subtitle-address-cancel"));
    QObject::connect(cancel, &QAbstractButton::clicked, dialog, [dialog] { dialog->finish(std::nullopt); });
    QAbstractButton *load = dialogChip(Luro::tr(QStringLiteral("Load")), true, dialog->bodyWidget());
    load->setCheckable(false);
    load->setObjectName(QStringLiteral("subtitle-address-load"));
    // A click on "Load" does not pass through the field's submit handler, so the text is read
    // here, and before finish() lets the coroutine go on.
    QObject::connect(load, &QAbstractButton::clicked, dialog, [dialog, field, text] {
        *text = field->text();
        dialog->finish(1);
    });
    buttons->addWidget(cancel);
    buttons->addWidget(load);
    dialog->body()->addLayout(buttons);
    QCoro::Task<std::optional<int>> asking = PlayerDialog::run(dialog, context, field);
    const std::optional<int> answer = co_await std::move(asking);
    if (!answer)
        co_return std::nullopt;
    // May be an empty string when "Load" was pressed on an empty field; that differs from none,
    // which means cancelled.
    co_return *text;
}

} // namespace SubtitleAddressDialog
