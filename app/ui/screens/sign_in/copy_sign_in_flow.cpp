/*
 * Copies sign-ins from this device to another one that shows a code. copySignInToAnotherDevice
 * runs the steps in order: the scanner page delivers a target or a wish to use a photo, the photo
 * step looks for a target in a picture, the choice dialog settles which sign-ins go, and the
 * result is told in a message. Each step is a coroutine that can outlast the page it was started
 * from, so the context is held in a QPointer and tested again after a wait. An empty optional from
 * a step means that the flow stops there.
 */
#include "ui/screens/sign_in/copy_sign_in_flow.h"

#include "platform/camera_service.h"
#include "platform/detach.h"
#include "services/signin/picture_reader.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QCoro/QCoroSignal>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Kept untranslated and passed through Luro::tr where it is used: as the scanner's heading and as
// the title of the messages.
const QString kCopyTitle = QStringLiteral("Sign in another device");

// The camera's area: its picture (or, without a camera, the note) behind a square aiming frame.
class CameraArea final : public QWidget
{
public:
    explicit CameraArea(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("copy-scanner-camera")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::black);
        // The frame is a centred square with 55 % of the shorter side. In an area of 400 by 300
        // the side is 165 and the corner lies at 117.5, 67.5.
        const qreal side = std::min(width(), height()) * 0.55;
        const QRectF aim((width() - side) / 2, (height() - side) / 2, side, side);
        // The line scales with the interface but never gets thinner than 2 pixels.
        p.setPen(QPen(QColor(255, 255, 255, 210), std::max(2.0, Ui::u(3))));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(aim, Ui::u(18), Ui::u(18));
    }
};

// Shows the scanner page and returns what it left in the shared outcome. The outcome is shared
// between this coroutine and the page so that it can still be read after the page has closed. It
// starts empty, so a page that closes without calling finish counts as cancelled, as does a
// context with no navigator.
QCoro::Task<std::optional<ScanOutcome>> scanForCode(QWidget *context, CameraService &camera)
{
    Navigator *nav = Navigator::of(context);
    if (!nav)
        co_return std::nullopt;
    auto outcome = std::make_shared<std::optional<ScanOutcome>>();
    auto showing = nav->push(new CopyCodeScanner(camera, outcome, nav));
    co_await std::move(showing);
    co_return *outcome;
}

// Takes a photo and returns the first sign-in code found in it. When it returns nothing, the user
// has been told why, except when no photo was taken or the context is gone. The camera must stay
// alive until the task ends.
QCoro::Task<std::optional<CopyTarget>> codeFromPhoto(QPointer<QWidget> context, CameraService &camera)
{
    // Three cases are told apart below: no value means that no picture was taken, empty bytes mean
    // that it was over the size limit, and anything else is the picture to read.
    std::optional<QByteArray> photo;
    bool failed = false;
    try {
        auto taking = camera.takePhoto(PictureReader::kMaxPictureBytes);
        photo = co_await std::move(taking);
    } catch (...) {
        // C++ does not allow co_await inside a catch handler, so the failure is only noted here
        // and the message is shown after the block.
        failed = true;
    }
    if (failed) {
        if (context) {
            auto saying = CopySignInFlow::say(context, QStringLiteral("The camera could not be opened."));
            co_await std::move(saying);
        }
        co_return std::nullopt;
    }
    if (!photo || !context)
        co_return std::nullopt;
    if (photo->isEmpty()) {
        auto saying = CopySignInFlow::say(context, QStringLiteral("That picture is too large. Choose one under 20 MB."));
        co_await std::move(saying);
        co_return std::nullopt;
    }
    std::optional<CopyTarget> target;
    try {
        auto reading = readPicture(*photo, nullptr);
        const PictureReading found = co_await std::move(reading);
        // A picture can hold several codes. Those that are not sign-in codes are passed over and
        // the first one that parses is used.
        for (const QString &code : found.codes) {
            target = CopySignIn::parseCopyTarget(code);
            if (target)
                break;
        }
    } catch (...) {
        // A picture that cannot be read ends in the same message as one without a code.
        target.reset();
    }
    // The page may have closed while the picture was being read; without it there is nowhere to
    // show a message or the next dialog.
    if (!context)
        co_return std::nullopt;
    if (!target) {
        auto saying = CopySignInFlow::say(context, QStringLiteral("No Luro sign-in code was found in that picture. Fill the "
                                                                  "picture with the code and try again."));
        co_await std::move(saying);
    }
    co_return target;
}

