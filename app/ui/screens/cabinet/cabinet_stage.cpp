/*
 * Shows one title of a list in the middle of a stage, either among a row of turned covers (flip)
 * or as a box in a hologram (holo), and steps or opens by key, arrow, drag or tap. The stage does
 * not change its index itself: go() reports the wanted position through onIndex, and setInputs()
 * brings the new one. Changes of inputs, size, focus or direction end in rebuild(), which reuses
 * child widgets where it can. Between rebuilds the turn and launch animations repose the box
 * through tick(), and the turn also drives the motion layers.
 */
#include "ui/screens/cabinet/cabinet_stage.h"

#include "i18n.h"
#include "platform/detach.h"
#include "platform/motion_preference.h"
#include "platform/timers.h"
#include "services/sources/title_cleaner.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/movie_database.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/cabinet/cabinet_case.h"
#include "ui/screens/cabinet/cabinet_focus_node.h"
#include "ui/screens/cabinet/cabinet_furniture.h"
#include "ui/screens/cabinet/cabinet_scenes.h"
#include "ui/screens/cabinet/cabinet_skin.h"
#include "ui/screens/cabinet/cabinet_stage_layout.h"
#include "ui/screens/cabinet/cabinet_stage_parts.h"
#include "ui/screens/cabinet/cabinet_stage_room.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <QTimer>
#include <QVariantAnimation>

#include <cmath>

using namespace std::chrono_literals;

namespace {

constexpr QRgb kStageCyan = 0xFF3DF2FF;
constexpr int kTurnMs = 9000;
constexpr int kLaunchMs = 600;
// How long a title must stay current before its details are fetched.
constexpr auto kRest = 400ms;

// Starts slowly and gathers speed. The curve is built once and shared, and progress outside 0 to 1
// is clamped.
double easeIn(double x)
{
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(1, 1), QPointF(1, 1));
        return c;
    }();
    return curve.valueForProgress(std::clamp(x, 0.0, 1.0));
}

// The caption plate of a short hologram stage: a rounded dark plate with a faint cyan border.
class CaptionPlate final : public QWidget
{
public:
    explicit CaptionPlate(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("cabinet-caption-plate"));
        // The plate is raised above the picture, so the pointer has to reach what lies under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const double r = Ui::u(10);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(N3::withOpacity(QColor::fromRgba(kStageCyan), 0.35), 1));
        p.setBrush(QColor::fromRgba(0xB305060A));
        // Half a pixel of inset keeps the one pixel border wholly inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }
};

} // namespace

// Gives the year and the rating, in that order, leaving out what is unknown. A year of 1999 and a
// rating of 7.84 give "1999" and "★ 7.8".
QStringList cabinetFacts(const MediaItem &item)
{
    QStringList facts;
    std::optional<QString> year = item.year();
    // A blank year counts as none, and then the one found in the raw name is used.
    if (!year || year->trimmed().isEmpty())
        year = cleanTitle(item.name()).year;
    if (year && !year->trimmed().isEmpty())
        facts << year->trimmed();
    // A rating of zero or below is treated as no rating.
    if (const std::optional<double> rating = item.rating(); rating && *rating > 0)
        facts << QStringLiteral("★ ") + QString::number(*rating, 'f', 1);
    return facts;
}

CabinetStage::CabinetStage(Inputs inputs, CabinetFocusNode &node, QWidget *parent) : QWidget(parent), m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("cabinet-stage"));
    setFocusPolicy(Qt::StrongFocus);
    node.attach(this);
    m_motion = MotionPreference::current();
    if (m_motion) {
        // The calm look may have changed with the setting, so the turn is started or stopped
        // before the build that depends on it.
        connect(m_motion, &MotionPreference::changed, this, [this] {
            setTurning();
            rebuild();
        });
    }
    if (CabinetScenes::ready().isEmpty()) {
        // The guard is a parameter and not a capture: a coroutine keeps its parameters in its own
        // frame, while the captures would go with this local lambda before the load has ended.
        auto load = [](QPointer<CabinetStage> self) -> QCoro::Task<void> {
            auto reading = CabinetScenes::load();
            const QList<CabinetScene> scenes = co_await std::move(reading);
            if (self && !scenes.isEmpty())
                self->rebuild();
        };
        detach(load(QPointer<CabinetStage>(this)), QStringLiteral("Cabinet scenes"));
    }
    // Comes before the first build, because buildHolo() decides by m_turn whether there are motion
    // layers.
    setTurning();
    rebuild();
}

CabinetStage::~CabinetStage()
{
    m_rest.cancel();
    watchPointers(false);
    // The two animations are created without a parent, so nothing else deletes them.
    delete m_turn;
    delete m_launch;
}

void CabinetStage::setInputs(Inputs inputs)
{
    m_in = std::move(inputs);
    // The style may be another, or the flat look may have come or gone.
    setTurning();
    rebuild();
}

// The index is clamped to the list: 9 with four titles gives 3. An empty list gives 0, which is no
// valid position, so callers test count() before they read an item.
int CabinetStage::at() const
{
    return count() == 0 ? 0 : std::clamp(m_in.index, 0, count() - 1);
}

