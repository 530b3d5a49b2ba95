/*
 * Asks for the grown-ups PIN and turns the outcome into a yes or no. askPin guards askPinSteps,
 * which finds the PIN to match, checks the lock-out, has showPinDialog put up a PinDialog and then
 * updates the shared wrong-PIN count. In Kids mode a parent's phone can answer the same dialog
 * while it is uppermost. The view and the state can go away during a wait, so both are watched and
 * tested again before use.
 */
#include "ui/screens/live/shared/ask_pin.h"

#include "i18n.h"
#include "luro_error.h"
#include "services/link/parent_remote_requests.h"
#include "services/settings/grown_ups_pin.h"
#include "services/storage/profile_store.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/sources.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/screens/kids/kids_dialog_frame.h"
#include "ui/screens/kids/private_tv_pin_pad.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/live/shared/live_notice.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcPin, "luro.pin")

QString digitsOnly(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isDigit())
            out += c;
    }
    // Cut after the filtering, so stray characters use up none of the allowed digits.
    return out.left(PinDialog::kMaxDigits);
}

} // namespace

QString pinWaitText(qint64 msLeft)
{
    // The extra second keeps the text from reaching zero: 44,500 ms left gives 44 + 1 = "45 s",
    // and a negative wait counts as 0 and gives "1 s".
    const qint64 seconds = std::max<qint64>(msLeft, 0) / 1000 + 1;
    if (seconds < 60)
        return QString::number(seconds) + QStringLiteral(" s");
    // Rounds up to whole minutes: 59,000 ms makes 60 seconds and "1 min", while 120,000 ms makes
    // 121 seconds and so "3 min".
    return QString::number((seconds + 59) / 60) + QStringLiteral(" min");
}

PinDialog::PinDialog(QString pin, QString title, std::optional<KidsSkin> kids, QWidget *parent)
    // Kids mode draws the prompt in its own look: the frame of the kids look.
    : LiveOverlay(kids.has_value(), 420, parent), m_pin(std::move(pin))
{
    setObjectName(QStringLiteral("pin-dialog"));
    QWidget *box = panel();
    box->setObjectName(QStringLiteral("pin-panel"));
    QColor textColour = N3::text();
    QColor mutedColour = N3::muted();
    if (kids) {
        new KidsDialogFrame(*kids, box);
        textColour = KidsDialogFrame::textOf(*kids);
        mutedColour = N3::withOpacity(textColour, 0.75);
    }
    // The muted colour of the kids look is the text colour at 0.75 opacity; HexArgb keeps that
    // alpha in the style sheet, where the plain name would drop it.
    const QString muted = mutedColour.name(QColor::HexArgb);

    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto *titleLabel = new QLabel(title, box);
    titleLabel->setObjectName(QStringLiteral("pin-title"));
    titleLabel->setWordWrap(true);
    titleLabel->setStyleSheet(QStringLiteral("color:%1;font-size:%2px;font-weight:800;background:transparent;")
                                  .arg(textColour.name())
                                  .arg(qRound(Ui::u(20))));
    column->addWidget(titleLabel);

    // Just one of m_pad and m_field is set from here on. The button row, firstFocus and the
    // header's getters rely on the other staying null.
    if (RemoteParentPinDialog::usesPad()) {
        // The pad's keys draw their faces and rings within the dialog, above its scrim.
        FocusTile::markHost(box);
        PrivateTvPinPad::Fields fields;
        fields.onSubmit = [this](const QString &typed) { submit(typed); };
        fields.submitLabel = QStringLiteral("Unlock");
        fields.accent = KidsDialogFrame::padAccentOf(kids);
        m_pad = new PrivateTvPinPad(std::move(fields), box);
        column->addWidget(m_pad, 0, Qt::AlignHCenter);
    } else {
        auto *label = new QLabel(Luro::tr(QStringLiteral("Enter PIN")), box);
        label->setStyleSheet(
            QStringLiteral("color:%1;font-size:%2px;background:transparent;").arg(muted).arg(qRound(Ui::u(14))));
        column->addWidget(label);
        m_field = new TvTextField(box);
        m_field->setObjectName(QStringLiteral("pin-field"));
        m_field->setObscureText(true);
        m_field->setMaxLength(kMaxDigits);
        m_field->setInputMethodHints(Qt::ImhDigitsOnly);
        m_field->setTextInputAction(TvTextField::Action::done);
        m_field->setAutofocus(true);
        m_field->setOnChanged([this](const QString &text) {
            const QString digits = digitsOnly(text);
            // The text is set again only when something was stripped: "12a4" becomes "124". If
            // that reports a change in turn, the second pass finds nothing to strip, so the two
            // cannot go round for ever.
            if (digits != text)
                m_field->setText(digits);
        });
        // Reads the field itself, as the Unlock button does, so both ways submit the same text.
        m_field->setOnSubmitted([this](const QString &) { submit(m_field->text()); });
        column->addWidget(m_field);
    }
    // The hint goes with the parent request, which askPinSteps asks for in Kids mode only.
    if (kids) {
        auto *help = new QLabel(Luro::tr(QStringLiteral("Or ask a parent to open Parent controls on their phone remote")),
                                box);
        help->setWordWrap(true);
        help->setStyleSheet(
            QStringLiteral("color:%1;font-size:%2px;background:transparent;").arg(muted).arg(qRound(Ui::u(13))));
        column->addWidget(help);
    }

    auto *buttons = new QWidget(box);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 6, 0, 0);
    buttonRow->addStretch();
    auto *cancel = new QPushButton(Luro::tr(QStringLiteral("Cancel")), buttons);
    cancel->setObjectName(QStringLiteral("pin-cancel"));
    cancel->setStyleSheet(liveButtonSheet(false));
    cancel->setFocusPolicy(Qt::StrongFocus);
    buttonRow->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    // The pad submits through its own key, so the button is made for the field alone.
    if (m_field) {
        auto *unlock = new QPushButton(Luro::tr(QStringLiteral("Unlock")), buttons);
        unlock->setObjectName(QStringLiteral("pin-unlock"));
        unlock->setStyleSheet(liveButtonSheet(true));
        unlock->setFocusPolicy(Qt::StrongFocus);
        buttonRow->addWidget(unlock);
        connect(unlock, &QPushButton::clicked, this, [this] { submit(m_field->text()); });
    }
    column->addWidget(new TvGroup(buttons, box));
}

