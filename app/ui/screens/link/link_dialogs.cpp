/*
 * Builds the overlay dialogs for pairing devices and picking one: a shared frame of title, content
 * and button row, and on it the approval question, the device picker and the wait for a pairing's
 * result. Each of the three reports its outcome by a signal from its close method, which cancels
 * m_life first so that coroutines still waiting stand down. Those coroutines can resume after the
 * dialog is gone, so they keep a QPointer and a cancel token and check both before touching it.
 * SafeChoice separately steers focus to the refusing button while nothing in the dialog holds it.
 */
#include "ui/screens/link/link_dialogs.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/timers.h"
#include "services/link/luro_link.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/glyph_view.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/spinner.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One found device: the TV mark, its name and whether it is paired, and the button that picks
// it; a click on the row picks it too.
class DeviceRow final : public QWidget
{
public:
    DeviceRow(const LinkDevice &device, bool paired, bool forRemote, std::function<void()> pick, QWidget *parent)
        : QWidget(parent), m_pick(std::move(pick))
    {
        setObjectName(QStringLiteral("tv-picker-row"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, qRound(Ui::u(4)), 0, qRound(Ui::u(4)));
        row->setSpacing(qRound(Ui::u(12)));
        auto *mark = new GlyphView(Glyph{QStringLiteral("tv")}, N3::accent(), this);
        mark->setFixedSize(qRound(Ui::u(28)), qRound(Ui::u(28)));
        row->addWidget(mark);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(qRound(Ui::u(2)));
        auto *name = new QLabel(device.name, this);
        name->setObjectName(QStringLiteral("tv-picker-name"));
        name->setFont(Layout::textFont(16, 700));
        name->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
        texts->addWidget(name);
        if (!paired) {
            auto *note = new QLabel(Luro::tr(QStringLiteral("Not paired yet")), this);
            note->setObjectName(QStringLiteral("tv-picker-unpaired"));
            note->setFont(Layout::textFont(13));
            note->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
            texts->addWidget(note);
        }
        // The stretch gives the texts all spare width, which keeps the buttons of all rows lined
        // up at the right edge.
        row->addLayout(texts, 1);
        m_button = new QPushButton(Luro::tr(forRemote ? QStringLiteral("Control") : QStringLiteral("Send")), this);
        m_button->setObjectName(QStringLiteral("tv-picker-pick"));
        m_button->setIcon(glyphIcon(forRemote ? QStringLiteral("settings_remote") : QStringLiteral("cast")));
        m_button->setStyleSheet(dialogButtonSheet(true));
        m_button->setFocusPolicy(Qt::StrongFocus);
        m_button->setAutoDefault(true);
        QObject::connect(m_button, &QPushButton::clicked, this, [this] { m_pick(); });
        row->addWidget(m_button);
    }

    QPushButton *button() const { return m_button; }

protected:
    // Picks on the press itself, while the button picks on a completed click. A press on the
    // enabled button is handled there and does not reach the row, so it does not pick twice;
    // accepting the event here keeps it from travelling on to the parent.
    void mousePressEvent(QMouseEvent *event) override
    {
        event->accept();
        m_pick();
    }

private:
    static QIcon glyphIcon(const QString &name)
    {
        const int side = qRound(Ui::u(18));
        QPixmap picture(side, side);
        // A new QPixmap has undefined contents, so it is cleared before the glyph is painted over
        // it.
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        IconGlyphs::paint(p, QRectF(0, 0, side, side), Glyph{name}, N3::onAccent());
        return QIcon(picture);
    }

    std::function<void()> m_pick;
    QPushButton *m_button;
};

} // namespace

// Splits a six-character code into two halves for reading aloud and comparing, so "123456" becomes
// "123 456". A code of another length is returned unchanged.
QString spacedCode(const QString &code)
{
    return code.size() == 6 ? code.left(3) + u' ' + code.mid(3) : code;
}

// ---- The frame -------------------------------------------------------------------------------