// Lets the user choose among the sign-ins, sends the chosen ones and reports the result. The
// context must be alive on entry, because the dialog uses it before the first test here.
QCoro::Task<void> askAndSend(QPointer<QWidget> context, QList<CopyLogin> logins, CopyTarget target, CopyFlowParts parts)
{
    auto asking = CopyChoiceDialog::ask(context, logins, target);
    const std::optional<QList<int>> ticked = co_await std::move(asking);
    // No value means that the dialog was cancelled. An empty list is turned away too, since
    // chosen.first() below needs at least one entry.
    if (!ticked || ticked->isEmpty() || !context)
        co_return;
    // The ticked numbers are positions in logins, so the dialog must have been given this same
    // list in the same order. They arrive sorted, which keeps the chosen sign-ins in list order.
    QList<CopyLogin> chosen;
    for (int position : *ticked)
        chosen << logins[position];
    auto sending = CopySignIn::sendSignIns(target, chosen, parts.http, parts.relayBase, parts.wait);
    const CopyOutcome outcome = co_await std::move(sending);
    // By now the sending is over; if the page has closed meanwhile, only the message is left out.
    if (!context)
        co_return;
    // The first chosen username fills the {0} that some of the outcome texts contain.
    auto saying = CopySignInFlow::say(context, CopySignInFlow::outcomeMessage(outcome, target.isLocal(), chosen),
                                      {chosen.first().credentials.username});
    co_await std::move(saying);
}

} // namespace

// ---- Scanner ---------------------------------------------------------------------------------