QWidget *PinDialog::firstFocus() const
{
    // On the pad the focus starts on the key 1.
    if (m_pad)
        return m_pad->keyTile(PrivateTvPinPad::Key::d1);
    return m_field;
}

void PinDialog::submit(const QString &typed)
{
    // The comparison is exact; the entry holds at most kMaxDigits, so a longer PIN never matches.
    close(typed == m_pin);
}

bool PinDialog::isTopDialog() const
{
    // A dialog that is already closing, or not shown yet, must not take an answer from a phone.
    if (isDismissed() || !isVisible())
        return false;
    const Navigator *nav = Navigator::of(this);
    // Without a navigator there is no overlay order to compare with, so being visible is enough.
    return !nav || nav->isTopOverlay(this);
}

void PinDialog::close(std::optional<bool> answer)
{
    // The signal that showPinDialog waits for goes out from the callback handed to dismiss. The
    // callback holds the answer by reference, so it has to run before close returns.
    dismiss([&] { Q_EMIT answered(answer); });
}

namespace {

// What the PIN question ended with: the dialog's answer, and whether a parent gave it from a
// phone.
struct PinAnswer
{
    // True for the right PIN or a parent's consent, false for a wrong PIN, none when cancelled or
    // when the parent declined. Only false is counted as a wrong try.
    std::optional<bool> answer;
    bool fromParent = false;
};

// In Kids mode the question is open to the parent phones as a parent request while it shows.
struct ParentAsk
{
    // Watched, because the request is closed after a wait during which the state may have gone.
    QPointer<AppState> state;
    QString label;
    // The active account's id and the profile's id joined by a colon; a missing one leaves its
    // side empty.
    QString accountAndProfile;
};

// Shows the dialog over the view's page stack (or its window) and waits for its answer.
QCoro::Task<PinAnswer> showPinDialog(QWidget *context, QString pin, QString title, std::optional<KidsSkin> kids,
                                     std::optional<ParentAsk> parent)
{
    QPointer<PinDialog> dialog = new PinDialog(pin, std::move(title), std::move(kids));
    dialog->present(context, dialog->firstFocus());
    // Shared with the callback given to the parent requests, which may hold its copy longer than
    // this coroutine runs.
    auto fromParent = std::make_shared<bool>(false);
    std::optional<QString> requestId;
    if (parent && parent->state) {
        try {
            requestId = parent->state->parentRequests().begin(
                [dialog, fromParent](bool allow) {
                    // False tells the requests that the answer was not taken: the dialog has gone,
                    // is closing or is covered by another.
                    if (!dialog || !dialog->isTopDialog())
                        return false;
                    *fromParent = allow;
                    // A refusal closes like Cancel, with none and not false, so that it does not
                    // count as a wrong PIN.
                    dialog->close(allow ? std::optional<bool>(true) : std::nullopt);
                    return true;
                },
                parent->label, pin, parent->accountAndProfile);
        } catch (const LuroError &) {
            // The question goes on with the dialog alone; requestId stays empty, so there is no
            // request to end below.
            qCWarning(lcPin) << "The parent request could not be opened";
        }
    }
    const std::optional<bool> answer = co_await qCoro(dialog.data(), &PinDialog::answered);
    // However the dialog was answered, the request is ended, so a phone is not left with a
    // question that is over.
    if (requestId && parent->state)
        parent->state->parentRequests().end(*requestId);
    co_return PinAnswer{answer, *fromParent};
}

QCoro::Task<bool> askPinSteps(QPointer<QWidget> view, std::optional<QString> given, QString requestLabel)
{
    if (!view)
        co_return false;
    // The state is found through the view once, then watched across the waits below.
    QPointer<AppState> state = &AppScope::read(view);
    std::optional<QString> pin = std::move(given);
    if (!pin) {
        try {
            auto reading = state->settings().grownUpsPin().pin();
            pin = co_await std::move(reading);
        } catch (...) {
            // Without the stored PIN nothing is let through, and nothing is counted.
            qCWarning(lcPin) << "The PIN could not be read";
            showLiveNotice(view, Luro::tr(QStringLiteral("Couldn't check the PIN")));
            co_return false;
        }
    }
    // With no PIN set there is nothing to ask: the answer is yes, without a dialog and without
    // looking at the lock-out.
    if (!pin || pin->isEmpty())
        co_return true;
    // Reading the stored PIN may have waited long enough for the page to close.
    if (!view || !state)
        co_return false;

    // Reached through the state, so after the dialog's wait it is used again only once the state
    // has been tested.
    GrownUpsPin &record = state->settings().grownUpsPin();
    if (const std::optional<QDateTime> until = record.pinLockedUntil()) {
        const qint64 left = until->toMSecsSinceEpoch() - state->clock().nowMs();
        // The very moment of the end still counts as locked: 0 ms left refuses with "1 s".
        // Refusing here, before the dialog, also keeps a try during the lock-out from adding to
        // the count.
        if (left >= 0) {
            showLiveNotice(view, Luro::tr(QStringLiteral("Too many wrong PINs. Try again in {0}."), {pinWaitText(left)}));
            co_return false;
        }
    }

    const bool kids = state->kidsMode();
    const QString title = kids ? Luro::tr(requestLabel) : Luro::tr(QStringLiteral("Grown-ups only"));
    std::optional<KidsSkin> look;
    std::optional<ParentAsk> parent;
    if (kids) {
        look = KidsSkin::of(state->settings().kids().kidsTheme());
        const std::optional<Profile> profile = state->currentProfile();
        parent = ParentAsk{state, requestLabel,
                           state->sources().activeAccountId().value_or(QString()) + QLatin1Char(':') +
                               (profile ? profile->id() : QString())};
    }
    auto asking = showPinDialog(view, *pin, title, std::move(look), std::move(parent));
    const PinAnswer asked = co_await std::move(asking);
    const std::optional<bool> answer = asked.answer;
    // Cancelling, or a parent declining, refuses without touching the count or the lock-out.
    if (!answer || !state)
        co_return false;
    if (asked.fromParent)
        co_return true; // the parent's own PIN check has counted already
    if (*answer) {
        // The right PIN clears both the count and the lock-out. This is awaited before the yes, so
        // an exception while saving reaches askPin and refuses.
        auto reset = record.setPinLock(0, std::nullopt);
        co_await std::move(reset);
        co_return true;
    }
    // A negative or absurd stored count must not wrap around.
    const qint64 before = std::clamp<qint64>(record.pinFails(), 0, qint64(1) << 40);
    std::optional<QDateTime> until;
    // The lock-out is chosen by the wrong tries before this one, and the count saved below
    // includes it: on the first wrong PIN lockOutMs is asked about 0 and 1 is stored. When it
    // gives no time, the empty end is saved and no lock-out is in force.
    if (const std::optional<qint64> lockMs = GrownUpsPin::lockOutMs(before))
        until = state->clock().now().addMSecs(*lockMs);
    auto counting = record.setPinLock(before + 1, until);
    co_await std::move(counting);
    if (view)
        showLiveNotice(view, Luro::tr(QStringLiteral("Wrong PIN")));
    co_return false;
}

} // namespace

QCoro::Task<bool> askPin(QWidget *context, std::optional<QString> pin, QString requestLabel)
{
    // Watched rather than held as a plain pointer, because the handler below may run after a wait
    // that the widget did not outlive. A null context is refused by the first test in askPinSteps.
    const QPointer<QWidget> view = context;
    try {
        auto asking = askPinSteps(view, std::move(pin), std::move(requestLabel));
        co_return co_await std::move(asking);
    } catch (...) {
        // A failure of the preferences or the secure store refuses rather than escaping to a
        // caller that does not wait.
        qCWarning(lcPin) << "The PIN question failed";
        if (view)
            showLiveNotice(view, Luro::tr(QStringLiteral("Couldn't check the PIN")));
        co_return false;
    }
}