LinkDialog::LinkDialog(const QString &title, QWidget *parent) : OverlayBase(20, parent)
{
    QWidget *box = panel();
    centreInOverlay(this, box);
    box->setMaximumWidth(qRound(Ui::u(560)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(qRound(Ui::u(24)), qRound(Ui::u(22)), qRound(Ui::u(24)), qRound(Ui::u(18)));
    column->setSpacing(qRound(Ui::u(14)));
    m_title = new QLabel(title, box);
    m_title->setObjectName(QStringLiteral("dialog-title"));
    m_title->setWordWrap(true);
    m_title->setFont(Layout::textFont(20, 800));
    m_title->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
    column->addWidget(m_title);
    // Left empty here: addText, addCode and the derived dialogs append to it, so their call order
    // is the order on screen, between the title and the buttons.
    m_content = new QVBoxLayout;
    m_content->setSpacing(qRound(Ui::u(10)));
    column->addLayout(m_content);
    auto *buttons = new QWidget(box);
    m_buttons = new QHBoxLayout(buttons);
    m_buttons->setContentsMargins(0, qRound(Ui::u(6)), 0, 0);
    // The stretch comes before any button, so buttons added later gather at the right in the order
    // they were added.
    m_buttons->addStretch();
    column->addWidget(new TvGroup(buttons, box));
}

QPushButton *LinkDialog::addButton(const QString &label, const QString &key, bool filled)
{
    auto *button = new QPushButton(label, m_buttons->parentWidget());
    button->setObjectName(key);
    button->setStyleSheet(dialogButtonSheet(filled));
    button->setFocusPolicy(Qt::StrongFocus);
    button->setAutoDefault(true);
    m_buttons->addWidget(button);
    return button;
}

QLabel *LinkDialog::addText(const QString &text, const QString &key, bool small)
{
    auto *label = new QLabel(text, panel());
    label->setObjectName(key);
    label->setWordWrap(true);
    label->setFont(Layout::textFont(small ? 13 : 15));
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg((small ? N3::muted() : N3::text()).name()));
    m_content->addWidget(label);
    return label;
}

QLabel *LinkDialog::addCode(const QString &code)
{
    auto *label = new QLabel(spacedCode(code), panel());
    label->setObjectName(QStringLiteral("link-code"));
    QFont font = Layout::textFont(40, QFont::ExtraBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, Ui::u(4));
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::accent().name()));
    m_content->addWidget(label);
    return label;
}

// ---- Safe focus ------------------------------------------------------------------------------

SafeChoice::SafeChoice(QPushButton *button, QWidget *scope, Timers &timers) : m_button(button), m_scope(scope)
{
    // Runs on the next turn of the event loop, once the constructing code has finished. The button
    // as context drops the call if the button dies first; the token covers the SafeChoice itself
    // being destroyed before then. Note that the member m_timers hands out tokens, while the
    // parameter timers does the waiting.
    QTimer::singleShot(0, button, [this, alive = m_timers.token()] {
        if (!alive.cancelled())
            take();
    });
    for (const std::chrono::milliseconds delay : kTakes) {
        const CancelToken alive = m_timers.token();
        // The lambda captures nothing and takes everything as parameters, because a coroutine
        // copies its parameters into its frame while captures would die with the lambda object at
        // the end of this loop pass. self is a raw pointer, usable only while the token is not
        // cancelled.
        auto later = [](Timers &timers, std::chrono::milliseconds wait, CancelToken token, SafeChoice *self) -> QCoro::Task<void> {
            auto sleeping = timers.sleepUnless(wait, token);
            co_await std::move(sleeping);
            if (!token.cancelled())
                self->take();
        };
        detach(later(timers, delay, alive, this), QStringLiteral("Safe choice"));
    }
}

SafeChoice::~SafeChoice()
{
    // The waits started in the constructor hold a raw pointer to this object; cancelling makes
    // them end without calling take.
    m_timers.cancel();
}

// Focuses the button unless a widget inside the scope already has focus, so repeated calls never
// pull the user away from a choice they have moved to. Focus that is nowhere, outside the scope or
// on the scope widget itself is taken over.
void SafeChoice::take()
{
    if (!m_button || !m_scope || !m_button->isVisible())
        return;
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus != m_scope && m_scope->isAncestorOf(focus))
        return;
    m_button->setFocus(Qt::OtherFocusReason);
}

// ---- Pairing approval ------------------------------------------------------------------------

