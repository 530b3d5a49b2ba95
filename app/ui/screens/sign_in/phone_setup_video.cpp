/*
 * Plays the guide video with one small engine and turns its state into what the page shows. The
 * first paint of the content schedules open(), which makes the engine, connects its signals and
 * opens the file. The signals write m_playing, m_completed and m_failed, and refresh() derives
 * texts, icons, enabled buttons and focus from them. toggle() and restart() send commands to the
 * engine and leave those flags to its signals. Nothing here clears m_failed, so after a failure
 * both of them return at once and the written steps stay the way on.
 */
#include "ui/screens/sign_in/phone_setup_video.h"

#include "i18n.h"
#include "platform/app_paths.h"
#include "platform/detach.h"
#include "platform/media/video_controller.h"
#include "services/playback/engine_tuning.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// 16 MiB, or 16,777,216 bytes; the LL suffix makes the product 64-bit from its first factor.
constexpr qint64 kGuideVideoBufferBytes = 16LL * 1024 * 1024;
// Unscaled width: placeBox() passes it through Ui::u() before comparing it with real widths.
constexpr double kVideoColumnWidth = 920;

// The 16:9 box the video is shown in, black.
class VideoBox final : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
    }
};

} // namespace

QString PhoneSetupVideoScreen::shippedVideo()
{
    // The engine reads no resources of the toolkit: the file under the asset root.
    return AppPaths::asset(QStringLiteral("guides/phone-setup-natural.mp4"));
}

// Builds the whole page except the engine, which waits for the first paint so that making it
// cannot delay the page.
PhoneSetupVideoScreen::PhoneSetupVideoScreen(QWidget *parent, Parts parts) : QWidget(parent), m_parts(std::move(parts))
{
    setObjectName(QStringLiteral("phone-setup-video"));
    TvFocusPolicy::markScope(this);
    auto *content = new PageBackdrop(false);
    m_content = content;
    // The content covers the page, so its paint event is the sign that the page is being drawn.
    content->installEventFilter(this);
    QVBoxLayout *column = SignInLook::centredColumn(content, kVideoColumnWidth, 20, 14);

    QLabel *title = SignInLook::text(Luro::tr(QStringLiteral("Phone setup video guide")), 24, content, false, 800);
    title->setObjectName(QStringLiteral("phone-guide-video-title"));
    column->addWidget(title);
    QLabel *muted = SignInLook::text(Luro::tr(QStringLiteral("Follow these example steps on your own phone and TV. Scan "
                                                             "the fresh code on your TV, not the code in this video.")),
                                     16, content, true);
    column->addWidget(muted);

    m_box = new VideoBox(content);
    m_box->setObjectName(QStringLiteral("phone-guide-video-box"));
    m_boxText = new QLabel(m_box);
    m_boxText->setObjectName(QStringLiteral("phone-guide-video-text"));
    m_boxText->setAlignment(Qt::AlignCenter);
    m_boxText->setWordWrap(true);
    m_boxText->setFont(Layout::textFont(16));
    m_boxText->setStyleSheet(QStringLiteral("color:%1;background:transparent;").arg(N3::muted().name()));
    column->addWidget(m_box, 0, Qt::AlignHCenter);

    auto *buttons = new QWidget(content);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(Ui::u(12)));
    row->addStretch(1);
    m_play = new PageButton(QString(), PageButton::Look::filled, buttons);
    m_play->setObjectName(QStringLiteral("phone-guide-video-play"));
    m_restart = new PageButton(Luro::tr(QStringLiteral("Start again")), PageButton::Look::outlined, buttons,
                               Glyph{QStringLiteral("replay")});
    m_restart->setObjectName(QStringLiteral("phone-guide-video-restart"));
    m_written = new PageButton(Luro::tr(QStringLiteral("Written steps")), PageButton::Look::outlined, buttons,
                               Glyph{QStringLiteral("list")});
    m_written->setObjectName(QStringLiteral("phone-guide-video-written"));
    connect(m_play, &QPushButton::clicked, this, [this] { toggle(); });
    connect(m_restart, &QPushButton::clicked, this, [this] { restart(); });
    connect(m_written, &QPushButton::clicked, this, [this] { leave(); });
    row->addWidget(m_play);
    row->addWidget(m_restart);
    row->addWidget(m_written);
    row->addStretch(1);
    column->addWidget(new TvGroup(buttons, content));
    column->addStretch(1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(SignInLook::scrollArea(content, this));
    // The play button was made without a text: this gives it "Play" with its icon, and disables it
    // and "Start again", as there is no video yet.
    refresh();
}

