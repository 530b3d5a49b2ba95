/*
 * Builds the frame around a cascade column: text labels, the heading line with its tag, and the
 * layer that dims the column. frameCascadeColumn stacks heading and content and hands the tag to
 * the caller, whose showing or hiding of it is noticed by the heading line through an event
 * filter. The heading line takes its size hint, its height for a width and the placing of its
 * children from the one calculation in arrange, so they cannot disagree.
 */
#include "ui/screens/live/cascade/cascade_frame.h"

#include "i18n.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Alpha comes first: 0x73 is 115 of 255, so the column shows through a layer of about 45 percent.
constexpr QRgb kCascadeDim = 0x73070B0D;

} // namespace

QLabel *cascadeText(const QString &text, QRgb colour, qreal size, int weight)
{
    auto *label = new QLabel(text);
    // Keeps QLabel from reading text that looks like markup as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(Layout::textFont(size, weight));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(colour));
    label->setPalette(palette);
    return label;
}

QWidget *frameCascadeColumn(CascadeSurface *surface, const QString &title, QWidget *content)
{
    auto *box = new QVBoxLayout(surface);
    box->setContentsMargins(qRound(Ui::u(13)), qRound(Ui::u(13)), qRound(Ui::u(13)), qRound(Ui::u(10)));
    box->setSpacing(0);
    QWidget *tag = Zodovad::hereTag(Luro::tr(QStringLiteral("You are here")));
    box->addWidget(new CascadeHeadingLine(Zodovad::heading(title), tag));
    box->addSpacing(qRound(Ui::u(10)));
    box->addWidget(content, 1);
    return tag;
}

// ---- Column dim --------------------------------------------------------------------------------

CascadeColumnDim::CascadeColumnDim(QWidget *parent) : QWidget(parent)
{
    // Clicks and wheel turns pass through to the rows below, so a dimmed column still reacts to
    // the pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The layer is in no layout and follows the column's size through this filter. The parent must
    // not be null.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
}

bool CascadeColumnDim::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return false;
}

void CascadeColumnDim::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor::fromRgba(kCascadeDim));
}

// ---- Heading line ------------------------------------------------------------------------------

CascadeHeadingLine::CascadeHeadingLine(QWidget *heading, QWidget *tag) : m_heading(heading), m_tag(tag)
{
    heading->setParent(this);
    tag->setParent(this);
    tag->installEventFilter(this);
    // The ignored width lets a long heading be cut rather than widen the column; height-for-width
    // makes the layout ask again when the tag wraps.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize CascadeHeadingLine::sizeHint() const
{
    const Arrangement one = arrange(QWIDGETSIZE_MAX);
    // QRect::right() is the last pixel inside, hence the 1 added to get a width.
    return QSize(one.tag.isNull() ? one.heading.right() + 1 : one.tag.right() + 1, one.height);
}

void CascadeHeadingLine::resizeEvent(QResizeEvent *)
{
    place();
}

bool CascadeHeadingLine::eventFilter(QObject *, QEvent *event)
{
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent) {
        // The new height must be asked for, and the children placed here too, since no resize
        // follows when the height stays the same.
        updateGeometry();
        place();
    }
    return false;
}

// With a scale of 1, a heading of 100 x 24 and a tag of 80 x 20 need 188 on one line. At width 200
// the tag sits at (108, 2) and the height is 24; at 150 it moves to (0, 28) and the height is 48.
CascadeHeadingLine::Arrangement CascadeHeadingLine::arrange(int width) const
{
    Arrangement a;
    const QSize heading = m_heading->sizeHint();
    a.heading = QRect(0, 0, std::min(heading.width(), width), heading.height());
    a.height = heading.height();
    // isHidden() looks at the tag's own state, so the result also holds before the window is
    // shown.
    if (m_tag->isHidden())
        return a;
    const QSize tag = m_tag->sizeHint();
    const int gap = qRound(Ui::u(8));
    if (heading.width() + gap + tag.width() <= width) {
        a.height = std::max(heading.height(), tag.height());
        a.heading.moveTop((a.height - heading.height()) / 2);
        a.tag = QRect(QPoint(heading.width() + gap, (a.height - tag.height()) / 2), tag);
    } else {
        a.tag = QRect(QPoint(0, heading.height() + qRound(Ui::u(4))), QSize(std::min(tag.width(), width), tag.height()));
        a.height = a.tag.bottom() + 1;
    }
    return a;
}

void CascadeHeadingLine::place()
{
    const Arrangement a = arrange(width());
    m_heading->setGeometry(a.heading);
    if (!a.tag.isNull())
        m_tag->setGeometry(a.tag);
}