bool CabinetStage::holo() const
{
    // Any other style text means the flip stage.
    return m_in.style == QLatin1String("holo");
}

bool CabinetStage::launching() const
{
    return m_launch && m_launch->state() == QAbstractAnimation::Running;
}

double CabinetStage::eased() const
{
    return m_launch ? easeIn(m_launch->currentValue().toDouble()) : 0;
}

// The box's turn in radians. The base runs through one full circle for each cycle, or rests at
// -0.6 without the animation. A launch adds up to 4π, two whole circles, so its end shows the same
// angle as its start and the later reset makes no jump in the turn.
double CabinetStage::angle() const
{
    const double base = m_turn ? m_turn->currentValue().toDouble() * 2 * M_PI : -0.6;
    return base + 4 * M_PI * eased();
}

// Creates or deletes the endless turn to suit the style and the calm look. Callers follow it with
// rebuild(), where buildHolo() adds or releases the motion layers that use this animation.
void CabinetStage::setTurning()
{
    const bool want = holo() && !cabinetCalm();
    if (want && !m_turn) {
        m_turn = new QVariantAnimation;
        m_turn->setStartValue(0.0);
        m_turn->setEndValue(1.0);
        m_turn->setDuration(kTurnMs);
        // Loops without end; the values 1 and 0 are the same angle, so the seam does not show.
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this] {
            tick();
            if (m_motion1)
                m_motion1->tick();
            if (m_motion2)
                m_motion2->tick();
        });
        m_turn->start();
    } else if (!want && m_turn) {
        delete std::exchange(m_turn, nullptr);
    }
}

// Moves the box alone and lays out nothing, which keeps a frame of the animation cheap.
void CabinetStage::tick()
{
    if (m_box)
        m_box->setPose(angle(), eased());
}

// ---- Moving and opening ----

void CabinetStage::go(int position)
{
    // The ends do not wrap round, and the current position is no step.
    if (position < 0 || position >= count() || position == at())
        return;
    // A copy is called, because the page may answer with setInputs() during the call and so
    // replace the very function that is running.
    const auto onIndex = m_in.onIndex;
    if (onIndex)
        onIndex(position);
    // By the next turn of the loop the page has built the stage with the new index.
    QTimer::singleShot(0, this, [this] { restOnTitle(); });
}

void CabinetStage::restOnTitle()
{
    // Restarted before the token is taken below, so that the new wait gets a token of its own.
    m_rest.restart();
    m_resting = false;
    // With an onDown callback the stage shows no description, see aboutShown(), so there is
    // nothing to fetch for it.
    if (m_in.onDown || count() == 0)
        return;
    m_resting = true;
    detach(rest(QPointer<CabinetStage>(this), m_in.items.at(at()), m_rest.token()), QStringLiteral("Cabinet stage details"));
}

// Waits until the title has rested, fetches its details and rebuilds. It holds copies of the item
// and the token, since the list may be replaced during either wait.
QCoro::Task<void> CabinetStage::rest(QPointer<CabinetStage> self, MediaItem item, CancelToken token)
{
    auto pause = AppScope::read(self).timers().sleepUnless(kRest, token);
    co_await std::move(pause);
    // The stage may be gone or the user may have moved on during the pause; in both cases no fetch
    // is made.
    if (!self || token.cancelled())
        co_return;
    self->m_resting = false;
    ++self->m_fetches;
    auto fetch = AppScope::read(self).movieDatabase().full(item);
    try {
        co_await std::move(fetch);
    } catch (...) {
        // A failed fetch changes nothing on screen.
    }
    // The result is not passed on: the build reads the details from the database. A late answer
    // therefore just rebuilds for whichever title is current by then.
    if (self)
        self->rebuild();
}

// Opens the current title, in the moving holo style after the launch has played and otherwise at
// once. Further requests are dropped while a launch runs.
void CabinetStage::open()
{
    if (count() == 0 || launching())
        return;
    // Copied, so the title chosen at the press is the one opened even if the list or the index
    // changes during the launch.
    const MediaItem item = m_in.items.at(at());
    if (holo() && !cabinetCalm()) {
        if (!m_launch) {
            m_launch = new QVariantAnimation;
            m_launch->setStartValue(0.0);
            m_launch->setEndValue(1.0);
            m_launch->setDuration(kLaunchMs);
            connect(m_launch, &QVariantAnimation::valueChanged, this, [this] { tick(); });
        }
        // The animation is kept for later launches, so this connection must end after one use;
        // otherwise an earlier title would open again with the next one.
        connect(m_launch, &QAbstractAnimation::finished, this, [this, item] {
            QPointer<CabinetStage> self(this);
            const auto onOpen = m_in.onOpen;
            if (onOpen)
                onOpen(item);
            // The callback may have deleted the stage. If it is still there, the launch is wound
            // back so that the box stands in its resting pose when the user returns.
            if (self && m_launch) {
                m_launch->setCurrentTime(0);
                tick();
            }
        }, Qt::SingleShotConnection);
        m_launch->start();
        return;
    }
    const auto onOpen = m_in.onOpen;
    if (onOpen)
        onOpen(item);
}

