/*
 * Builds the feedback form and carries one message at a time to the crash reporter. The
 * constructor stacks the type chips, the two text fields and the error line in a scroll area, with
 * the buttons below it. choose() keeps m_type, the chip faces and the hint in step; send() checks
 * the text, locks the form through setSending(), awaits the answer and then closes or unlocks.
 * m_sending is the lock that choose(), "Cancel" and send() itself look at. ask() creates the
 * dialog and waits for closed(), which close() emits through dismiss().
 */
#include "ui/screens/settings/feedback_dialog.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/updates/crash_reporter.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/chip.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/scroll_behavior.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_text_field.h"
#include "ui/kit/widgets/wrap_layout.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kMessageLimit = 4000;
// Counted after trimming: "  ok " leaves 2 characters and is refused, "bad" has 3 and goes
// through.
constexpr int kShortest = 3;

// Used by the constructor and again by setSending(false), since sending swaps the icon for an
// empty one. The transparent fill comes first because a new pixmap's contents are undefined.
QIcon sendIcon()
{
    const qreal side = Ui::u(18);
    QPixmap icon(qRound(side), qRound(side));
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    IconGlyphs::paint(p, QRectF(icon.rect()), Glyph{QStringLiteral("send"), GlyphStyle::rounded}, N3::onAccent());
    return QIcon(icon);
}

QLabel *dialogLine(const QString &text, qreal size, const QColor &colour, int weight, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(Layout::textFont(size, weight));
    // HexArgb keeps the colour's alpha, which plain name() would drop.
    label->setStyleSheet(QStringLiteral("color:%1;").arg(colour.name(QColor::HexArgb)));
    return label;
}

} // namespace

// The labels are stored in English and translated where the chips are built. The ids go to
// sendFeedback() and also form the chips' object names, by which chip() and choose() find a tile.
const QList<FeedbackType> &FeedbackDialog::types()
{
    static const QList<FeedbackType> list{
        {QStringLiteral("suggestion"), QStringLiteral("Suggestion"), QStringLiteral("lightbulb")},
        {QStringLiteral("bug"), QStringLiteral("Something's not working"), QStringLiteral("bug_report")},
        {QStringLiteral("other"), QStringLiteral("Other issue"), QStringLiteral("chat")},
    };
    return list;
}

QString FeedbackDialog::hintFor(const QString &type)
{
    if (type == u"suggestion")
        return Luro::tr(QStringLiteral("What would make Luro better for you?"));
    if (type == u"bug")
        return Luro::tr(QStringLiteral("What happened, and what were you doing just before?"));
    return Luro::tr(QStringLiteral("Tell us anything"));
}

