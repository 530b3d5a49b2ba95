/*
 * Draws the controls over the picture and turns presses, drags and slider moves into calls on the
 * core, the chrome and the given actions. State is pulled: refresh() reads the core, writes texts,
 * icons and visibility into the child widgets, and ends in layoutBars(), which places them by hand
 * from their new size hints. The control row is rebuilt only when the entry changes between live
 * and film; otherwise its widgets are just shown, hidden and captioned. A drag on the progress
 * track is the exception to the pull: until release the track ignores values from the core, and
 * only the release seeks.
 */
#include "ui/screens/player/player_overlay.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/guide/epg_service.h"
#include "state/app_state.h"
#include "state/guide_access.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/player/player_chrome.h"
#include "ui/screens/player/player_core.h"
#include "ui/screens/player/player_text.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

Glyph icon(const char *name)
{
    return Glyph{QString::fromLatin1(name)};
}

// Starts from the widget's own font, so the family is kept and only size and weight change. The
// size is scaled, rounded and held at 1 or more, because Qt refuses a pixel size of 0 or less.
QFont sized(const QWidget *w, double px, int weight)
{
    QFont f = w->font();
    f.setPixelSize(std::max(1, int(std::lround(Ui::u(px)))));
    f.setWeight(QFont::Weight(weight));
    return f;
}

// The colour goes into the palette's WindowText role, which QLabel draws its text with. The other
// roles stay as they are, so the badge can carry its background in the Window role of the same
// palette.
void styleLabel(QLabel *label, double px, int weight, const QColor &colour)
{
    label->setFont(sized(label, px, weight));
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

} // namespace

// ---- CtlButton -------------------------------------------------------------------------------

CtlButton::CtlButton(Glyph glyph, QString label, bool large, QWidget *parent)
    : QAbstractButton(parent), m_icon(std::move(glyph)), m_label(std::move(label)), m_large(large)
{
    setFocusPolicy(Qt::StrongFocus);
    // m_label holds the untranslated text and is translated wherever it is shown or measured.
    // Callers of setLabel() therefore pass the source words, and its equality test compares those.
    setToolTip(Luro::tr(m_label));
    setAccessibleName(Luro::tr(m_label));
    setCursor(Qt::ArrowCursor);
}

void CtlButton::setIcon(Glyph glyph)
{
    // refresh() sets the icon every time, so an unchanged glyph returns here without a repaint.
    if (glyph == m_icon)
        return;
    m_icon = std::move(glyph);
    update();
}

void CtlButton::setLabel(QString label)
{
    if (label == m_label)
        return;
    m_label = std::move(label);
    setToolTip(Luro::tr(m_label));
    setAccessibleName(Luro::tr(m_label));
    updateGeometry();
    update();
}

// The caption makes the button both wider and taller, so the layout has to be told to ask for
// sizeHint() again.
void CtlButton::setCaption(bool on)
{
    if (on == m_caption)
        return;
    m_caption = on;
    updateGeometry();
}

// A filled button ignores the icon, the caption and the hover state: both sizeHint() and
// paintEvent() test this flag first.
void CtlButton::setFilled(bool on)
{
    m_filled = on;
    updateGeometry();
}

QSize CtlButton::sizeHint() const
{
    if (m_filled) {
        // The 52 units cover the 34 before the text and the 12 after it in paintEvent(), with a
        // little left for the pill's inset. Change them together, or the label gets cut off.
        const QFontMetrics fm(sized(this, 15, QFont::Bold));
        return QSize(int(fm.horizontalAdvance(Luro::tr(m_label)) + Ui::u(52)), int(Ui::u(44)));
    }
    // Sizes before scaling: a normal button is 32 + 16 = 48 square and a large one 44 + 16 = 60.
    // With a caption a normal one becomes 96 wide and 48 + 34 = 82 high. paintEvent() repeats the
    // icon and box figures, so both places must agree.
    const double iconSize = m_large ? 44 : 32;
    const double box = iconSize + 16;
    if (m_caption)
        return QSize(int(Ui::u(96)), int(Ui::u(box + 34)));
    return QSize(int(Ui::u(box)), int(Ui::u(box)));
}

void CtlButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = rect();
    if (m_filled) {
        // The focus outline is centred on the pill's edge, so half its width falls outside; the
        // inset leaves room for it inside the widget.
        const QRectF pill = r.adjusted(1, 1, -1, -1);
        p.setPen(hasFocus() ? QPen(Qt::white, Ui::u(2)) : Qt::NoPen);
        p.setBrush(N3::danger());
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        const double dot = Ui::u(10);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(pill.left() + Ui::u(16), pill.center().y() - dot / 2, dot, dot));
        p.setPen(Qt::white);
        p.setFont(sized(this, 15, QFont::Bold));
        p.drawText(pill.adjusted(Ui::u(34), 0, -Ui::u(12), 0), Qt::AlignVCenter | Qt::AlignLeft, Luro::tr(m_label));
        return;
    }
    const double iconSize = Ui::u(m_large ? 44 : 32);
    const double box = iconSize + Ui::u(16);
    // The icon's box sits at the top and is centred across, because a captioned button is wider
    // than its icon: 96 against 48 leaves 24 on each side.
    const QRectF iconBox((r.width() - box) / 2, 0, box, box);
    if (hasFocus() || m_hover) {
        p.setPen(Qt::NoPen);
        // Focus gives a stronger disc than the pointer does, and wins when both apply.
        p.setBrush(QColor(255, 255, 255, hasFocus() ? 46 : 31));
        p.drawEllipse(iconBox);
    }
    const QRectF glyphBox(iconBox.center().x() - iconSize / 2, iconBox.center().y() - iconSize / 2, iconSize, iconSize);
    IconGlyphs::paint(p, glyphBox, IconGlyphs::along(m_icon, isRightToLeft()), isEnabled() ? Qt::white : QColor(255, 255, 255, 100));
    if (m_caption) {
        p.setPen(QColor(255, 255, 255, 230));
        p.setFont(sized(this, 12, QFont::DemiBold));
        const QRectF textBox(0, box + Ui::u(2), r.width(), r.height() - box - Ui::u(2));
        const QFontMetrics fm(p.font());
        // The caption may wrap onto two lines, so it is shortened to twice the box's width, less 8
        // units for the room lost where the line breaks. At 96 units wide that is 184.
        const QString text = fm.elidedText(Luro::tr(m_label), Qt::ElideRight, int(textBox.width() * 2 - Ui::u(8)));
        p.drawText(textBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
    }
}

// Acts on the press, not the release. The base class is not called, as QAbstractButton would use
// the arrow keys to move focus itself; an ignored event travels up to the parent instead.
void CtlButton::keyPressEvent(QKeyEvent *event)
{
    if (!TvKeys::isOkOrSpace(event->key())) {
        event->ignore();
        return;
    }
    // A held key repeats; the repeats are accepted but do not click, so one long press counts
    // once.
    if (!event->isAutoRepeat())
        click();
    event->accept();
}

void CtlButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CtlButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// ---- ProgressTrack ---------------------------------------------------------------------------

ProgressTrack::ProgressTrack(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("playerProgress"));
    setFocusPolicy(Qt::NoFocus);
    // The bar is only 4 units thick and the knob 14 across; the extra height gives the pointer
    // more to hit.
    setMinimumHeight(int(Ui::u(24)));
}

void ProgressTrack::setValues(std::chrono::milliseconds position, std::chrono::milliseconds duration,
                              std::chrono::milliseconds buffered)
{
    // Playback goes on during a drag, and its updates would pull the knob away from the pointer.
    if (m_dragging)
        return;
    // The duration is fixed first because it is the upper bound of the two clamps below, which
    // need it to be at least 0. With no duration, position and buffered both become 0.
    m_dur = std::max<qint64>(0, duration.count());
    m_pos = std::clamp<qint64>(position.count(), 0, m_dur);
    m_buffered = std::clamp<qint64>(buffered.count(), 0, m_dur);
    update();
}

// Turns a pointer x into a time, using the same inset as paintEvent() so the knob lands under the
// pointer. With an inset of 7 and a width of 214, x = 57 gives (57 - 7) / 200 = 0.25, which is 15
// minutes of an hour; right to left the same x counts as 157 and gives 0.75. An x beyond either
// end gives that end, and the divisor is at least 1 for a very narrow track.
std::chrono::milliseconds ProgressTrack::at(double x) const
{
    const double inset = Ui::u(7);
    const double from = isRightToLeft() ? width() - x : x;
    const double share = std::clamp((from - inset) / std::max(1.0, width() - 2 * inset), 0.0, 1.0);
    return std::chrono::milliseconds(qint64(std::llround(share * double(m_dur))));
}