void CabinetStage::tap(int position)
{
    if (position == at())
        open();
    else
        go(position);
}

// Returns whether the key was used. An unused key is ignored by keyPressEvent() and goes on to the
// parent widget.
bool CabinetStage::keys(QKeyEvent *event)
{
    if (event->type() == QEvent::KeyRelease || count() == 0)
        return false;
    // A key ends the touch look, in which the middle cover of the flip stage is highlighted
    // without focus.
    if (m_touch) {
        m_touch = false;
        rebuild();
    }
    const int key = event->key();
    if (TvKeys::isOkOrSpace(key)) {
        // A held key is taken but opens nothing more, so one long press opens the title once.
        if (!event->isAutoRepeat())
            open();
        return true;
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (key == (rtl ? Qt::Key_Right : Qt::Key_Left)) {
        // At the first title the key is left unused and can lead out of the stage; the last title
        // does the same in the other direction.
        if (at() == 0)
            return false;
        go(at() - 1);
        return true;
    }
    if (key == (rtl ? Qt::Key_Left : Qt::Key_Right)) {
        if (at() >= count() - 1)
            return false;
        go(at() + 1);
        return true;
    }
    if (key == Qt::Key_Down) {
        if (!m_in.onDown)
            return false;
        const auto onDown = m_in.onDown;
        onDown();
        return true;
    }
    if (key == Qt::Key_Up) {
        // Up counts as used even without a callback, unlike Down, which is passed on.
        const auto onUp = m_in.onUp;
        if (onUp)
            onUp();
        return true;
    }
    return false;
}

// Adds up the sideways travel and makes one step for 56u, at most one in a call. With u = 1, a
// travel of -70 goes to the next title in a left-to-right layout and leaves -14, so another 42 to
// the left makes the next step.
void CabinetStage::slide(double dx, bool start)
{
    if (start)
        m_drag = 0;
    m_drag += dx;
    const double step = Ui::u(56);
    if (std::abs(m_drag) < step)
        return;
    const bool leftward = m_drag < 0;
    m_drag += leftward ? step : -step;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Pulling the row to the left brings the next title; in a right-to-left layout it brings the
    // previous one.
    go(at() + (leftward != rtl ? 1 : -1));
}

QString CabinetStage::about(const MediaItem &item) const
{
    // The source's own plot goes before the database's overview. With neither the text is empty
    // and aboutShown() gives the space back.
    if (const std::optional<QString> plot = item.plot(); plot && !plot->trimmed().isEmpty())
        return plot->trimmed();
    const TmdbInfoPtr info = AppScope::read(this).movieDatabase().peek(item);
    if (info && info->overview)
        return info->overview->trimmed();
    return QString();
}

bool CabinetStage::aboutShown(QSizeF size) const
{
    if (m_in.onDown || count() == 0)
        return false;
    // The description needs a stage of at least 300 x 400 as well as a text.
    return size.height() >= 400 && size.width() >= 300 && !about(m_in.items.at(at())).isEmpty();
}

std::optional<CabinetScene> CabinetStage::scene() const
{
    // Without a skin the scene is picked as for walnut.
    return CabinetScenes::pick(m_in.skin ? m_in.skin->id : QStringLiteral("walnut"), m_in.room);
}

QString CabinetStage::backPicture(const MediaItem &item) const
{
    const MovieDatabase &db = AppScope::read(this).movieDatabase();
    const TmdbInfoPtr info = db.peek(item);
    std::optional<QString> address;
    if (info && info->backdropPath)
        address = db.image(info->backdropPath, QStringLiteral("w780"));
    // The item's own icon stands in when there is no backdrop, and an item without one gives an
    // empty address.
    if (!address)
        address = item.icon();
    return address.value_or(QString());
}

// ---- Events ----

bool CabinetStage::event(QEvent *event)
{
    // Arrows, covers and caption are placed by hand, so a change of direction needs a new layout.
    if (event->type() == QEvent::LayoutDirectionChange)
        rebuild();
    return QWidget::event(event);
}

void CabinetStage::keyPressEvent(QKeyEvent *event)
{
    if (keys(event))
        event->accept();
    else
        event->ignore();
}

void CabinetStage::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The focused look is part of the build, so it is renewed on a real change alone.
    if (!m_focused) {
        m_focused = true;
        rebuild();
    }
}

void CabinetStage::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    // The window going inactive (or closing, with the page's scope already going) leaves the
    // stage the page's focus: it keeps its focused look.
    if (event->reason() == Qt::ActiveWindowFocusReason)
        return;
    if (m_focused) {
        m_focused = false;
        rebuild();
    }
}

void CabinetStage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Focus is asked for at the first showing; a later one leaves it where it is.
    if (!m_shownOnce) {
        m_shownOnce = true;
        focusWhenShown(this, this);
    }
}

void CabinetStage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    rebuild();
}