PairApprovalDialog::PairApprovalDialog(std::shared_ptr<LinkPairRequest> request, Timers &timers, QWidget *parent)
    : LinkDialog(Luro::tr(QStringLiteral("Let {0} send to this TV?"), {request->phoneName()}), parent),
      m_request(std::move(request)), m_timers(timers)
{
    // The base class is initialised before the members, so the title has already read the phone's
    // name by the time request is moved into m_request. From here on only m_request may be used.
    setObjectName(QStringLiteral("pair-approval"));
    addText(Luro::tr(QStringLiteral("Check the phone shows the same code:")), QStringLiteral("pair-approval-check"), false);
    addCode(m_request->code());
    addText(Luro::tr(QStringLiteral("Only allow it if you are pairing your own phone right now.")),
            QStringLiteral("pair-approval-note"), true);
    m_refuse = addButton(Luro::tr(QStringLiteral("Don't allow")), QStringLiteral("pair-refuse"), false);
    m_allow = addButton(Luro::tr(QStringLiteral("Allow")), QStringLiteral("pair-allow"), true);
    connect(m_refuse, &QPushButton::clicked, this, [this] { close(false); });
    connect(m_allow, &QPushButton::clicked, this, [this] { close(true); });
    // Focus given to the dialog lands on the refusal, so a confirm key pressed by reflex does not
    // let a phone in.
    setFocusProxy(m_refuse);
    m_safe = std::make_unique<SafeChoice>(m_refuse, this, m_timers);
    armClosing();
}

// A dialog destroyed without a choice still answers, with a refusal, so the request is not left
// open.
PairApprovalDialog::~PairApprovalDialog()
{
    m_life.cancel();
    if (!m_request->answered())
        m_request->answer(false);
}

PairApprovalDialog *PairApprovalDialog::open(QWidget *context, std::shared_ptr<LinkPairRequest> request, Timers &timers)
{
    auto *dialog = new PairApprovalDialog(std::move(request), timers);
    dialog->enter(context, dialog->m_refuse);
    return dialog;
}

// Starts two independent waiters that close the dialog with false: one when the request's result
// arrives from elsewhere, whatever its value and even if the wait throws, the other after
// kLeftOpen. Whichever comes first goes through close, which cancels the token and so disarms the
// other.
void PairApprovalDialog::armClosing()
{
    const QPointer<PairApprovalDialog> self(this);
    const CancelToken alive = m_life.token();
    auto elsewhere = [](QPointer<PairApprovalDialog> dialog, SharedOutcome<bool> result, CancelToken token) -> QCoro::Task<void> {
        try {
            auto waiting = result.wait();
            co_await waiting;
        } catch (...) {
        }
        if (dialog && !token.cancelled())
            dialog->close(false);
    };
    detach(elsewhere(self, m_request->result(), alive), QStringLiteral("Pairing approval"));
    auto expiry = [](QPointer<PairApprovalDialog> dialog, Timers &timers, CancelToken token) -> QCoro::Task<void> {
        auto sleeping = timers.sleepUnless(kLeftOpen, token);
        co_await std::move(sleeping);
        if (dialog && !token.cancelled())
            dialog->close(false);
    };
    detach(expiry(self, m_timers, alive), QStringLiteral("Pairing approval"));
}

void PairApprovalDialog::close(bool allow)
{
    // Must come before the answer: answering may settle the result that armClosing waits on, and
    // its waiter would then call close again.
    m_life.cancel();
    // Ends the pending focus attempts, so they cannot pull focus back to a dialog that is closing.
    m_safe.reset();
    dismiss([&] {
        m_request->answer(allow);
        Q_EMIT answered(allow);
    });
}

// ---- The picker ------------------------------------------------------------------------------