void ProgressTrack::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The inset equals the knob's radius, so the knob stays whole at the very start and the very
    // end.
    const double inset = Ui::u(7);
    const double h = Ui::u(4);
    const double y = height() / 2.0;
    const double w = width() - 2 * inset;
    const auto share = [this](qint64 v) { return m_dur > 0 ? double(v) / double(m_dur) : 0.0; };
    // Time runs from the reading start: right to left the bar fills from the right, as the
    // elapsed time stands at the right and the guide's time runs leftwards.
    const bool rtl = isRightToLeft();
    // Builds a bar of the given length from the reading start. The full track, the buffered part
    // and the played part are drawn in that order, each over the one before.
    const auto from = [&](double length) { return QRectF(rtl ? width() - inset - length : inset, y - h / 2, length, h); };
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 61));
    p.drawRoundedRect(from(w), h / 2, h / 2);
    p.setBrush(QColor(255, 255, 255, 138));
    p.drawRoundedRect(from(w * share(m_buffered)), h / 2, h / 2);
    p.setBrush(N3::accent());
    const QRectF done = from(w * share(m_pos));
    p.drawRoundedRect(done, h / 2, h / 2);
    const double r = Ui::u(7);
    p.drawEllipse(QPointF(rtl ? done.left() : done.right(), y), r, r);
}

void ProgressTrack::mousePressEvent(QMouseEvent *event)
{
    // Without a duration there is no time to point at, so no drag begins, and the move and release
    // handlers then do nothing either.
    if (m_dur <= 0)
        return;
    // Set before the signals go out, so that a refresh caused by a listener cannot overwrite m_pos
    // through setValues().
    m_dragging = true;
    Q_EMIT dragStarted();
    m_pos = at(event->position().x()).count();
    Q_EMIT dragged(std::chrono::milliseconds(m_pos));
    update();
}

void ProgressTrack::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    m_pos = at(event->position().x()).count();
    Q_EMIT dragged(std::chrono::milliseconds(m_pos));
    update();
}

void ProgressTrack::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    // Cleared before released() is emitted, so that a refresh caused by the seek can set the
    // track's values again.
    m_dragging = false;
    m_pos = at(event->position().x()).count();
    Q_EMIT released(std::chrono::milliseconds(m_pos));
}

// ---- SleepCountdown --------------------------------------------------------------------------

SleepCountdown::SleepCountdown(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("player-sleep-countdown"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Set on the widget itself, because sizeHint() measures with font() and the painter starts out
    // with the same font.
    setFont(sized(this, 13, QFont::Bold));
}

void SleepCountdown::setWords(const QString &words)
{
    if (words == m_words)
        return;
    m_words = words;
    updateGeometry();
    update();
}

QSize SleepCountdown::sizeHint() const
{
    // The 22 units are the 18 of the moon and a gap of 4; paintEvent() starts the words at the
    // same offset.
    const QFontMetrics metrics(font());
    return QSize(int(Ui::u(22)) + metrics.horizontalAdvance(m_words) + int(Ui::u(8)), int(Ui::u(44)));
}

void SleepCountdown::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double moon = Ui::u(18);
    IconGlyphs::paint(p, QRectF(0, (height() - moon) / 2, moon, moon), Glyph{QStringLiteral("bedtime")}, N3::muted());
    p.setPen(N3::muted());
    p.drawText(QRectF(Ui::u(22), 0, width() - Ui::u(22), height()), Qt::AlignLeft | Qt::AlignVCenter, m_words);
}

// ---- PlayerOverlay ---------------------------------------------------------------------------