void CabinetStage::paintEvent(QPaintEvent *)
{
    // With titles in the list the children draw the whole picture.
    if (count() > 0)
        return;
    QPainter p(this);
    QFont f;
    f.setPixelSize(std::max(1, qRound(Ui::u(15))));
    p.setFont(f);
    p.setPen(QColor::fromRgba(0xFFB4BBC8));
    p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, Luro::tr(m_in.note));
}

// Watches through the application, because most presses land on child widgets and a drag may begin
// on any of them. rebuild() turns it on from two titles up, as a single one has nothing to slide
// to.
void CabinetStage::watchPointers(bool on)
{
    if (on == m_watching || !qApp)
        return;
    m_watching = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
    // Turning the watch on or off forgets a half-made drag.
    m_pressAt.reset();
    m_dragging = false;
}

// Follows one press from start to end. The press is noted and passed on, a mostly sideways move
// turns it into a drag that is kept from the widgets, and the release ends as a tap or closes the
// drag.
bool CabinetStage::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // The filter sees the events of the whole application, so those outside the stage are let go
    // here.
    if (!widget || (widget != this && !isAncestorOf(widget)))
        return false;
    auto *mouse = static_cast<QMouseEvent *>(event);
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (!m_touch && mouse->pointingDevice() && mouse->pointingDevice()->type() == QInputDevice::DeviceType::TouchScreen) {
            m_touch = true;
            // Put off to the next turn of the loop, so the build does not replace widgets while
            // their press is still being delivered.
            QTimer::singleShot(0, this, [this] { rebuild(); });
        }
        // An unaccepted press travels up through the parents and passes this filter once for each
        // of them; the first sighting sets the start.
        if (!m_pressAt) {
            m_pressAt = mouse->globalPosition();
            m_lastAt = *m_pressAt;
            m_dragging = false;
        }
        return false;
    }
    if (type == QEvent::MouseMove) {
        if (!m_pressAt || !(mouse->buttons() & Qt::LeftButton))
            return false;
        const QPointF now = mouse->globalPosition();
        if (!m_dragging) {
            const QPointF travel = now - *m_pressAt;
            // The travel must reach the platform's drag distance and be at least as wide as it is
            // high, so an up or down movement is left to others.
            if (std::abs(travel.x()) < QApplication::startDragDistance() || std::abs(travel.x()) < std::abs(travel.y()))
                return false;
            m_dragging = true;
            m_lastAt = now;
            // The whole travel so far is handed over, so the distance spent on the threshold still
            // counts towards the first step.
            slide(travel.x(), true);
            return true;
        }
        const double dx = now.x() - m_lastAt.x();
        m_lastAt = now;
        slide(dx);
        return true;
    }
    const bool dragged = m_dragging;
    const std::optional<QPointF> pressedAt = m_pressAt;
    // Cleared before anything is sent on, since the release made below comes through this same
    // filter and has to pass it as an ordinary one.
    m_pressAt.reset();
    m_dragging = false;
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (!dragged) {
        // Only a release on the bare stage is tried against the covers; child widgets get theirs
        // as usual.
        if (widget == this && pressedAt)
            return tapAt(mapFromGlobal(mouse->globalPosition()));
        return false;
    }
    // The drag is no tap: the pressed widget sees its release far outside.
    const QPointF away(-1e6, -1e6);
    QMouseEvent release(QEvent::MouseButtonRelease, away, away, away, Qt::LeftButton, Qt::NoButton, mouse->modifiers(),
                        mouse->pointingDevice());
    QCoreApplication::sendEvent(widget, &release);
    // The real release is swallowed, as the widget has already had its substitute.
    return true;
}

bool CabinetStage::tapAt(QPointF point)
{
    // The topmost cover drawn under the point.
    const QList<QWidget *> order = findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (auto it = order.crbegin(); it != order.crend(); ++it) {
        auto *slot = dynamic_cast<CabinetStageSlot *>(*it);
        // The test uses the outline of the turned case and not the widget's rectangle, so a tap
        // beside a slanted edge can reach the cover behind it.
        if (!slot || !slot->isVisible() || !slot->shownCase().containsPoint(point, Qt::OddEvenFill))
            continue;
        // The position was noted by slotFor() in the latest build.
        tap(slot->property("position").toInt());
        return true;
    }
    return false;
}

// ---- Building ----

void CabinetStage::releaseLater(QWidget *widget)
{
    // Null is accepted, so callers can pass the old value of a pointer they are clearing.
    if (!widget)
        return;
    // Hidden at once but deleted later, because a build may run inside a signal of this very
    // widget, such as the click of an arrow.
    widget->hide();
    widget->deleteLater();
}

// Drops the whole body when the style changes. The pointers are cleared straight away although the
// widgets live a little longer, so the next build makes new ones. A new layer has to be added both
// to the list and to the resets.
void CabinetStage::clearBody()
{
    for (QWidget *w : std::initializer_list<QWidget *>{m_roomLayer, m_title, m_facts, m_about, m_previous, m_next,
                                                        m_backdrop, m_plateImage, m_motion1, m_box, m_motion2,
                                                        m_light3, m_plate})
        releaseLater(w);
    for (CabinetStageSlot *slot : std::as_const(m_slots))
        releaseLater(slot);
    m_slots.clear();
    m_roomLayer = nullptr;
    m_title = m_facts = m_about = nullptr;
    m_previous = m_next = nullptr;
    m_backdrop = nullptr;
    m_plateImage = nullptr;
    m_light3 = nullptr;
    m_motion1 = m_motion2 = nullptr;
    m_box = nullptr;
    m_plate = nullptr;
}