TvPicker::TvPicker(LuroLink &link, bool forRemote, QWidget *parent)
    : LinkDialog(Luro::tr(forRemote ? QStringLiteral("Phone remote") : QStringLiteral("Send to TV")), parent),
      m_link(link), m_forRemote(forRemote)
{
    setObjectName(QStringLiteral("tv-picker"));
    m_list = new QWidget(panel());
    m_list->setObjectName(QStringLiteral("tv-picker-list"));
    m_list->setFixedWidth(qRound(Ui::u(360)));
    new QVBoxLayout(m_list);
    m_list->layout()->setContentsMargins(0, 0, 0, 0);
    content()->addWidget(new TvGroup(m_list, panel()));
    m_again = addButton(Luro::tr(QStringLiteral("Look again")), QStringLiteral("tv-picker-again"), false);
    m_cancel = addButton(Luro::tr(QStringLiteral("Cancel")), QStringLiteral("tv-picker-cancel"), false);
    connect(m_again, &QPushButton::clicked, this, &TvPicker::look);
    connect(m_cancel, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    setFocusProxy(m_cancel);
    look();
}

TvPicker::~TvPicker() = default;

// Starts a fresh search. Clearing m_found makes showFound draw the searching state, and the raised
// generation marks earlier searches as stale: if search 1 is still out when the counter becomes 2,
// its devices are dropped on arrival.
void TvPicker::look()
{
    m_found.reset();
    showFound();
    detach(search(++m_generation), QStringLiteral("Device search"));
}

// A failed discovery leaves the list empty, so the user sees the same "No TV found" text as after
// a search that found nothing.
QCoro::Task<void> TvPicker::search(quint64 generation)
{
    const QPointer<TvPicker> self(this);
    const CancelToken alive = m_life.token();
    QList<LinkDevice> devices;
    try {
        auto finding = m_link.discover();
        devices = co_await std::move(finding);
    } catch (...) {
    }
    // self is tested first because the members read after it exist only while the dialog does.
    if (!self || alive.cancelled() || isDismissed() || generation != m_generation)
        co_return;
    m_found = devices;
    showFound();
}

// forgottenBy outranks the stored peers: a device found in both lists counts as not paired.
bool TvPicker::paired(const LinkDevice &device) const
{
    if (m_link.forgottenBy().contains(device.id))
        return false;
    for (const LinkPeer &peer : m_link.peers()) {
        if (peer.id == device.id)
            return true;
    }
    return false;
}

// Rebuilds the list from m_found, which has three states: no value while searching, an empty list
// when nothing was found, and otherwise one row per device.
void TvPicker::showFound()
{
    // Noted before the rows are removed, since hiding a focused widget moves the focus away.
    const bool focusInList = QApplication::focusWidget() && m_list->isAncestorOf(QApplication::focusWidget());
    QLayout *rows = m_list->layout();
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // deleteLater acts only when control is back in the event loop, so the old row is
            // hidden to keep it from showing beside the new ones. Deleting the layout item below
            // does not delete its widget.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    m_again->setVisible(m_found.has_value());
    QWidget *first = nullptr;
    if (!m_found) {
        auto *busy = new QWidget(m_list);
        busy->setObjectName(QStringLiteral("tv-picker-searching"));
        auto *line = new QHBoxLayout(busy);
        line->setContentsMargins(0, 0, 0, 0);
        auto *spinner = new Spinner(22, busy);
        line->addWidget(spinner);
        auto *text = new QLabel(Luro::tr(QStringLiteral("Looking for Luro on your home network…")), busy);
        text->setWordWrap(true);
        text->setFont(Layout::textFont(15));
        text->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
        line->addWidget(text, 1);
        rows->addWidget(busy);
    } else if (m_found->isEmpty()) {
        auto *text = new QLabel(Luro::tr(QStringLiteral("No TV found. Open Luro on the TV, on the same Wi-Fi as this device, "
                                                        "and try again.")),
                                m_list);
        text->setObjectName(QStringLiteral("tv-picker-none"));
        text->setWordWrap(true);
        text->setFont(Layout::textFont(15));
        text->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::text().name()));
        rows->addWidget(text);
    } else {
        for (const LinkDevice &device : std::as_const(*m_found)) {
            // The device is captured by value because a later look clears m_found while this row
            // may still exist.
            auto *row = new DeviceRow(device, paired(device), m_forRemote, [this, device] { close(device); }, m_list);
            rows->addWidget(row);
            if (!first)
                first = row->button();
        }
    }
    // The first device's button if there is one, otherwise "Look again" after an empty search and
    // "Cancel" while searching.
    QWidget *target = first ? first : (m_found ? static_cast<QWidget *>(m_again) : static_cast<QWidget *>(m_cancel));
    setFocusProxy(target);
    const QWidget *focus = QApplication::focusWidget();
    // Found devices take the focus even from "Cancel". Without any, focus moves only if it was
    // unset, on the dialog itself, in the old rows or outside the dialog: a user resting on
    // "Cancel" when a search ends empty stays there.
    if (isVisible() && (!focus || focus == this || focusInList || !isAncestorOf(focus) || first))
        target->setFocus(Qt::OtherFocusReason);
}