PlayerOverlay::PlayerOverlay(PlayerCore &core, PlayerChrome &chrome, Actions actions, QWidget *parent)
    : QWidget(parent), m_core(core), m_chrome(chrome), m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("playerOverlay"));
    // close is called without a test for an empty function, unlike openMore, openTracks and
    // sleepWords, so the creator must supply it.
    m_back = button("player-back", "arrow_back", QStringLiteral("Back"), false, [this] { m_actions.close(); });
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("playerTitle"));
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("playerSubtitle"));
    m_badge = new QLabel(this);
    m_badge->setObjectName(QStringLiteral("playerBadge"));
    m_badge->setAlignment(Qt::AlignCenter);
    // Lets the label fill itself with its palette's Window colour, which refresh() sets to tell
    // live from paused.
    m_badge->setAutoFillBackground(true);
    m_behind = new QLabel(this);
    m_behind->setObjectName(QStringLiteral("playerBehind"));
    styleLabel(m_title, 22, QFont::ExtraBold, Qt::white);
    styleLabel(m_subtitle, 14.5, QFont::Normal, N3::muted());
    styleLabel(m_badge, 12, QFont::Black, Qt::white);
    styleLabel(m_behind, 13, QFont::Bold, Qt::white);

    m_bottom = new QWidget(this);
    m_bottom->setObjectName(QStringLiteral("playerBottomBar"));
    auto *column = new QVBoxLayout(m_bottom);
    column->setContentsMargins(0, 0, 0, 0);
    m_progressRow = new QWidget(m_bottom);
    auto *progress = new QHBoxLayout(m_progressRow);
    progress->setContentsMargins(0, 0, 0, 0);
    m_elapsed = new QLabel(m_progressRow);
    m_elapsed->setObjectName(QStringLiteral("playerElapsed"));
    m_track = new ProgressTrack(m_progressRow);
    m_left = new QLabel(m_progressRow);
    m_left->setObjectName(QStringLiteral("playerRemaining"));
    styleLabel(m_elapsed, 13, QFont::DemiBold, Qt::white);
    styleLabel(m_left, 13, QFont::DemiBold, Qt::white);
    progress->addWidget(m_elapsed);
    // The track alone stretches; the two times keep the width of their text.
    progress->addWidget(m_track, 1);
    progress->addWidget(m_left);
    column->addWidget(m_progressRow);
    connect(m_track, &ProgressTrack::dragStarted, this, [this] { m_chrome.bumpControls(); });
    // During a drag the elapsed time follows the pointer, not the core; refresh() leaves this
    // label alone for as long as the drag lasts.
    connect(m_track, &ProgressTrack::dragged, this, [this](std::chrono::milliseconds at) {
        m_elapsed->setText(Luro::ltrText(PlayerText::clock(at)));
    });
    connect(m_track, &ProgressTrack::released, this, [this](std::chrono::milliseconds at) {
        m_core.seekTo(at);
        m_chrome.bumpControls();
    });

    auto *rowHolder = new QWidget(m_bottom);
    m_row = new QHBoxLayout(rowHolder);
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(int(Ui::u(4)));
    column->addWidget(rowHolder);

    m_prevChannel = button("player-prev", "keyboard_arrow_up", QStringLiteral("Previous channel"), false,
                           [this] { m_core.openAt(m_core.navigationIndex() - 1); });
    m_rewind = button("player-rewind", "replay_10", QStringLiteral("Rewind 10s"), false, [this] { m_core.seekBy(-10); });
    m_play = button("play", "pause", QStringLiteral("Pause"), true, [this] { m_core.toggle(); });
    m_forward = button("player-forward", "forward_10", QStringLiteral("Forward 10s"), false, [this] { m_core.seekBy(10); });
    m_nextChannel = button("player-next", "keyboard_arrow_down", QStringLiteral("Next channel"), false,
                           [this] { m_core.openAt(m_core.navigationIndex() + 1); });
    m_goLive = button("player-go-live", "fiber_manual_record", QStringLiteral("Go live"), false, [this] { m_core.goLive(); });
    m_goLive->setFilled(true);
    m_backToLive = button("player-back-to-live", "fiber_manual_record", QStringLiteral("Back to live"), false,
                          [this] { m_core.backToLive(); });
    m_backToLive->setFilled(true);
    m_nextEpisode = button("player-next-episode", "skip_next", QStringLiteral("Next episode"), false,
                           [this] { m_core.openAt(m_core.navigationIndex() + 1); });
    m_startOver = button("player-start-over", "restart_alt", QStringLiteral("Start over"), false,
                         [this] { detach(m_core.startOver(), QStringLiteral("Start over")); });
    m_guide = button("player-guide", "list", QStringLiteral("Channel guide"), false, [this] { m_chrome.openGuide(); });
    m_lastChannel = button("player-last", "history", QStringLiteral("Last channel"), false, [this] { m_core.lastChannel(); });
    m_favourite = button("player-favourite", "star_border", QStringLiteral("Favourite"), false,
                         [this] { m_core.toggleFavourite(); });
    // Flips only the mute flag and passes the present volume back, so the level is still there
    // when the sound returns.
    m_mute = button("player-mute", "volume_up", QStringLiteral("Sound off"), false,
                    [this] { m_core.setVolume(PlayerCore::volume(), !PlayerCore::muted()); });
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("playerVolume"));
    m_volume->setRange(0, 100);
    m_volume->setFixedWidth(int(Ui::u(120)));
    // Dragging the slider also ends muting. sliderMoved comes from a user's drag and not from
    // setValue(), so the value written by refresh() does not come back here as a volume change.
    connect(m_volume, &QSlider::sliderMoved, this, [this](int v) { m_core.setVolume(v, false); });
    m_fit = button("player-fit", "aspect_ratio", QStringLiteral("Picture size"), false, [this] { m_chrome.cycleFit(); });
    m_tracks = button("player-tracks", "subtitles", QStringLiteral("Audio & subtitles"), false, [this] {
        if (m_actions.openTracks)
            m_actions.openTracks();
    });
    m_sleep = new SleepCountdown(this);
    m_more = button("player-more", "more_horiz", QStringLiteral("More"), false, [this] {
        if (m_actions.openMore)
            m_actions.openMore();
    });
    // Has to come last: it touches the widgets created above.
    refresh();
}