void CabinetStage::rebuild()
{
    // Building moves and shows widgets, which can lead back here through an event; such a nested
    // call is dropped.
    if (m_inBuild)
        return;
    m_inBuild = true;
    const int n = count();
    setAccessibleName(n > 0 ? cleanTitle(m_in.items.at(at()).name()).title : QString());
    watchPointers(n >= 2);
    // An empty list counts as a style of its own, so the last title's body is removed and the note
    // has the stage to itself.
    const QString style = n == 0 ? QString() : holo() ? QStringLiteral("holo") : QStringLiteral("flip");
    if (style != m_builtStyle) {
        clearBody();
        m_builtStyle = style;
    }
    const QSizeF size(this->size());
    // A stage without a size builds nothing; resizeEvent() comes back here when it gets one.
    if (n > 0 && !size.isEmpty()) {
        if (holo())
            buildHolo(size);
        else
            buildFlip(size);
    }
    // The stage itself paints only the note of an empty list: its children ask for the repaint
    // of what they change, so a step repaints the covers that moved, not the whole stage.
    if (n == 0 || m_noteShown)
        update();
    // Remembered so that the next build with titles still repaints once and wipes the note away.
    m_noteShown = n == 0;
    m_inBuild = false;
    // Sent after the guard is lifted, so a listener may ask for another build.
    Q_EMIT rebuilt();
}

// Takes a fitting cover from the old set or makes a new one. A cover fits with the same item key,
// look and, within 0.01, width. A reused one leaves the old set, so what remains there is what the
// caller has to release.
CabinetStageSlot *CabinetStage::slotFor(int position, double width, double margin, bool ghost,
                                        QHash<QString, CabinetStageSlot *> &old)
{
    const MediaItem &item = m_in.items.at(position);
    const CabinetStageSlot::Look look = ghost ? CabinetStageSlot::Look::ghost : CabinetStageSlot::Look::cover;
    QString key = item.key();
    CabinetStageSlot *slot = nullptr;
    if (auto it = old.find(key); it != old.end() && std::abs((*it)->coverWidth() - width) < 0.01 && (*it)->look() == look) {
        slot = *it;
        old.erase(it);
    } else {
        slot = new CabinetStageSlot(item, width, margin, look, {}, this);
    }
    slot->setProperty("position", position);
    // A title listed twice would otherwise overwrite its twin in the hash, and that widget would
    // no longer be tracked. Two items with the key "a" are kept as "a" and "a+".
    while (m_slots.contains(key))
        key += QLatin1Char('+');
    m_slots.insert(key, slot);
    return slot;
}

// Sets the title and the line of facts without placing them. A colour of 0 means the skin's glow,
// or the flip accent without a skin.
void CabinetStage::caption(QRgb facts)
{
    const double u = Ui::scale();
    if (!m_title) {
        m_title = new CabinetStageText(this);
        m_title->setObjectName(QStringLiteral("cabinet-stage-title"));
        m_facts = new CabinetStageText(this);
        m_facts->setObjectName(QStringLiteral("cabinet-stage-facts"));
    }
    const MediaItem &item = m_in.items.at(at());
    m_title->set(cleanTitle(item.name()).title, {m_focused ? 0xFFF2F4F7 : 0xFF8A93A3, 18 * u, 900, 1, 1.2});
    QStringList parts = cabinetFacts(item);
    // Positions are counted from one for the reader: index 0 of 12 titles reads "1 of 12".
    parts << Luro::tr(QStringLiteral("{0} of {1}"), {at() + 1, count()});
    m_facts->set(parts.join(QStringLiteral("  ·  ")), {facts ? facts : (m_in.skin ? m_in.skin->glow : kCabinetFlipAccent), 12.5 * u, 800, 1, 1.2});
    m_title->show();
    m_facts->show();
}

