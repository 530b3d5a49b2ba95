/*
 * Builds the timing page in the constructor but makes no engine there: the first paint of the
 * content queues start(), so the page is on screen before any media work begins. start() then
 * prepares the engine in steps, waiting between them, and opens the clip last, once looping, delay
 * and picture are in place. m_delay is the value that the labels, the buttons and the engine
 * follow. A button press changes it through move(), which redraws with refresh() and then sends it
 * on to the settings and the engine. The code after each wait has to allow for the screen or the
 * engine having gone meanwhile.
 */
#include "ui/screens/multiview/sound_check_screen.h"

#include "i18n.h"
#include "platform/app_paths.h"
#include "platform/detach.h"
#include "platform/media/video_controller.h"
#include "services/playback/engine_tuning.h"
#include "services/playback/subtitle_choice.h"
#include "services/settings/settings_store.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QAccessible>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// 32 MiB, or 33,554,432 bytes, handed to makeSmallEngine() as the buffer size.
constexpr qint64 kClipBufferBytes = 32LL * 1024 * 1024;
// In Ui::u() units. Both the text column and the widest test picture take their limit from it, so
// the picture does not grow wider than the text.
constexpr double kColumnWidth = 720;

// Writes the delay as the engine receives it, with a dot and two decimals whatever the locale:
// -0.05 becomes "-0.05", and a sum that has drifted to 0.15000000000000002 becomes "0.15".
QString twoDecimals(double seconds)
{
    return QString::number(seconds, 'f', 2);
}

// The 16:9 frame of the test picture: black with rounded corners.
class ClipFrame final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The corner radius is the one placeFrame() uses for the video mask. If only one of them
        // changes, black corners show beside the picture or the picture sticks out over them.
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(rect()), Ui::u(14), Ui::u(14));
    }
};

} // namespace

QString SoundCheckScreen::shippedClip()
{
    return AppPaths::asset(QStringLiteral("playback/sound-check.mp4"));
}

SoundCheckScreen::SoundCheckScreen(AppState &state, Parts parts, QWidget *parent)
    : QWidget(parent), m_state(&state), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("sound-check"));
    TvFocusPolicy::markScope(this);
    auto *content = new PageBackdrop(false);
    m_content = content;
    // The filter watches for the content's first paint, which is what sets start() going.
    content->installEventFilter(this);
    QVBoxLayout *column = SignInLook::centredColumn(content, kColumnWidth, 24, 16);

    QLabel *title = SignInLook::text(Luro::tr(QStringLiteral("Match sound to picture")), 26, content, false, 800);
    title->setObjectName(QStringLiteral("sound-check-title"));
    column->addWidget(title);
    QLabel *intro = SignInLook::text(
        Luro::tr(QStringLiteral("The ball clicks each time it touches a wall. If the click comes after the ball lands, "
                                "choose Earlier. If it comes before, choose Later.")),
        16, content, true);
    intro->setWordWrap(true);
    column->addWidget(intro);

    m_frame = new ClipFrame(content);
    m_frame->setObjectName(QStringLiteral("sound-check-frame"));
    // The frame has no layout, so this label and the video view added later are both positioned by
    // placeFrame().
    m_frameText = new QLabel(m_frame);
    m_frameText->setObjectName(QStringLiteral("sound-check-frame-text"));
    m_frameText->setAlignment(Qt::AlignCenter);
    m_frameText->setWordWrap(true);
    m_frameText->setFont(Layout::textFont(15));
    m_frameText->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
    column->addWidget(m_frame, 0, Qt::AlignHCenter);

    m_wordsLabel = SignInLook::text(QString(), 28, content, false, 800);
    m_wordsLabel->setObjectName(QStringLiteral("sound-check-words"));
    m_wordsLabel->setAlignment(Qt::AlignCenter);
    column->addWidget(m_wordsLabel);

    auto *buttons = new QWidget(content);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(12)));
    m_earlier = new PageButton(Luro::tr(QStringLiteral("Earlier")), PageButton::Look::outlined, buttons,
                               Glyph{QStringLiteral("fast_rewind")});
    m_earlier->setObjectName(QStringLiteral("sound-check-earlier"));
    m_later = new PageButton(Luro::tr(QStringLiteral("Later")), PageButton::Look::outlined, buttons,
                             Glyph{QStringLiteral("fast_forward")});
    m_later->setObjectName(QStringLiteral("sound-check-later"));
    m_reset = new PageButton(Luro::tr(QStringLiteral("Reset")), PageButton::Look::text, buttons);
    m_reset->setObjectName(QStringLiteral("sound-check-reset"));
    m_done = new PageButton(Luro::tr(QStringLiteral("Done")), PageButton::Look::filled, buttons);
    m_done->setObjectName(QStringLiteral("sound-check-done"));
    // A negative step moves the sound earlier and a positive one later. The third button passes
    // exactly 0, which move() reads as a reset and not as a step of no size.
    connect(m_earlier, &QPushButton::clicked, this, [this] { move(-0.05); });
    connect(m_later, &QPushButton::clicked, this, [this] { move(0.05); });
    connect(m_reset, &QPushButton::clicked, this, [this] { move(0); });
    connect(m_done, &QPushButton::clicked, this, [this] { leave(); });
    row->addStretch(1);
    row->addWidget(m_earlier);
    row->addWidget(m_later);
    row->addWidget(m_reset);
    row->addWidget(m_done);
    row->addStretch(1);
    column->addWidget(new TvGroup(buttons, content));

    QLabel *note = SignInLook::text(Luro::tr(QStringLiteral("This is kept for this device and used for everything you "
                                                            "watch. You can change it while watching too, under Audio & "
                                                            "subtitles.")),
                                    14, content, true);
    note->setWordWrap(true);
    column->addWidget(note);
    column->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(SignInLook::scrollArea(content, this));
    // The stored delay is not read yet, so this fills the labels for a delay of 0 and hides Reset.
    // start() refreshes again with the real value.
    refresh();
}