FeedbackDialog::FeedbackDialog(CrashReporter &reporter, QWidget *parent) : OverlayBase(20, parent), m_reporter(reporter)
{
    setObjectName(QStringLiteral("feedback-dialog"));
    // Closed, the focus goes back to the row that opened the form.
    returnFocusOnDismiss();
    QWidget *box = panel();
    centreInOverlay(this, box);
    // The box takes the smaller of the two: if Ui::u(708) comes to 708 pixels, a screen 700 pixels
    // wide narrows it to 644.
    const int width = qMin(qRound(Ui::u(660 + 48)), qRound(Ui::screen().width() * 0.92));
    box->setFixedWidth(width);
    box->setMaximumHeight(qRound(Ui::screen().height() * 0.92));
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(24, 22, 24, 18);
    outer->setSpacing(0);
    outer->addWidget(dialogLine(Luro::tr(QStringLiteral("Send feedback")), 20, N3::text(), QFont::ExtraBold, box));
    outer->addSpacing(qRound(Ui::u(14)));

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *chips = new QWidget(content);
    auto *chipRow = new WrapLayout(qRound(Ui::u(8)), qRound(Ui::u(8)), chips);
    for (const FeedbackType &type : types()) {
        const QString id = type.id;
        FocusTile *chip = makeChip(QStringLiteral("feedback-type-") + id, Luro::tr(type.label), type.icon,
                                   id == m_type, [this, id] { choose(id); }, chips);
        chipRow->addWidget(chip);
        m_chips << chip;
    }
    column->addWidget(chips);
    column->addSpacing(qRound(Ui::u(14)));

    m_message = new TvTextField(content, 6);
    m_message->setObjectName(QStringLiteral("feedback-message"));
    m_message->setMaxLength(kMessageLimit);
    m_message->setPlaceholderText(hintFor(m_type));
    m_message->setAutofocus(true);
    // The editor's height stays between three and six lines plus padding: with 20-pixel lines and
    // 20 pixels of padding, 80 to 140.
    const int line = QFontMetrics(Layout::textFont(16)).lineSpacing();
    m_message->editor()->setMinimumHeight(line * 3 + qRound(Ui::u(20)));
    m_message->editor()->setMaximumHeight(line * 6 + qRound(Ui::u(20)));
    column->addWidget(m_message);
    column->addSpacing(qRound(Ui::u(8)));

    m_email = new TvTextField(content);
    m_email->setObjectName(QStringLiteral("feedback-email"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    m_email->setPlaceholderText(Luro::tr(QStringLiteral("Your email, if you would like a reply (optional)")));
    column->addWidget(m_email);
    column->addSpacing(qRound(Ui::u(10)));
    column->addWidget(dialogLine(Luro::tr(QStringLiteral("Sent with the Luro version and device model, never your login.")),
                                 12, N3::muted(), QFont::Normal, content));
    m_error = dialogLine(QString(), 14, N3::danger(), QFont::DemiBold, content);
    m_error->setObjectName(QStringLiteral("feedback-error"));
    m_error->setContentsMargins(0, qRound(Ui::u(10)), 0, 0);
    m_error->hide();
    column->addWidget(m_error);
    column->addStretch(1);

    auto *scroll = new QScrollArea(box);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->viewport()->setAutoFillBackground(false);
    // The arrows travel on to the focus policy, never scroll the form.
    LuroScrollBehavior::apply(scroll);
    scroll->setWidget(content);
    content->setAutoFillBackground(false);
    // The stretch factor gives the scroll area whatever height is left, so on a low screen the
    // form scrolls while the buttons stay in view.
    outer->addWidget(new TvGroup(scroll, box), 1);

    auto *buttons = new QWidget(box);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, qRound(Ui::u(16)), 0, 0);
    row->addStretch();
    m_cancel = new QPushButton(Luro::tr(QStringLiteral("Cancel")), buttons);
    m_cancel->setObjectName(QStringLiteral("feedback-cancel"));
    m_cancel->setStyleSheet(dialogButtonSheet(false));
    // With auto-default on, Enter and Return press the focused button, not just Space.
    m_cancel->setAutoDefault(true);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_sending)
            close();
    });
    row->addWidget(m_cancel);
    m_send = new QPushButton(Luro::tr(QStringLiteral("Send")), buttons);
    m_send->setObjectName(QStringLiteral("feedback-send"));
    m_send->setStyleSheet(dialogButtonSheet(true));
    m_send->setIcon(sendIcon());
    m_send->setIconSize(QSize(qRound(Ui::u(18)), qRound(Ui::u(18))));
    m_send->setAutoDefault(true);
    connect(m_send, &QPushButton::clicked, this, [this] { detach(send(), QStringLiteral("Feedback")); });
    // A child of the button but in no layout: setSending() places it by hand.
    m_ring = new Spinner(Ui::u(16), m_send);
    m_ring->hide();
    row->addWidget(m_send);
    outer->addWidget(new TvGroup(buttons, box));
}

FocusTile *FeedbackDialog::chip(const QString &type) const
{
    for (FocusTile *tile : m_chips) {
        if (tile->objectName() == QStringLiteral("feedback-type-") + type)
            return tile;
    }
    return nullptr;
}

// isHidden() looks at the label's own flag, so an error counts even while the dialog itself is not
// on screen; isVisible() would need its ancestors shown too.
QString FeedbackDialog::errorText() const
{
    return m_error->isHidden() ? QString() : m_error->text();
}