// Lays the arrows at both ends of a row with the caption between them, and the description in the
// bottom 50u of the foot when there is room for it.
void CabinetStage::placeFooter(QSizeF size, double top, double foot, bool about, QRgb facts)
{
    const double u = Ui::scale();
    const double W = size.width();
    if (!m_previous) {
        m_previous = new CabinetStageArrow(false, this);
        m_next = new CabinetStageArrow(true, this);
        connect(m_previous, &QAbstractButton::clicked, this, [this] { go(at() - 1); });
        connect(m_next, &QAbstractButton::clicked, this, [this] { go(at() + 1); });
    }
    // Must come before the measuring, because needed() gives the height of the texts set here.
    caption(facts);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const double side = m_previous->width();
    const double rowTop = top + 6 * u;
    // The taller of arrow and caption sets the row's height, and each of them is centred in it.
    const double rowH = std::max(side, m_title->needed() + 2 * u + m_facts->needed());
    const double left = 10 * u, right = W - 10 * u;
    m_previous->move(QPointF(rtl ? right - side : left, rowTop + (rowH - side) / 2).toPoint());
    m_next->move(QPointF(rtl ? left : right - side, rowTop + (rowH - side) / 2).toPoint());
    const double captionW = std::max(0.0, right - left - 2 * side);
    const double textTop = rowTop + (rowH - m_title->needed() - 2 * u - m_facts->needed()) / 2;
    m_title->setGeometry(QRectF(left + side, textTop, captionW, m_title->needed()).toAlignedRect());
    m_facts->setGeometry(QRectF(left + side, textTop + m_title->needed() + 2 * u, captionW, m_facts->needed()).toAlignedRect());
    m_previous->show();
    m_next->show();
    if (about) {
        if (!m_about) {
            m_about = new CabinetStageText(this);
            m_about->setObjectName(QStringLiteral("cabinet-about"));
        }
        m_about->set(this->about(m_in.items.at(at())), {0xFFB4BBC8, 13 * u, 400, 2, 1.35});
        const double aboutTop = top + foot - 50 * u;
        m_about->setGeometry(QRectF(14 * u, aboutTop + 6 * u, std::max(0.0, W - 28 * u), 44 * u).toAlignedRect());
        m_about->show();
    } else if (m_about) {
        // The text goes as soon as it has no room, or it would stay over the covers.
        releaseLater(std::exchange(m_about, nullptr));
    }
    for (QWidget *w : std::initializer_list<QWidget *>{m_previous, m_next, m_title, m_facts, m_about})
        if (w)
            w->raise();
}

// Lays the covers side by side around the middle, reusing those still in view, and then stacks
// them by distance.
void CabinetStage::buildFlip(QSizeF size)
{
    const double u = Ui::scale();
    const double W = size.width(), H = size.height();
    const bool about = aboutShown(size);
    const double foot = cabinetStageFoot(about, u);
    // The lamp's light is painted into the room's picture, under the covers.
    StageRoom room{m_in.skin, u};
    if (m_in.skin) {
        room.lamp = LampPainter{m_in.skin->glow, m_in.skin->metal, true};
        room.lampHeight = QRectF(0, 0, W, std::max(0.0, H - foot)).toAlignedRect().height();
    }
    if (!m_roomLayer) {
        m_roomLayer = new StageRoomLayer(room, this);
        m_roomLayer->show();
    }
    m_roomLayer->setPainter(room);
    m_roomLayer->setGeometry(rect());
    m_roomLayer->lower();

    const FlipLayout f = FlipLayout::of(size, foot, at(), count(), u);
    double total = 0;
    // Each slot takes its width plus 3u on either side. Gaps count as well, so the row is centred
    // with its empty places included.
    for (const FlipLayout::Slot &s : f.covers)
        total += s.width + 6 * u;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    QList<FlipLayout::Slot> order = f.covers;
    if (rtl)
        std::reverse(order.begin(), order.end());
    // The previous covers are moved aside; slotFor() takes back those it can use, and the rest are
    // released after the loop.
    QHash<QString, CabinetStageSlot *> old = std::move(m_slots);
    m_slots.clear();
    const double margin = 12 * u;
    const QRgb glow = m_in.skin ? m_in.skin->glow : kCabinetFlipAccent;
    double x = (W - total) / 2;
    // Every cover is a case of the current width, drawn at its slot's width by its turn, so
    // a step keeps the cases that stay in view.
    QList<CabinetStageSlot *> nearFirst;
    for (const FlipLayout::Slot &s : order) {
        if (!s.gap) {
            CabinetStageSlot *slot = slotFor(at() + s.offset, f.coverWidth, margin, false, old);
            const double turn = s.offset < 0 ? 0.7 : s.offset > 0 ? -0.7 : 0;
            // Shrinks the case to its slot: with a cover width of 200, a slot of 120 gives a scale
            // of 0.6.
            const float scale = float(s.width / f.coverWidth);
            QMatrix4x4 matrix = cabinetTurn(0.0012, turn);
            matrix.scale(scale, scale);
            slot->setTurn(matrix, 1);
            slot->setOver(s.offset != 0, s.offset == 0 && (m_focused || m_touch), glow, 0);
            const QPointF centre(x + 3 * u + s.width / 2, (H - foot) / 2);
            // The widget is wider than the visible cover by its margins, so it is placed by its
            // centre.
            slot->move((centre - QPointF(slot->width() / 2.0, slot->height() / 2.0)).toPoint());
            slot->show();
            nearFirst.append(slot);
        }
        // A gap moves the pen on without making a widget.
        x += s.width + 6 * u;
    }
    // The nearer covers lie over the farther ones, the current one over all.
    std::stable_sort(nearFirst.begin(), nearFirst.end(), [this](CabinetStageSlot *a, CabinetStageSlot *b) {
        return std::abs(a->property("position").toInt() - at()) > std::abs(b->property("position").toInt() - at());
    });
    for (CabinetStageSlot *slot : std::as_const(nearFirst))
        slot->raise();
    for (CabinetStageSlot *slot : std::as_const(old))
        releaseLater(slot);
    placeFooter(size, H - foot, foot, about, 0);
}