SoundCheckScreen::~SoundCheckScreen()
{
    // Ownership moves into the detached release task, which can therefore finish after the screen
    // itself has been destroyed.
    if (m_held)
        detach(withoutFailure(releaseSlotPlayer(std::move(m_held))), QStringLiteral("Sound check engine release"));
}

bool SoundCheckScreen::eventFilter(QObject *watched, QEvent *event)
{
    // The flag is set before the start is queued, so further paints cannot make a second engine.
    // The zero timer lets the current paint finish first, and with this screen as its context it
    // does not fire once the screen has gone.
    if (watched == m_content && event->type() == QEvent::Paint && !m_started) {
        m_started = true;
        QTimer::singleShot(0, this, [this] { detach(start(), QStringLiteral("Sound check")); });
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the engine up in a fixed order: tune, loop, delay, video view, open. A failure on the way
// ends in the catch block and shows as text in the frame.
QCoro::Task<void> SoundCheckScreen::start()
{
    // The coroutine can resume after the screen is deleted, so members are reached through this
    // pointer once the waits have begun.
    QPointer<SoundCheckScreen> self(this);
    QPointer<AppState> state = m_state;
    if (!state)
        co_return;
    m_delay = state->settings().playback().audioDelay();
    refresh();
    const PlaybackSettings settings = state->settings().playback().playbackSettings();
    try {
        m_held = std::make_shared<SlotPlayer>();
        m_held->player = makeSmallEngine(kClipBufferBytes, m_parts.audioOutput, m_parts.engineMade);
        // A second owner keeps the SlotPlayer alive across the waits even when the destructor has
        // moved m_held away. It does not stop the engine in it from being released, hence the
        // separate checks on engine.
        const std::shared_ptr<SlotPlayer> held = m_held;
        QPointer<MediaEngine> engine(held->player);
        // The connection outlives this coroutine, so an error that comes while the clip is already
        // looping also switches the frame to the failure text.
        connect(engine.data(), &MediaEngine::errorOccurred, this, [this] {
            m_failed = true;
            refresh();
        });
        auto tuning = tunePlayer(engine.data(), TuneRequest::soundCheck(settings));
        co_await std::move(tuning);
        // An engine lost during tuning goes through the catch block and marks the page as failed,
        // if the page is still there. The later checks simply stop.
        if (!engine || engine->isReleased())
            throw MediaEngineError(QStringLiteral("The player has been closed."));
        // Looping and delay are both set before the clip is opened, so the very first click is
        // already heard with the stored timing.
        auto looping = engine->setProperty(QStringLiteral("loop-file"), QStringLiteral("inf"));
        co_await std::move(looping);
        if (!self || !engine || engine->isReleased())
            co_return;
        // m_delay is read after the wait above, so a button pressed during that wait is included.
        // A press during the next wait is sent by move() itself.
        auto delaying = engine->setProperty(QStringLiteral("audio-delay"), twoDecimals(self->m_delay));
        co_await std::move(delaying);
        if (!self || !engine || engine->isReleased())
            co_return;
        held->video = videoControllerFor(engine.data(), false);
        if (QWidget *view = held->videoView()) {
            // Changing the parent hides a widget in Qt, so show() has to come after it. Mouse
            // events pass through the picture to the frame.
            view->setParent(self->m_frame);
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            view->show();
        }
        // The view has only now joined the frame: placeFrame() gives it its size and rounded mask,
        // and refresh() takes the loading text away.
        self->placeFrame();
        self->refresh();
        const QString clip = self->m_parts.clip.isEmpty() ? shippedClip() : self->m_parts.clip;
        // A folder or a missing path fails here with a clear cause, before the engine is asked to
        // open it.
        if (!QFileInfo(clip).isFile())
            throw MediaEngineError(QStringLiteral("The test clip is missing."));
        MediaOpenRequest request;
        request.address = clip;
        request.origin = MediaOrigin::local;
        auto opening = engine->open(std::move(request));
        co_await std::move(opening);
    } catch (...) {
        if (self) {
            // Whatever was thrown ends as the failure text. The engine stays in m_held until the
            // destructor releases it.
            self->m_failed = true;
            self->refresh();
        }
    }
}

// Updates the page first and starts the storing and the engine change as detached tasks, so a
// quick series of presses never waits for either. Without a live engine the new delay is still
// shown and stored.
void SoundCheckScreen::move(double step)
{
    // Reset bypasses soundTimingStep() and gives exactly 0.0, whatever the present delay is.
    const double next = step != 0 ? soundTimingStep(m_delay, step) : 0.0;
    m_delay = next;
    refresh();
    if (m_state)
        detach(m_state->settings().playback().setAudioDelay(next), QStringLiteral("Storing the audio delay"));
    if (MediaEngine *engine = player(); engine && !engine->isReleased())
        detach(withoutFailure(engine->setProperty(QStringLiteral("audio-delay"), twoDecimals(next))),
               QStringLiteral("Audio delay"));
}

// Brings labels, picture and buttons in line with m_delay, m_failed and m_held. It can be called
// at any time, also before the engine exists.
void SoundCheckScreen::refresh()
{
    const QString words = soundTimingWords(m_delay);
    m_wordsLabel->setText(words);
    m_wordsLabel->setAccessibleName(words);
    // Screen readers are told only when the wording differs, since refresh() also runs for loading
    // and failure changes that leave the timing alone.
    if (words != m_words) {
        m_words = words;
        QAccessibleEvent announce(m_wordsLabel, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&announce);
    }
    const bool video = m_held && m_held->view;
    if (m_failed)
        m_frameText->setText(Luro::tr(QStringLiteral("The test picture could not be played on this device. You can still "
                                                     "change the timing below.")));
    else
        m_frameText->setText(Luro::tr(QStringLiteral("Loading…")));
    // The text stays up until there is a view, and returns on failure, when the view is hidden so
    // that it cannot cover the message.
    m_frameText->setVisible(m_failed || !video);
    if (m_held && m_held->view)
        m_held->view->setVisible(!m_failed);
    // The video view became a child of the frame after this label and would otherwise lie on top
    // of it.
    m_frameText->raise();

    // Read before the buttons change, because Qt moves the focus by itself when the focused widget
    // is disabled or hidden.
    QWidget *focused = focusWidget();
    // The range is -2 to 2 seconds. The tolerance absorbs rounding from repeated steps:
    // 1.9999999999 already counts as 2 and switches Later off.
    const bool earlierOn = m_delay > -2 + 1e-9;
    const bool laterOn = m_delay < 2 - 1e-9;
    const bool resetShown = std::abs(m_delay) > 1e-9;
    const bool lostFocus = (focused == m_earlier && !earlierOn) || (focused == m_later && !laterOn)
                           || (focused == m_reset && !resetShown);
    m_earlier->setEnabled(earlierOn);
    m_later->setEnabled(laterOn);
    m_reset->setVisible(resetShown);
    // Focus stays in the button row, which matters with a remote. Pressing Reset hides it and the
    // focus goes to Earlier; reaching -2 on Earlier sends it to Later. This comes after the
    // enabling, since a disabled button cannot take the focus.
    if (lostFocus)
        (earlierOn ? m_earlier : laterOn ? m_later : m_done)->setFocus(Qt::OtherFocusReason);
}

// Sizes the frame to the largest 16:9 box that fits both 45% of the screen height and the column.
// With a screen 1080 high and a scale of 1, the height allows 864 and the column 720, so the frame
// is 720 by 405.
void SoundCheckScreen::placeFrame()
{
    const qreal most = Ui::screen().height() * 0.45 * 16.0 / 9.0;
    const qreal column = std::min<qreal>(Ui::u(kColumnWidth), m_content->width() - Ui::u(48));
    // A content narrower than the reserved 48 units would give a negative width. It becomes 0
    // here, and the frame itself keeps at least one pixel each way.
    const int width = qRound(std::max<qreal>(0, std::min(most, column)));
    const int height = qRound(width * 9.0 / 16.0);
    m_frame->setFixedSize(std::max(1, width), std::max(1, height));
    const int pad = qRound(Ui::u(16));
    m_frameText->setGeometry(pad, 0, std::max(0, width - 2 * pad), height);
    if (m_held && m_held->view) {
        m_held->view->setGeometry(0, 0, width, height);
        // The picture keeps the frame's rounded corners.
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(0, 0, width, height), Ui::u(14), Ui::u(14));
        // A mask does not follow its widget's size, so it is cut anew on each call.
        m_held->view->setMask(QRegion(rounded.toFillPolygon().toPolygon()));
    }
}

void SoundCheckScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeFrame();
    focusWhenShown(this, m_earlier->isEnabled() ? static_cast<QWidget *>(m_earlier) : m_later);
}

void SoundCheckScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeFrame();
}

void SoundCheckScreen::keyPressEvent(QKeyEvent *event)
{
    // Back gets here when the focused child has not used the key. Accepting it keeps it from
    // travelling on to the parent.
    if (TvKeys::isBack(event->key())) {
        event->accept();
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closing only asks the navigator to remove the page. The engine is let go in the destructor, not
// here.
void SoundCheckScreen::leave()
{
    Navigator::popIfTop(this);
}