// No device means the user cancelled; the chosen signal carries that as an empty optional.
void TvPicker::close(std::optional<LinkDevice> device)
{
    m_life.cancel();
    dismiss([&] { Q_EMIT chosen(std::move(device)); });
}

// ---- Waiting for the pairing -----------------------------------------------------------------

PairWaitDialog::PairWaitDialog(LuroLink &link, LinkPairing pairing, SharedOutcome<LinkReply> result, QWidget *parent)
    : LinkDialog(Luro::tr(QStringLiteral("Pair with {0}"), {pairing.device.name}), parent),
      m_link(link), m_pairing(std::move(pairing)), m_result(std::move(result))
{
    setObjectName(QStringLiteral("pair-wait"));
    addText(Luro::tr(QStringLiteral("The TV shows a code. If it is the same as this one, press Allow on the TV.")),
            QStringLiteral("pair-wait-text"), false);
    addCode(m_pairing.code);
    // This note and the button below start without text; showState fills both in.
    m_note = addText(QString(), QStringLiteral("pair-wait-note"), true);
    m_cancel = addButton(QString(), QStringLiteral("pair-wait-cancel"), false);
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_cancelling)
            detach(cancelPairing(), QStringLiteral("Pairing"));
    });
    setFocusProxy(m_cancel);
    showState();
    detach(waitForResult(), QStringLiteral("Pairing"));
}

PairWaitDialog::~PairWaitDialog() = default;

void PairWaitDialog::showState()
{
    m_note->setText(m_cancelFailed ? Luro::tr(QStringLiteral("Couldn't confirm cancellation. Press Don't allow on the TV, "
                                                             "or wait for the pairing result."))
                                   : Luro::tr(QStringLiteral("If the codes are different, press Don't allow on the TV.")));
    m_cancel->setText(m_cancelling ? Luro::tr(QStringLiteral("Cancelling…")) : Luro::tr(QStringLiteral("Cancel")));
    m_cancel->setEnabled(!m_cancelling);
}

// Waits once for the whole life of the dialog. A wait that throws counts as a "failed" refusal.
QCoro::Task<void> PairWaitDialog::waitForResult()
{
    const QPointer<PairWaitDialog> self(this);
    const CancelToken alive = m_life.token();
    LinkReply outcome = LinkReply::refused(QStringLiteral("failed"));
    try {
        auto waiting = m_result.wait();
        outcome = co_await waiting;
    } catch (...) {
    }
    if (!self || alive.cancelled() || isDismissed())
        co_return;
    // A cancellation is under way and decides how the dialog ends, so the result is only kept for
    // cancelPairing to use if the cancellation is not confirmed.
    if (m_cancelling) {
        m_lateResult = outcome;
        co_return;
    }
    close(std::move(outcome));
}

// Asks for the pairing to be cancelled and settles the race with its result. A confirmed
// cancellation closes with "cancelled", even if a result came meanwhile; otherwise a result kept
// in m_lateResult closes the dialog. With neither, the button works again and waitForResult, still
// waiting, can close the dialog later.
QCoro::Task<void> PairWaitDialog::cancelPairing()
{
    const QPointer<PairWaitDialog> self(this);
    const CancelToken alive = m_life.token();
    m_cancelling = true;
    m_cancelFailed = false;
    showState();
    LinkReply confirmed = LinkReply::refused(QStringLiteral("failed"));
    try {
        auto cancelling = m_link.cancelPairing(m_pairing);
        confirmed = co_await std::move(cancelling);
    } catch (...) {
    }
    if (!self || alive.cancelled() || isDismissed())
        co_return;
    if (confirmed.ok) {
        close(LinkReply::refused(QStringLiteral("cancelled")));
        co_return;
    }
    if (m_lateResult) {
        close(*m_lateResult);
        co_return;
    }
    m_cancelling = false;
    m_cancelFailed = true;
    showState();
    // Disabling the button in showState made it lose the focus, so it is given back for another
    // try.
    m_cancel->setFocus(Qt::OtherFocusReason);
}

void PairWaitDialog::close(LinkReply outcome)
{
    m_life.cancel();
    dismiss([&] { Q_EMIT finished(std::move(outcome)); });
}