// Places the titles before and after the current one as ghosts or as side covers, whichever the
// layout allows. At an end of the list one side stays empty.
void CabinetStage::placeNeighbours(const HoloLayout &h, double W)
{
    const double u = Ui::scale();
    QHash<QString, CabinetStageSlot *> old = std::move(m_slots);
    m_slots.clear();
    for (const int k : {-1, 1}) {
        const int position = at() + k;
        if (position < 0 || position >= count())
            continue;
        if (!h.ghosts && !h.sideCovers)
            continue;
        const bool ghost = h.ghosts;
        const double width = ghost ? 0.58 * h.bw : h.sideWidth;
        // A layout too narrow for a visible neighbour gets none.
        if (width < 1)
            continue;
        const double margin = ghost ? 0 : 6 * u;
        CabinetStageSlot *slot = slotFor(position, width, margin, ghost, old);
        slot->setTurn(cabinetTurn(0.0013, -k * (ghost ? 0.55 : 0.7)), ghost ? 0.86 : 1);
        slot->setOver(!ghost, false, 0, h.accent);
        const QRectF place = ghost ? h.ghost(k) : h.sideCover(k, W);
        // The layout gives the place of the cover itself, so the widget starts one margin further
        // up and left.
        slot->move((place.topLeft() - QPointF(margin, margin)).toPoint());
        slot->show();
        slot->raise();
    }
    for (CabinetStageSlot *slot : std::as_const(old))
        releaseLater(slot);
}