QWidget *PlayerOverlay::sleepCountdown() const
{
    return m_sleep;
}

// Creates the control as a child of the overlay. Those of the bottom row move under the row's
// holder once refresh() adds them to its layout.
CtlButton *PlayerOverlay::button(const char *name, const char *glyph, const QString &label, bool large,
                                 std::function<void()> action)
{
    auto *b = new CtlButton(icon(glyph), label, large, this);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    return b;
}

// For a live channel at index 6 this gives number 7 with the title and times of the current
// programme, or "Channel 7" if the guide has none. A live entry without a channel falls through to
// its own subtitle, as a film does; an empty result hides the line.
QString PlayerOverlay::programmeLine() const
{
    const Playable &entry = m_core.current();
    if (entry.isLive) {
        if (const std::optional<MediaItem> ch = m_core.channel()) {
            const int number = m_core.index() + 1;
            if (const std::optional<EpgProgramme> now = m_core.state().guideAccess().programmeNow(*ch))
                return Luro::tr("{0} · Now: {1}  {2}–{3}",
                                {number, Luro::bidi(now->title), Luro::ltrText(hhmm(now->start)), Luro::ltrText(hhmm(now->end))});
            return Luro::tr("Channel {0}", {number});
        }
    }
    return entry.subtitle.value_or(QString());
}