CopyCodeScanner::CopyCodeScanner(CameraService &camera, std::shared_ptr<std::optional<ScanOutcome>> outcome, QWidget *parent)
    : QWidget(parent), m_camera(camera.qrScanner()), m_outcome(std::move(outcome))
{
    setObjectName(QStringLiteral("copy-code-scanner"));
    // Keeps the arrow keys' search for the next control inside this page.
    TvFocusPolicy::markScope(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    auto *content = new PageBackdrop(false, this);
    page->addWidget(content);
    auto *lines = new QVBoxLayout(content);
    const int pad = qRound(Ui::u(20));
    lines->setContentsMargins(pad, pad, pad, pad);
    lines->setSpacing(qRound(Ui::u(12)));

    auto *head = new QHBoxLayout;
    QPushButton *cancel = makeIconButton(QStringLiteral("close"), QStringLiteral("Cancel"), N3::text());
    cancel->setObjectName(QStringLiteral("copy-scanner-cancel"));
    cancel->setAutoDefault(true); // OK presses it
    connect(cancel, &QPushButton::clicked, this, [this] { finish(std::nullopt); });
    head->addWidget(cancel);
    head->addWidget(SignInLook::text(Luro::tr(kCopyTitle), 22, content, false, 800), 1);
    lines->addLayout(head);

    auto *area = new CameraArea(content);
    auto *areaLines = new QVBoxLayout(area);
    QLabel *unavailable = SignInLook::text(Luro::tr(QStringLiteral("The camera could not be opened. Allow Luro to use the "
                                                                   "camera, or take a photo instead.")),
                                           16, area);
    unavailable->setObjectName(QStringLiteral("copy-scanner-no-camera"));
    unavailable->setAlignment(Qt::AlignCenter);
    areaLines->addWidget(unavailable);
    lines->addWidget(area, 1);
    // The camera object can be null and starting it can fail; both lead to the note and leave the
    // photo button as the way on.
    const bool started = m_camera && m_camera->start();
    unavailable->setVisible(!started);
    if (started) {
        // A started camera may have no view to show. When there is one it goes above the hidden
        // note and takes the spare height.
        if (QWidget *view = m_camera->view()) {
            view->setParent(area);
            areaLines->insertWidget(0, view, 1);
        }
        // Connected only for a camera that has started, so without one the page closes through
        // Cancel, Back or the photo button.
        connect(m_camera.get(), &CodeCamera::codesSeen, this, &CopyCodeScanner::seen);
    }

    QLabel *instruction = SignInLook::text(
        Luro::tr(QStringLiteral("Point this camera at the code on the other device. On that device, choose My TV service, "
                                "then Set up from another phone or computer.")),
        16, content);
    instruction->setObjectName(QStringLiteral("copy-scanner-instruction"));
    lines->addWidget(instruction);
    // Stays hidden until seen() meets a code that does not parse.
    m_note = SignInLook::text(Luro::tr(QStringLiteral("That code isn't a Luro sign-in code. Point at the code on Luro's "
                                                      "sign-in screen.")),
                              15, content);
    m_note->setObjectName(QStringLiteral("copy-scanner-wrong-code"));
    SignInLook::styleMessage(m_note);
    m_note->hide();
    lines->addWidget(m_note);
    m_photo = new PageButton(Luro::tr(QStringLiteral("Take a photo instead")), PageButton::Look::outlined, content,
                             Glyph{QStringLiteral("photo_camera")});
    m_photo->setObjectName(QStringLiteral("copy-scanner-photo"));
    // Closes the page with no target but with the photo flag set. The photo itself is taken
    // afterwards by codeFromPhoto, not on this page.
    connect(m_photo, &QPushButton::clicked, this, [this] { finish(ScanOutcome{std::nullopt, true}); });
    lines->addWidget(m_photo, 0, Qt::AlignHCenter);
}

CopyCodeScanner::~CopyCodeScanner() = default; // the camera goes with the page

// Handles the texts the camera has read. The first valid target ends the scan; any other text
// shows the note and scanning goes on. With a foreign code followed by a valid one in the same
// list, the note is switched on and the page then finishes with the valid one.
void CopyCodeScanner::seen(const QStringList &texts)
{
    for (const QString &text : texts) {
        // The camera can still report codes after the page has finished; they must not change the
        // note or the outcome.
        if (m_done)
            return;
        if (const std::optional<CopyTarget> target = CopySignIn::parseCopyTarget(text)) {
            finish(ScanOutcome{target, false}); // no haptic tick on this system
            return;
        }
        m_wrongCode = true;
        m_note->show();
    }
}

// The single way out for a found code, the photo button, Cancel and Back. Only the first call
// counts, so a code seen just after Cancel cannot replace the cancelled outcome.
void CopyCodeScanner::finish(std::optional<ScanOutcome> outcome)
{
    if (m_done)
        return;
    // The outcome has to be stored before the page is popped, because the pop lets scanForCode go
    // on and read it.
    m_done = true;
    *m_outcome = std::move(outcome);
    Navigator::popIfTop(this);
}

void CopyCodeScanner::keyPressEvent(QKeyEvent *event)
{
    // Back counts as Cancel. Accepting the event keeps it from travelling on to the parent
    // widgets, which could act on it a second time.
    if (TvKeys::isBack(event->key())) {
        event->accept();
        finish(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void CopyCodeScanner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusWhenShown(this, m_photo);
}

// ---- Choice dialog ---------------------------------------------------------------------------

CopyChoiceDialog::CopyChoiceDialog(const QList<CopyLogin> &logins, const CopyTarget &target, QWidget *parent)
    : OverlayBase(20, parent)
{
    setObjectName(QStringLiteral("copy-choice-dialog"));
    QWidget *box = panel();
    centreInOverlay(this, box);
    box->setMaximumWidth(qRound(Ui::u(560)));
    // The width asked for is capped at 90 % of the screen so that the box fits a narrow one. If
    // Ui::u(440) gives 440, a screen 400 pixels wide makes the minimum 360.
    box->setMinimumWidth(qMin(qRound(Ui::u(440)), qRound(Ui::screen().width() * 0.9)));
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(12);
    column->addWidget(SignInLook::text(Luro::tr(QStringLiteral("Copy your sign-in?")), 20, box, false, 800));

    // A single sign-in is named in the text and gets no rows to tick. With several, the text
    // speaks of the ticked ones and the rows name them. The host appears only for a target on the
    // local network.
    const bool one = logins.size() == 1;
    QString text;
    if (one && !target.isLocal())
        text = Luro::tr(QStringLiteral("This sends the sign-in for {0} to the device showing that code. Only do this for "
                                       "your own device."),
                        {logins.first().credentials.username});
    else if (one)
        text = Luro::tr(QStringLiteral("This sends the sign-in for {0} to the device at {1} on your home Wi-Fi. Only do "
                                       "this for your own device."),
                        {logins.first().credentials.username, target.host()});
    else if (!target.isLocal())
        text = Luro::tr(QStringLiteral("This sends the sign-ins you tick to the device showing that code. Only do this "
                                       "for your own device."));
    else
        text = Luro::tr(QStringLiteral("This sends the sign-ins you tick to the device at {0} on your home Wi-Fi. Only do "
                                       "this for your own device."),
                        {target.host()});
    QLabel *words = SignInLook::text(text, 15, box, true);
    words->setObjectName(QStringLiteral("copy-choice-text"));
    column->addWidget(words);

    auto *rows = new QWidget(box);
    auto *rowLines = new QVBoxLayout(rows);
    rowLines->setContentsMargins(0, 0, 0, 0);
    if (!one) {
        rowLines->addWidget(SignInLook::text(Luro::tr(QStringLiteral("Which sign-ins should be copied?")), 16, rows, false, 700));
        // The row number is also the position in logins, and that number is what toggle, m_ticked
        // and the final answer use. Rows must therefore be added in list order, with none left
        // out.
        for (qsizetype i = 0; i < logins.size(); ++i) {
            auto *row = new PageButton(CopySignInFlow::who(logins[i]), PageButton::Look::text, rows);
            row->setObjectName(QStringLiteral("copy-choice-%1").arg(i));
            connect(row, &QPushButton::clicked, this, [this, i] { toggle(int(i)); });
            rowLines->addWidget(row); // the whole width, so that Down reaches the buttons from any row
            m_rows << row;
        }
    }
    column->addWidget(new TvGroup(rows, box));

    auto *buttons = new QWidget(box);
    auto *buttonRow = new QHBoxLayout(buttons);
    buttonRow->setContentsMargins(0, 6, 0, 0);
    buttonRow->addStretch();
    auto *cancel = new PageButton(Luro::tr(QStringLiteral("Cancel")), PageButton::Look::outlined, buttons);
    cancel->setObjectName(QStringLiteral("copy-choice-cancel"));
    m_copy = new PageButton(Luro::tr(QStringLiteral("Copy sign-in")), PageButton::Look::filled, buttons);
    m_copy->setObjectName(QStringLiteral("copy-choice-copy"));
    connect(cancel, &QPushButton::clicked, this, [this] { close(std::nullopt); });
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // The set has no dependable order, so the positions are sorted: ticking 2 and then 0 still
        // gives 0, 2.
        QList<int> chosen(m_ticked.begin(), m_ticked.end());
        std::sort(chosen.begin(), chosen.end());
        close(chosen);
    });
    buttonRow->addWidget(cancel);
    buttonRow->addWidget(m_copy);
    column->addWidget(new TvGroup(buttons, box));
    // ask() gives this widget the focus on opening: the first row, or the copy button when there
    // are no rows.
    setFocusProxy(m_rows.isEmpty() ? static_cast<QWidget *>(m_copy) : m_rows.first());
    // Sets the tick icons and the state of the copy button before the dialog is first shown.
    refresh();
}

// Shows the dialog and waits for its answer: the sorted positions, or no value after Cancel. The
// context must not be null, because its window hosts the dialog when there is no navigator.
QCoro::Task<std::optional<QList<int>>> CopyChoiceDialog::ask(QWidget *context, QList<CopyLogin> logins, CopyTarget target)
{
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<CopyChoiceDialog> dialog = new CopyChoiceDialog(logins, target, host);
    dialog->enter(context, dialog->focusProxy());
    const auto answer = co_await qCoro(dialog.data(), &CopyChoiceDialog::answered);
    co_return answer;
}

void CopyChoiceDialog::toggle(int position)
{
    if (m_ticked.contains(position))
        m_ticked.remove(position);
    else
        m_ticked.insert(position);
    refresh();
}

// Brings the rows and the copy button in line with m_ticked. It must run after every change to
// that set.
void CopyChoiceDialog::refresh()
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const bool on = m_ticked.contains(int(i));
        m_rows[i]->setIcon(Glyph{on ? QStringLiteral("check_box") : QStringLiteral("check_box_outline_blank")});
        // The icon alone says nothing to a screen reader, so the state is given in words as well.
        m_rows[i]->setAccessibleDescription(on ? QStringLiteral("ticked") : QStringLiteral("not ticked"));
    }
    // Must be read before the button is disabled, because Qt takes the focus away from a disabled
    // widget. Without the move to the first row the keys would have no control to act on after the
    // last tick is removed.
    const bool lost = m_copy->hasFocus() && m_ticked.isEmpty();
    m_copy->setEnabled(!m_ticked.isEmpty());
    if (lost && !m_rows.isEmpty())
        m_rows.first()->setFocus(Qt::OtherFocusReason);
}