// Builds the hologram as layers: room picture, back motion, neighbours, box, front dust and light,
// with the caption over or below them. The layers are kept between builds and get new values.
void CabinetStage::buildHolo(QSizeF size)
{
    const double u = Ui::scale();
    const double W = size.width();
    const bool about = aboutShown(size);
    const double foot = cabinetStageFoot(about, u);
    const std::optional<CabinetScene> picked = scene();
    const HoloLayout h = HoloLayout::of(size, foot, picked);
    const QSizeF area(W, h.L);
    const MediaItem &item = m_in.items.at(at());

    if (!m_backdrop) {
        m_backdrop = new HoloBackdrop(this);
        m_backdrop->show();
    }
    m_backdrop->setGeometry(rect());
    m_backdrop->setLook({picked.has_value(), h.plate, !h.isShort && picked ? std::optional<double>(h.L) : std::nullopt, h.accent});
    if (picked) {
        if (!m_plateImage) {
            m_plateImage = new NetImage(this);
            m_plateImage->setObjectName(QStringLiteral("cabinet-plate"));
            // This image only loads and decodes; the picture is drawn by the backdrop, so the
            // widget itself stays off the screen.
            m_plateImage->setAttribute(Qt::WA_DontShowOnScreen);
            m_plateImage->hide();
            m_plateImage->setGeometry(0, 0, 1, 1);
            connect(m_plateImage, &NetImage::finished, this, [this](bool ok) {
                // A failed load clears the picture, so the backdrop does not keep that of another
                // scene.
                if (m_backdrop)
                    m_backdrop->setPicture(ok ? m_plateImage->picture() : QImage());
            });
        }
        // Decoded at the stage's width in device pixels within fixed bounds: 1280 wide at ratio 2
        // gives 2560, and a very narrow stage still gets 320.
        m_plateImage->setDecodeWidth(std::clamp(int(std::lround(devicePixelRatioF() * W)), 320, 3840));
        m_plateImage->setUrl(picked->imageAddress());
    } else {
        if (m_plateImage)
            m_plateImage->setUrl(QString());
        m_backdrop->setPicture(QImage());
    }

    // Shared by the backdrop, the motion layers and the light, so that they agree on the box's
    // place, size and accent.
    HoloScene base;
    base.focused = m_focused;
    base.at = h.at;
    base.accent = h.accent;
    base.boxWidth = h.bw;
    base.boxHeight = h.bh;
    base.unit = u;
    base.moving = m_turn != nullptr;
    m_backdrop->setRoom(base, area);

    // Takes the member pointer by reference, so it can create the layer while the turn runs and
    // release it when there is none.
    const auto motion = [&](HoloMotionLayer *&layer, int which) {
        if (!m_turn) {
            releaseLater(std::exchange(layer, nullptr));
            return;
        }
        if (!layer) {
            layer = new HoloMotionLayer(this);
            layer->show();
        }
        HoloScene scene = base;
        scene.layer = which;
        scene.turn = m_turn;
        scene.moving = true;
        layer->setGeometry(QRectF(QPointF(), area).toAlignedRect());
        layer->setScene(scene);
    };
    motion(m_motion1, HoloScene::backMotion);

    placeNeighbours(h, W);

    if (!m_box) {
        m_box = new HoloBox(this);
        m_box->setOnTap([this] { open(); });
        m_box->show();
    }
    const QRectF faces = h.box(W);
    // Leaves room around the box for its turned corners and its launch: faces of 200 x 300 with u
    // = 1 get 0.45 x 300 + 4 = 139 on every side.
    const double room = 0.45 * std::max(faces.width(), faces.height()) + 4 * u;
    m_box->setGeometry(faces.adjusted(-room, -room, room, room).toAlignedRect());
    m_box->setFaces({item, h.bw, h.bh, h.bd, u, m_focused, h.accent, backPicture(item)});
    // The pose is set with every build, since in the calm look no animation would do it.
    m_box->setPose(angle(), eased());

    motion(m_motion2, HoloScene::frontDust);

    HoloScene light = base;
    light.layer = HoloScene::boxLight;
    if (!m_light3) {
        m_light3 = new HoloSceneLayer(this);
        m_light3->setObjectName(QStringLiteral("cabinet-hologram-light"));
        m_light3->show();
    }
    // The light layer covers just the lit part. Its corner is passed along with the full area, so
    // the light is still drawn in the stage's coordinates.
    const QRect lit = light.bounds(area).toAlignedRect();
    m_light3->setGeometry(lit);
    m_light3->setScene(light, area, QPointF(lit.topLeft()));

    // Bottom to top.
    m_backdrop->lower();
    if (m_motion1)
        m_motion1->raise();
    for (CabinetStageSlot *slot : std::as_const(m_slots))
        slot->raise();
    m_box->raise();
    if (m_motion2)
        m_motion2->raise();
    m_light3->raise();

    if (h.isShort) {
        if (!m_previous) {
            m_previous = new CabinetStageArrow(false, this);
            m_next = new CabinetStageArrow(true, this);
            connect(m_previous, &QAbstractButton::clicked, this, [this] { go(at() - 1); });
            connect(m_next, &QAbstractButton::clicked, this, [this] { go(at() + 1); });
        }
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double side = m_previous->width();
        // A short stage has no row below the picture, so the arrows stand at half its height near
        // the edges.
        const double y = (h.L - side) / 2;
        m_previous->move(QPointF(rtl ? W - 8 * u - side : 8 * u, y).toPoint());
        m_next->move(QPointF(rtl ? 8 * u : W - 8 * u - side, y).toPoint());
        if (!m_plate)
            m_plate = new CaptionPlate(this);
        caption(kStageCyan);
        // With W = 1000 and u = 1 the plate is min(340, 984) = 340 wide, which leaves 320 for the
        // text. On a narrow stage the second value keeps 8u free at both edges.
        const double plateW = std::min(0.34 * W, W - 16 * u);
        const double textW = std::max(0.0, plateW - 20 * u);
        const double plateH = 10 * u + m_title->needed() + 2 * u + m_facts->needed();
        const double left = rtl ? W - 8 * u - plateW : 8 * u;
        const double top = h.L - 8 * u - plateH;
        m_plate->setGeometry(QRectF(left, top, plateW, plateH).toAlignedRect());
        m_title->setGeometry(QRectF(left + 10 * u, top + 5 * u, textW, m_title->needed()).toAlignedRect());
        m_facts->setGeometry(QRectF(left + 10 * u, top + 5 * u + m_title->needed() + 2 * u, textW, m_facts->needed()).toAlignedRect());
        releaseLater(std::exchange(m_about, nullptr));
        for (QWidget *w : std::initializer_list<QWidget *>{m_plate, m_title, m_facts, m_previous, m_next}) {
            w->show();
            w->raise();
        }
    } else {
        // The plate belongs to the short form alone; after growing taller the stage shows its
        // caption in the footer.
        releaseLater(std::exchange(m_plate, nullptr));
        placeFooter(size, h.L, foot, about, kStageCyan);
    }
}

QList<CabinetStageSlot *> CabinetStage::slotsShown() const
{
    QList<CabinetStageSlot *> shown = m_slots.values();
    // The hash has no order of its own, so the covers are sorted by where they stand, from left to
    // right.
    std::sort(shown.begin(), shown.end(), [](CabinetStageSlot *a, CabinetStageSlot *b) { return a->x() < b->x(); });
    return shown;
}

// Counts the paintings of the still layers. The motion layers are left out, as they change with
// the turn.
int CabinetStage::staticRenders() const
{
    int renders = 0;
    for (const PaintedLayer *layer : std::initializer_list<const PaintedLayer *>{m_roomLayer, m_backdrop, m_light3})
        if (layer)
            renders += layer->renders();
    return renders;
}

qint64 CabinetStage::cacheBytes() const
{
    qint64 bytes = 0;
    for (const PaintedLayer *layer : std::initializer_list<const PaintedLayer *>{m_roomLayer, m_backdrop, m_light3})
        if (layer)
            bytes += layer->layerBytes();
    // The room's picture and the box's faces are held apart from the layers' own pictures, so they
    // are added here.
    if (m_backdrop)
        bytes += m_backdrop->picture().sizeInBytes();
    if (m_box)
        bytes += m_box->faceBytes();
    return bytes;
}