void FeedbackDialog::choose(const QString &type)
{
    // Keeps the type as it was sent, so a retry after a refusal goes out under the same one unless
    // the user changes it.
    if (m_sending)
        return;
    m_type = type;
    for (FocusTile *tile : std::as_const(m_chips)) {
        if (ChipFace *face = chipFaceOf(tile))
            face->setSelected(tile->objectName() == QStringLiteral("feedback-type-") + type);
    }
    m_message->setPlaceholderText(hintFor(type));
}

void FeedbackDialog::setError(const QString &text)
{
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

void FeedbackDialog::setSending(bool on)
{
    m_sending = on;
    // Read before the buttons are disabled: Qt takes the focus from a widget that is disabled, so
    // it is moved to the message first and the keys keep a place in the form.
    const bool hadFocus = m_send->hasFocus() || m_cancel->hasFocus();
    if (on && hadFocus)
        m_message->setFocus(Qt::OtherFocusReason);
    m_cancel->setEnabled(!on);
    m_send->setEnabled(!on);
    m_send->setIcon(on ? QIcon() : sendIcon());
    if (on) {
        // Placed here because the button has its laid-out height by now, unlike in the
        // constructor. The ring is centred vertically: a 40-pixel button and a 16-pixel ring give
        // a top of 12.
        const int side = m_ring->sizeHint().width();
        m_ring->setGeometry(qRound(Ui::u(14)), (m_send->height() - side) / 2, side, side);
        m_ring->show();
        m_ring->raise();
    } else {
        m_ring->hide();
    }
}

QCoro::Task<void> FeedbackDialog::send()
{
    if (m_sending || isDismissed())
        co_return;
    const QString message = m_message->text();
    if (message.trimmed().size() < kShortest) {
        setError(Luro::tr(QStringLiteral("Please write a few words first.")));
        co_return;
    }
    setError(QString());
    setSending(true);
    // The dialog may be deleted during the await, so afterwards members are reached through self.
    // The context is copied too, because the thanks are shown after close() and must not depend on
    // the dialog.
    QPointer<FeedbackDialog> self(this);
    const QPointer<QWidget> context = m_context;
    auto sending = m_reporter.sendFeedback(m_type, message, m_email->text());
    const bool accepted = co_await std::move(sending);
    // Covers both a deleted dialog and one dismissed but still there; either way the answer has no
    // form left to show it.
    if (!self || self->isDismissed())
        co_return;
    if (accepted) {
        self->close();
        if (context)
            SnackBar::show(context, Luro::tr(QStringLiteral("Thank you — your message has been sent to the Luro team.")));
        co_return;
    }
    self->setSending(false);
    self->setError(Luro::tr(QStringLiteral("Couldn't send it. Check the internet connection and try again.")));
    // Has to follow setSending(false), since a disabled button cannot take the focus. From here
    // the user can try again at once.
    self->m_send->setFocus(Qt::OtherFocusReason);
}

// The shared way out for "Cancel", Back and an accepted message. closed() is emitted from the
// callback given to dismiss(), and ask() waits for that signal.
void FeedbackDialog::close()
{
    dismiss([this] { Q_EMIT closed(); });
}

QCoro::Task<void> FeedbackDialog::ask(QWidget *context)
{
    AppState *state = nullptr;
    // A context without a readable app state is treated like a null one: the exception is
    // swallowed and the form does not open.
    try {
        state = context ? &AppScope::read(context) : nullptr;
    } catch (...) {
    }
    if (!state)
        co_return;
    Navigator *nav = Navigator::of(context);
    // Without a navigator above the context, the dialog is laid over its window.
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<FeedbackDialog> dialog = new FeedbackDialog(state->crashReporter(), host);
    dialog->m_context = context;
    dialog->enter(context, dialog->message());
    co_await qCoro(dialog.data(), &FeedbackDialog::closed);
}

QCoro::Task<void> showFeedbackDialog(QWidget *context)
{
    auto showing = FeedbackDialog::ask(context);
    co_await std::move(showing);
}