// Ends the dialog with the positions, or with no value for Cancel. The callback refers to the
// parameter by reference, so it may only run while this call is still active.
void CopyChoiceDialog::close(std::optional<QList<int>> chosen)
{
    dismiss([&] { Q_EMIT answered(std::move(chosen)); });
}

// ---- The flow --------------------------------------------------------------------------------

QString CopySignInFlow::who(const CopyLogin &login)
{
    // The username is added only when the name tells something more: "Home" with "user1" gives
    // "Home (user1)", while a blank name, or one equal to the username, gives just "user1".
    const QString name = login.name.trimmed();
    if (!name.isEmpty() && name != login.credentials.username)
        return name + QStringLiteral(" (") + login.credentials.username + QLatin1Char(')');
    return login.credentials.username;
}

// Picks the text for a result. It comes back untranslated and may contain {0}; say() translates it
// and fills in the username.
QString CopySignInFlow::outcomeMessage(const CopyOutcome &outcome, bool local, const QList<CopyLogin> &chosen)
{
    const bool several = chosen.size() >= 2;
    switch (outcome.result) {
    case CopyResult::sent:
        // For a target that is not local the text covers both cases, because the number of
        // sign-ins taken is not consulted here.
        if (!local && several)
            return QStringLiteral("Sent. Look at the other device: Luro is signing in. If it has an older Luro, only the "
                                  "first sign-in ({0}) arrives.");
        // A missing count is read as one. With three chosen and no count, 1 < 3 gives the warning;
        // with a count of 3 the plain text below is used.
        if (local && several && outcome.taken.value_or(1) < chosen.size())
            return QStringLiteral("Sent, but the other device has an older Luro and took only the first sign-in ({0}). "
                                  "Update Luro on it, then copy the others.");
        return QStringLiteral("Sent. Look at the other device: Luro is signing in.");
    case CopyResult::expired:
        return QStringLiteral("That code has run out. Show the code on the other device again and take a new picture.");
    case CopyResult::alreadyFilled:
        return QStringLiteral("The other device already has details from that code.");
    case CopyResult::refused:
        return QStringLiteral("The other device did not take the details. Show its code again and take a new picture.");
    // Leaves the switch for the texts below, which depend on whether the target is on the local
    // network.
    case CopyResult::unreachable:
        break;
    }
    return local ? QStringLiteral("The other device could not be reached. Check both devices are on the same Wi-Fi and "
                                  "the code is still on its screen.")
                 : QStringLiteral("That did not go through. Check this device's internet and try again.");
}