void PlayerOverlay::refresh()
{
    // Without entries there is nothing to read, so the widgets and their layout stay as they were.
    if (m_core.list().isEmpty())
        return;
    const Playable &entry = m_core.current();
    const bool live = entry.isLive;
    // Captions need a width of at least 700 pixels; the icons remain below that.
    const bool words = width() >= 700;
    m_title->setText(entry.title);
    m_subtitle->setText(programmeLine());
    m_subtitle->setVisible(!m_subtitle->text().isEmpty());
    if (live) {
        const bool paused = m_core.behindLive();
        m_badge->setText(paused ? Luro::tr("PAUSED LIVE") : Luro::tr("LIVE"));
        QPalette pal = m_badge->palette();
        pal.setColor(QPalette::Window, paused ? QColor(255, 255, 255, 56) : N3::danger());
        m_badge->setPalette(pal);
        m_badge->show();
        // An unknown delay counts as 0, so the words appear only for a known delay above zero.
        const bool behind = paused && m_core.behindSeconds().value_or(0) > 0;
        m_behind->setText(behind ? m_core.behindWords() : QString());
        m_behind->setVisible(behind);
    } else {
        m_badge->hide();
        m_behind->hide();
    }
    m_progressRow->setVisible(!live && m_core.duration() > 0ms);
    // isVisible() also depends on the parents: while the overlay is hidden, the track and both
    // times are not updated.
    if (m_progressRow->isVisible()) {
        m_track->setValues(m_core.position(), m_core.duration(), m_core.buffered());
        if (!m_track->dragging())
            m_elapsed->setText(Luro::ltrText(PlayerText::clock(m_core.position())));
        m_left->setText(Luro::ltrText(QStringLiteral("-") + PlayerText::clock(m_core.duration() - m_core.position())));
    }

    const bool playing = m_core.playing();
    // The button shows what a press will do, not the present state: "pause" while playing.
    m_play->setIcon(icon(playing ? "pause" : "play_arrow"));
    m_play->setLabel(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    m_rewind->setLabel(live ? QStringLiteral("Rewind 10s") : QStringLiteral("Back 10s"));
    const bool muted = PlayerCore::muted();
    const double volume = PlayerCore::volume();
    // Muted or at 0 shows the off icon, 50 and above the loud one, and anything between the low
    // one.
    m_mute->setIcon(icon(muted || volume <= 0 ? "volume_off" : volume >= 50 ? "volume_up" : "volume_down"));
    m_mute->setLabel(muted ? QStringLiteral("Sound on") : QStringLiteral("Sound off"));
    // A slider held by the user is not moved. While muted it stands at 0, though the core keeps
    // the real volume.
    if (!m_volume->isSliderDown())
        m_volume->setValue(muted ? 0 : int(volume));
    m_volume->setToolTip(Luro::tr("Volume {0}%", {muted ? 0 : int(std::lround(volume))}));
    m_favourite->setIcon(icon(m_core.isFavourite() ? "star" : "star_border"));
    m_sleep->setWords(m_actions.sleepWords ? m_actions.sleepWords() : QString());
    const bool sleeping = !m_sleep->words().isEmpty();

    // The controls of the entry's kind, in their order.
    const bool startedOver = m_core.startOverChannel().has_value();
    // One place in the control row. A null widget stands for the stretch that pushes the rest to
    // the far end; shown and caption are worked out anew at each refresh, while the order is used
    // only when the row is rebuilt.
    struct Slot
    {
        QWidget *widget;
        bool shown;
        bool caption;
    };
    const QList<Slot> liveRow{
        {m_prevChannel, m_core.hasPrevious(), false},
        {m_rewind, true, false},
        {m_play, true, false},
        {m_forward, m_core.behindLive(), false},
        {m_nextChannel, m_core.hasNext(), false},
        {m_goLive, m_core.behindLive(), false},
        {m_backToLive, startedOver, false},
        {nullptr, true, false},
        {m_startOver, m_core.canStartOver(), true},
        {m_guide, true, true},
        {m_lastChannel, m_core.previousIndex().has_value(), true},
        {m_favourite, true, true},
        {m_mute, true, false},
        {m_volume, true, false},
        {m_tracks, true, true},
        {m_sleep, sleeping, false},
        {m_more, true, true},
    };
    // Once a channel has been started over, "Back to live" shows here and "Next episode" is held
    // back.
    const QList<Slot> filmRow{
        {m_rewind, true, false},
        {m_play, true, false},
        {m_forward, true, false},
        {m_backToLive, startedOver, false},
        {m_nextEpisode, m_core.hasNext() && !startedOver, false},
        {nullptr, true, false},
        {m_mute, true, false},
        {m_volume, true, false},
        {m_fit, true, true},
        {m_tracks, true, true},
        {m_sleep, sleeping, false},
        {m_more, true, true},
    };
    const QList<Slot> &row = live ? liveRow : filmRow;
    // Rebuilding hides every control, which would take the focus from the one in use, so it
    // happens only when the kind changes. m_built covers the first run: m_wasLive starts as false,
    // and a first entry that is a film would otherwise look unchanged and get no row.
    if (!m_built || live != m_wasLive) {
        // takeAt() hands the item over to the caller. Deleting it frees only the layout's entry,
        // not the widget, which is used again.
        while (QLayoutItem *item = m_row->takeAt(0))
            delete item;
        // Controls missing from the new row must be hidden here, since the last loop visits only
        // that row. Going from live to film, the guide button would otherwise stay on screen.
        for (QWidget *w : {static_cast<QWidget *>(m_prevChannel), static_cast<QWidget *>(m_rewind),
                           static_cast<QWidget *>(m_play), static_cast<QWidget *>(m_forward),
                           static_cast<QWidget *>(m_nextChannel), static_cast<QWidget *>(m_goLive),
                           static_cast<QWidget *>(m_backToLive), static_cast<QWidget *>(m_nextEpisode),
                           static_cast<QWidget *>(m_startOver), static_cast<QWidget *>(m_guide),
                           static_cast<QWidget *>(m_lastChannel), static_cast<QWidget *>(m_favourite),
                           static_cast<QWidget *>(m_mute), static_cast<QWidget *>(m_volume),
                           static_cast<QWidget *>(m_fit), static_cast<QWidget *>(m_tracks),
                           static_cast<QWidget *>(m_sleep), static_cast<QWidget *>(m_more)})
            w->hide();
        for (const Slot &slot : row) {
            if (slot.widget)
                m_row->addWidget(slot.widget, 0, Qt::AlignBottom);
            else
                m_row->addStretch(1);
        }
        m_built = true;
        m_wasLive = live;
    }
    // Runs at each refresh, also without a rebuild. The slider and the sleep countdown are not
    // CtlButtons, so the cast gives null and they get no caption.
    for (const Slot &slot : row) {
        if (!slot.widget)
            continue;
        if (auto *b = qobject_cast<CtlButton *>(slot.widget))
            b->setCaption(slot.caption && words);
        slot.widget->setVisible(slot.shown);
    }
    // Comes after the texts, captions and visibility, as it measures the size hints they change.
    layoutBars();
    update();
}

void PlayerOverlay::layoutBars()
{
    // Compares the width with the scale taken out: 1000 pixels at scale 2 count as 500 and are
    // compact. The lower bound keeps a zero scale from dividing.
    const bool compact = width() / std::max(0.01, Ui::scale()) < 600;
    const int side = compact ? 16 : 36;
    const int top = int(Ui::u(20));
    // The top line from the reading start: right to left the Back button stands at the right.
    const bool rtl = isRightToLeft();
    // Takes x from the reading start and mirrors it right to left. In a width of 1000, a 48 wide
    // button at 36 goes to 1000 - 36 - 48 = 916.
    const auto place = [this, rtl](QWidget *w, int x, int y, int width, int height) {
        w->setGeometry(rtl ? this->width() - x - width : x, y, width, height);
    };
    const QSize back = m_back->sizeHint();
    place(m_back, side, top, back.width(), back.height());
    const int textLeft = side + back.width() + int(Ui::u(12));
    // The font depends on compact, so it must be set before the title is measured below.
    styleLabel(m_title, compact ? 18 : 22, QFont::ExtraBold, Qt::white);
    const int titleH = m_title->sizeHint().height();
    // Keeps 200 units free after the title for the badge and the delay. At scale 1 and 1280 wide,
    // with a side of 36 and a 48 wide Back button, the text starts at 96 and the title gets at
    // most 948. A narrow page can make this negative, hence the max() where it is used.
    const int titleW = std::min(m_title->sizeHint().width(), width() - textLeft - side - int(Ui::u(200)));
    place(m_title, textLeft, top + int(Ui::u(4)), std::max(0, titleW), titleH);
    const int subH = m_subtitle->sizeHint().height();
    place(m_subtitle, textLeft, top + int(Ui::u(4)) + titleH, std::max(0, width() - textLeft - side), subH);
    const QSize badge = m_badge->sizeHint() + QSize(int(Ui::u(16)), int(Ui::u(6)));
    const int badgeX = textLeft + std::max(0, titleW) + int(Ui::u(12));
    const int badgeY = top + int(Ui::u(4)) + (titleH - badge.height()) / 2;
    place(m_badge, badgeX, badgeY, badge.width(), badge.height());
    place(m_behind, badgeX + badge.width() + int(Ui::u(10)), badgeY, m_behind->sizeHint().width(), badge.height());
    const int bottomH = m_bottom->sizeHint().height();
    // Needs no mirroring, as both margins are equal; the layouts inside turn their own order
    // round.
    m_bottom->setGeometry(side, height() - bottomH - int(Ui::u(20)), width() - 2 * side, bottomH);
}

void PlayerOverlay::resizeEvent(QResizeEvent *)
{
    // A full refresh rather than layoutBars() alone, because the width also decides whether the
    // controls carry captions.
    refresh();
}

void PlayerOverlay::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Darkens only the parts behind the bars: it fades out over the top quarter, is clear down to
    // 60% of the height and then deepens to the bottom. At a height of 1000 the picture is
    // untouched from 250 to 600.
    QLinearGradient shade(0, 0, 0, height());
    shade.setColorAt(0, QColor(0, 0, 0, 178));
    shade.setColorAt(0.25, QColor(0, 0, 0, 0));
    shade.setColorAt(0.6, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 217));
    p.fillRect(rect(), shade);
}