// The player is moved into a detached task, so its release can go on after the page is gone.
// Without an engine start there is nothing to release.
PhoneSetupVideoScreen::~PhoneSetupVideoScreen()
{
    if (m_held)
        detach(withoutFailure(releaseSlotPlayer(std::move(m_held))), QStringLiteral("Phone set-up video release"));
}

// A filter sees the paint before the widget does, so the zero timer puts open() behind it.
// m_opened is set at once, so further paints before the timer fires cannot start a second engine.
// The event itself is passed on.
bool PhoneSetupVideoScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_content && event->type() == QEvent::Paint && !m_opened) {
        m_opened = true;
        QTimer::singleShot(0, this, [this] {
            if (isVisible())
                detach(open(), QStringLiteral("Phone set-up video"));
        });
    }
    return QWidget::eventFilter(watched, event);
}

// Failures end in the catch block as m_failed, whether thrown before or after the suspension, so
// the detached task has nothing to report.
QCoro::Task<void> PhoneSetupVideoScreen::open()
{
    QPointer<PhoneSetupVideoScreen> self(this);
    try {
        // Stored in the member before the engine is made, so the destructor finds it whichever
        // later step fails.
        m_held = std::make_shared<SlotPlayer>();
        m_held->player = makeSmallEngine(kGuideVideoBufferBytes, m_parts.audioOutput, m_parts.engineMade);
        // A share of the coroutine's own: the destructor may move m_held away while the opening is
        // still pending.
        const std::shared_ptr<SlotPlayer> held = m_held;
        QPointer<MediaEngine> engine(held->player);
        if (!engine || engine->isReleased())
            throw MediaEngineError(QStringLiteral("The player could not start."));
        // Connected before the file is opened, so that no early change of state or error is
        // missed.
        connect(engine.data(), &MediaEngine::playingChanged, this, [this](bool playing) {
            m_playing = playing;
            refresh();
        });
        connect(engine.data(), &MediaEngine::completedChanged, this, [this](bool completed) {
            m_completed = completed;
            refresh();
        });
        connect(engine.data(), &MediaEngine::errorOccurred, this, [this] {
            m_failed = true;
            refresh();
        });
        held->video = videoControllerFor(engine.data(), false);
        if (QWidget *view = held->videoView()) {
            view->setParent(m_box);
            view->setAttribute(Qt::WA_TransparentForMouseEvents);
            view->show();
        }
        // The view has only just entered the box, which has no layout: it gets its size here, and
        // refresh() then swaps the loading text for it.
        placeBox();
        refresh();
        MediaOpenRequest request = videoRequest();
        if (!QFileInfo(request.address).isFile())
            throw MediaEngineError(QStringLiteral("The guide video is missing."));
        auto opening = engine->open(std::move(request));
        co_await std::move(opening);
    } catch (...) {
        // The page may have been closed during the opening; then there is nobody left to tell.
        if (self) {
            self->m_failed = true;
            self->refresh();
        }
    }
}

// An ended video goes through restart(), because it has to be opened again. The button's label
// changes once playingChanged arrives, not here.
void PhoneSetupVideoScreen::toggle()
{
    MediaEngine *engine = player();
    if (!engine || engine->isReleased() || m_failed)
        return;
    if (m_completed) {
        restart();
        return;
    }
    detach(withoutFailure(engine->playOrPause()), QStringLiteral("Phone set-up video"));
}

// Halfway through, m_completed is false, so the engine seeks to 0 and then plays, which also sets
// a paused video going. After the end the file is opened anew, and as in open() no play() follows.
void PhoneSetupVideoScreen::restart()
{
    MediaEngine *engine = player();
    if (!engine || engine->isReleased() || m_failed)
        return;
    // A video that has ended is no longer loaded in the engine: it is opened again.
    std::optional<MediaOpenRequest> reopen;
    if (m_completed)
        reopen = videoRequest();
    // Captures nothing on purpose: the lambda object dies when restart() returns, while its
    // coroutine may still be suspended. Parameters are kept in the coroutine's own frame.
    const auto again = [](QPointer<MediaEngine> engine, std::optional<MediaOpenRequest> reopen) -> QCoro::Task<void> {
        if (reopen) {
            auto opening = engine->open(std::move(*reopen));
            co_await std::move(opening);
            co_return;
        }
        auto seeking = engine->seek(std::chrono::milliseconds(0));
        co_await std::move(seeking);
        // The engine can be released or destroyed while the seek is pending, so it is checked
        // again.
        if (engine && !engine->isReleased()) {
            auto playing = engine->play();
            co_await std::move(playing);
        }
    };
    detach(withoutFailure(again(QPointer<MediaEngine>(engine), std::move(reopen))), QStringLiteral("Phone set-up video"));
}