// Shows one message with an OK button and completes when it has been closed. The message must be
// passed untranslated, since the translation happens here. Without a context it ends silently.
QCoro::Task<void> CopySignInFlow::say(QWidget *context, QString message, Luro::TextArgs args)
{
    if (!context)
        co_return;
    auto asking = OverlayDialog::ask(context, Luro::tr(kCopyTitle), Luro::tr(message, args),
                                     {DialogChoice{QStringLiteral("ok"), Luro::tr(QStringLiteral("OK")),
                                                   QStringLiteral("copy-message-ok"), true, true}},
                                     QStringLiteral("copy-message"));
    co_await std::move(asking);
}

QCoro::Task<void> copySignInToAnotherDevice(QWidget *context, QList<CopyLogin> logins, CopyFlowParts parts)
{
    // The bare pointer would dangle if the page were destroyed during a wait; this one turns null,
    // and it is tested after the scan and after the photo.
    QPointer<QWidget> at(context);
    // Lives in the coroutine's frame, so the reference below stays valid through all the waits
    // when no camera was supplied.
    UnavailableCamera noCamera;
    CameraService &camera = parts.camera ? *parts.camera : noCamera;
    try {
        // With nothing to copy the user is told so before any camera is opened.
        if (logins.isEmpty()) {
            auto saying = CopySignInFlow::say(context, QStringLiteral("This device's sign-in can't be copied this way. "
                                                                      "On the other device, type the details or use a "
                                                                      "picture of them."));
            co_await std::move(saying);
            co_return;
        }
        auto scanning = scanForCode(context, camera);
        const std::optional<ScanOutcome> outcome = co_await std::move(scanning);
        // Stops when the page is gone or the scan was cancelled.
        if (!at || !outcome)
            co_return;
        std::optional<CopyTarget> target = outcome->scanned;
        // In this case the scan brought no target, so the one from the photo takes its place.
        // codeFromPhoto has already shown its own message where one was due.
        if (outcome->usePhotoInstead) {
            auto photo = codeFromPhoto(at, camera);
            target = co_await std::move(photo);
            if (!at || !target)
                co_return;
        }
        if (!target)
            co_return;
        auto sending = askAndSend(at, logins, *target, parts);
        co_await std::move(sending);
    } catch (...) {
        // Every failure has ended in a message already; nothing reaches the caller.
    }
}
