/*
 * Builds a dialog that asks for a PIN and hands the typed text back to a waiting coroutine. It is
 * fitted with either the key pad or a text field, and usesPad settles which at construction. Both
 * inputs, the cancel button and the base class's cancel end in close, which emits answered; ask
 * shows the dialog and waits for that signal. The text is passed on as typed, so judging it is up
 * to the caller.
 */
#include "ui/screens/kids/remote_parent_pin_dialog.h"

#include "i18n.h"
#include "services/device.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/kids/kids_dialog_frame.h"
#include "ui/screens/kids/private_tv_pin_pad.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

RemoteParentPinDialog::RemoteParentPinDialog(QString title, QString confirmLabel, std::optional<KidsSkin> skin,
                                             QWidget *parent)
    : OverlayBase(skin ? KidsDialogFrame::kRadius : 20, parent)
{
    setObjectName(QStringLiteral("parent-pin-dialog"));
    returnFocusOnDismiss();
    QWidget *box = panel();
    centreInOverlay(this, box);
    // The pad's keys draw their faces and rings within the dialog, above its scrim.
    FocusTile::markHost(box);
    const bool pad = usesPad();
    // The wanted width is capped at 90 % of the screen: on a screen 400 wide neither variant gets
    // more than 360.
    box->setFixedWidth(qMin(qRound(Ui::u(pad ? 360 : 420)), qRound(Ui::screen().width() * 0.9)));
    QColor textColour = N3::text();
    if (skin) {
        new KidsDialogFrame(*skin, box);
        textColour = KidsDialogFrame::textOf(*skin);
    }

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto *heading = new QLabel(Luro::tr(title), box);
    heading->setObjectName(QStringLiteral("parent-pin-title"));
    heading->setWordWrap(true);
    heading->setFont(Layout::textFont(20, 800));
    heading->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(textColour.name()));
    column->addWidget(heading);

    // The row is created before the input because the field variant adds its confirm button to it,
    // but it joins the column last and so stands at the bottom.
    auto *buttons = new QWidget(box);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 6, 0, 0);
    buttonRow->addStretch();
    auto *cancelButton = new QPushButton(Luro::tr(QStringLiteral("Cancel")), buttons);
    cancelButton->setObjectName(QStringLiteral("parent-pin-cancel"));
    cancelButton->setStyleSheet(dialogButtonSheet(false));
    cancelButton->setFocusPolicy(Qt::StrongFocus);
    buttonRow->addWidget(cancelButton);
    // Cancelling answers with no value at all, which callers can tell apart from an empty string.
    connect(cancelButton, &QPushButton::clicked, this, [this] { close(std::nullopt); });

    if (pad) {
        PrivateTvPinPad::Fields fields;
        // Keeps text() in step with the pad; the answer itself comes from the submit callback. The
        // pad does not submit an empty entry, so this path yields one to eight digits.
        fields.onChanged = [this](const QString &pin) { m_text = pin; };
        fields.onSubmit = [this](const QString &pin) { close(pin); };
        fields.submitLabel = confirmLabel;
        fields.accent = KidsDialogFrame::padAccentOf(skin);
        m_pad = new PrivateTvPinPad(std::move(fields), box);
        column->addWidget(m_pad, 0, Qt::AlignHCenter);
    } else {
        auto *label = new QLabel(Luro::tr(QStringLiteral("Enter PIN")), box);
        label->setStyleSheet(QStringLiteral("color:%1;background:transparent;font-size:%2px;")
                                 .arg(N3::withOpacity(textColour, 0.75).name(QColor::HexArgb))
                                 .arg(qRound(Ui::u(14))));
        column->addWidget(label);
        m_field = new TvTextField(box);
        m_field->setObjectName(QStringLiteral("parent-pin-field"));
        m_field->setObscureText(true);
        // The same limit of eight as the pad's, so that a PIN set with one input can be entered
        // with the other.
        m_field->setMaxLength(kMaxDigits);
        m_field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase
                                     | Qt::ImhSensitiveData);
        m_field->setTextInputAction(TvTextField::Action::done);
        m_field->setAutofocus(true);
        m_field->setOnChanged([this](const QString &text) { m_text = text; });
        // The field's current text is read at the moment of submitting, here and in the confirm
        // button, so both give the same answer. An empty text is passed on too.
        m_field->setOnSubmitted([this](const QString &) { close(m_field->text()); });
        column->addWidget(m_field);
        auto *confirm = new QPushButton(Luro::tr(confirmLabel), buttons);
        confirm->setObjectName(QStringLiteral("parent-pin-confirm"));
        confirm->setStyleSheet(dialogButtonSheet(true));
        confirm->setFocusPolicy(Qt::StrongFocus);
        buttonRow->addWidget(confirm);
        connect(confirm, &QPushButton::clicked, this, [this] { close(m_field->text()); });
    }
    column->addWidget(new TvGroup(buttons, box));
}

bool RemoteParentPinDialog::usesPad()
{
    return Ui::isTv() || Device::isTv();
}

// Exactly one of the two inputs exists after construction. On the pad the focus belongs on a key
// tile, since the pad itself takes none.
QWidget *RemoteParentPinDialog::firstFocus() const
{
    if (m_pad)
        return m_pad->keyTile(PrivateTvPinPad::Key::d1);
    return m_field;
}

void RemoteParentPinDialog::close(std::optional<QString> pin)
{
    // The callback borrows pin by reference, so it has to run before close returns. Emitting from
    // within dismiss ties the answer to the closing of the dialog.
    dismiss([&] { Q_EMIT answered(pin); });
}

// The dialog must be entered before the wait begins, and the wait ends with the first answer. The
// answer is held in a local, so nothing is read from the dialog afterwards.
QCoro::Task<std::optional<QString>> RemoteParentPinDialog::ask(QWidget *context, QString title, QString confirmLabel,
                                                              std::optional<KidsSkin> skin)
{
    QPointer<RemoteParentPinDialog> dialog = new RemoteParentPinDialog(std::move(title), std::move(confirmLabel), std::move(skin));
    dialog->enter(context, dialog->firstFocus());
    const std::optional<QString> answer = co_await qCoro(dialog.data(), &RemoteParentPinDialog::answered);
    co_return answer;
}