MediaOpenRequest PhoneSetupVideoScreen::videoRequest() const
{
    MediaOpenRequest request;
    request.address = m_parts.video.isEmpty() ? shippedVideo() : m_parts.video;
    request.origin = MediaOrigin::local;
    return request;
}

// Safe to repeat, as it works from the flags alone. Before the engine has its output, ready is
// false: the loading text shows and both playback buttons are disabled.
void PhoneSetupVideoScreen::refresh()
{
    const bool ready = hasVideo() && !m_failed;
    if (m_failed)
        m_boxText->setText(Luro::tr(QStringLiteral("Video could not play on this device. Use the written steps instead.")));
    else
        m_boxText->setText(Luro::tr(QStringLiteral("Loading video…")));
    m_boxText->setVisible(!ready);
    if (m_held && m_held->view)
        m_held->view->setVisible(ready);
    // The video view joined the box after the label and would otherwise lie on top of it.
    m_boxText->raise();

    if (m_playing) {
        m_play->setText(Luro::tr(QStringLiteral("Pause")));
        m_play->setIcon(Glyph{QStringLiteral("pause")});
    } else {
        m_play->setText(m_completed ? Luro::tr(QStringLiteral("Replay")) : Luro::tr(QStringLiteral("Play")));
        m_play->setIcon(Glyph{m_completed ? QStringLiteral("replay") : QStringLiteral("play_arrow")});
    }
    // Must be read before the buttons are disabled, since Qt takes the focus away from a widget
    // that becomes disabled.
    const bool lostFocus = (m_play->hasFocus() || m_restart->hasFocus()) && !ready;
    m_play->setEnabled(ready);
    m_restart->setEnabled(ready);
    if (lostFocus)
        m_written->setFocus(Qt::OtherFocusReason);
    // Pays the focus showEvent() could not give to a disabled button, once, and only if the user
    // has not moved to another button meanwhile.
    if (ready && m_playFocusOwed) {
        m_playFocusOwed = false;
        if (!focusWidget() || focusWidget() == m_written)
            m_play->setFocus(Qt::OtherFocusReason);
    }
}

// Takes the smaller of half the screen height at 16:9 and the column. With a screen 1080 high, a
// content width of 1920 and a scale of 1, that is min(960, 920) = 920 wide and 517.5, rounded to
// 518, high.
void PhoneSetupVideoScreen::placeBox()
{
    const qreal most = Ui::screen().height() * 0.5 * 16.0 / 9.0;
    const qreal column = std::min<qreal>(Ui::u(kVideoColumnWidth), m_content->width() - Ui::u(40));
    // Before the first layout the content can be narrower than the margin taken off it; the floor
    // of 1 keeps the size positive.
    const int width = qRound(std::max<qreal>(1, std::min(most, column)));
    const int height = qRound(width * 9.0 / 16.0);
    m_box->setFixedSize(width, std::max(1, height));
    const int pad = qRound(Ui::u(16));
    m_boxText->setGeometry(pad, 0, std::max(0, width - 2 * pad), height);
    if (m_held && m_held->view)
        m_held->view->setGeometry(0, 0, width, height);
}

// On the first show the play button is normally still disabled, so "Written steps" holds the focus
// and the debt is noted for refresh().
void PhoneSetupVideoScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeBox();
    if (m_play->isEnabled()) {
        focusWhenShown(this, m_play);
    } else {
        m_playFocusOwed = true;
        focusWhenShown(this, m_written);
    }
}

void PhoneSetupVideoScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBox();
}

// Back is accepted so that it does not travel on to the parent widget as well.
void PhoneSetupVideoScreen::keyPressEvent(QKeyEvent *event)
{
    if (TvKeys::isBack(event->key())) {
        event->accept();
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PhoneSetupVideoScreen::leave()
{
    Navigator::popIfTop(this);
}
