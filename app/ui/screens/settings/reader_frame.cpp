/*
 * Gives pages of text that are read with the arrow keys: a scroll area that turns keys into eased
 * scrolling, and a frame that sets it under a title bar with a back button. While the focus is in
 * the text the scroll area sees keys first; those it ignores climb to the frame, where the back
 * key pops the page and others go to the base class. At an end of the text an arrow passes the
 * focus to the neighbour set for that end. Subclasses fill the column that the frame prepares.
 */
#include "ui/screens/settings/reader_frame.h"

#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_button.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/kit/widgets/tv_keys.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

constexpr double kReaderWidth = 860;

} // namespace

// ---- ReaderScroll ---------------------------------------------------------------------------

ReaderScroll::ReaderScroll(QWidget *content, QWidget *parent) : QScrollArea(parent), m_anim(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("reader-scroll"));
    setFrameShape(QFrame::NoFrame);
    // The content follows the width of the viewport, so text wraps and there is nothing to scroll
    // sideways.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
    // Not the application's scroll behaviour: that leaves the arrows to the focus policy, and here
    // they move the text.
    setWidget(content);
    // Has to follow setWidget, which turns the content's background filling on; otherwise it would
    // cover the page's own background.
    content->setAutoFillBackground(false);
    verticalScrollBar()->setStyleSheet(
        QStringLiteral("QScrollBar:vertical{background:transparent;width:%1px;margin:0;}"
                       "QScrollBar::handle:vertical{background:%2;border-radius:%3px;min-height:%4px;}"
                       "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
                       "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:%5;}")
            .arg(qRound(Ui::u(10)))
            .arg(N3::ink(0.35).name(QColor::HexArgb))
            .arg(qRound(Ui::u(5)))
            .arg(qRound(Ui::u(40)))
            .arg(N3::ink(0.06).name(QColor::HexArgb)));
    m_anim->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_anim, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });
}

int ReaderScroll::offset() const
{
    return verticalScrollBar()->value();
}

int ReaderScroll::maximum() const
{
    return verticalScrollBar()->maximum();
}

// While an easing runs this is its end, not the present place, so key presses and the checks for
// an end reckon with where the text will stop.
int ReaderScroll::target() const
{
    return m_anim->state() == QAbstractAnimation::Running ? m_target : offset();
}

void ReaderScroll::moveBy(int delta)
{
    // Steps add up from the target: with the text at 50 on its way to 120, another Down aims at
    // 240 and not at 170. This must be worked out before the animation is stopped, since target()
    // falls back to the present offset once it no longer runs.
    const int to = qBound(0, target() + delta, maximum());
    m_anim->stop();
    m_target = to;
    const auto time = N3::anim();
    // With no animation time, or when the text is already there, the bar is set directly and no
    // animation starts.
    if (time.count() <= 0 || to == offset()) {
        verticalScrollBar()->setValue(to);
        return;
    }
    m_anim->setDuration(int(time.count()));
    m_anim->setStartValue(offset());
    m_anim->setEndValue(to);
    m_anim->start();
}

void ReaderScroll::keyPressEvent(QKeyEvent *event)
{
    int delta = 0;
    switch (event->key()) {
    case Qt::Key_Down: delta = kLineStep; break;
    case Qt::Key_Up: delta = -kLineStep; break;
    case Qt::Key_PageDown: delta = kPageStep; break;
    case Qt::Key_PageUp: delta = -kPageStep; break;
    default: break;
    }
    // Ignored keys go on to the parent widget, which is how the back key reaches the frame.
    if (delta == 0 || !widget() || !isVisible()) {
        event->ignore();
        return;
    }
    // Up from a control inside the text (the arrows pass over buttons) comes back to the text.
    if (!hasFocus()) {
        // A control inside the text has the focus and did not use the key; only Up is taken here,
        // and the others pass on without scrolling.
        if (event->key() != Qt::Key_Up) {
            event->ignore();
            return;
        }
        event->accept();
        setFocus(Qt::BacktabFocusReason);
        return;
    }
    // Page keys do not leave the text, and neither does a held arrow: its repeats stop at the end,
    // and a fresh press is needed to move the focus on.
    const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
    // An arrow at an end goes on to the control beyond it, when there is one.
    if (arrow && !event->isAutoRepeat()) {
        // Compares the target, so a press during the last easing already counts as being at the
        // end. Text that fits has a maximum of 0 and is at both ends at once.
        QWidget *beyond = delta > 0 ? (target() >= maximum() ? m_below : nullptr)
                                    : (target() <= 0 ? m_above : nullptr);
        if (beyond && beyond->isVisible()) {
            event->accept();
            beyond->setFocus(delta > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    }
    // Accepted even when the text cannot move further, so the key does not do something else in a
    // parent.
    event->accept();
    moveBy(delta);
}

// ---- ReaderFrame ----------------------------------------------------------------------------

ReaderFrame::ReaderFrame(const QString &title, QWidget *parent) : QWidget(parent)
{
    TvFocusPolicy::markScope(this);
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("reader-title-bar"));
    auto *header = new QHBoxLayout(bar);
    const int side = qRound(Ui::u(24));
    header->setContentsMargins(side, qRound(Ui::u(16)), side, qRound(Ui::u(10)));
    header->setSpacing(qRound(Ui::u(8)));
    m_back = makeIconButton(QStringLiteral("arrow_back"), QStringLiteral("Back"), N3::text());
    m_back->setObjectName(QStringLiteral("reader-back"));
    connect(m_back, &QPushButton::clicked, this, [this] { Navigator::popIfTop(this); });
    header->addWidget(m_back, 0, Qt::AlignVCenter);
    m_title = SignInLook::text(title, 24, bar, false, 800);
    m_title->setObjectName(QStringLiteral("reader-title"));
    header->addWidget(m_title, 1);
    page->addWidget(new TvGroup(bar, this));

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("reader-content"));
    // The column is set up before the reader takes the content, because a scroll area expects the
    // widget's layout to be in place when the widget is set.
    m_column = SignInLook::centredColumn(content, kReaderWidth, 24, 12);
    m_reader = new ReaderScroll(content, this);
    // Only the upper neighbour is set here; unless setBelow is called, Down at the end of the text
    // stays in it.
    m_reader->setAbove(m_back);
    page->addWidget(new TvGroup(m_reader, this), 1);
}

void ReaderFrame::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    focusWhenShown(this, m_reader);
}

void ReaderFrame::keyPressEvent(QKeyEvent *event)
{
    // Only the back key is used up here; the base class gets the rest and lets them travel on.
    if (!TvKeys::isBack(event->key())) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    Navigator::popIfTop(this);
}

void ReaderFrame::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), N3::bg());
}
