/*
 * Paints the current subtitle text at the bottom of the widget. Text comes from the followed
 * engine or from setText(), the style from setLook(), and both only store the value and ask for a
 * repaint. All measuring is done in paintEvent(), so a change of size or scale needs no cached
 * layout to be renewed.
 */
#include "ui/screens/player/extras/subtitle_line_view.h"

#include "platform/media/media_engine.h"
#include "ui/kit/ui_scale.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

SubtitleLineView::SubtitleLineView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("subtitle-line"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

// The old connection is dropped first, otherwise a former engine would go on writing its text
// here. The signal reports only later changes, so the text already showing is fetched at once;
// without an engine the line is cleared.
void SubtitleLineView::setEngine(MediaEngine *engine)
{
    disconnect(m_follow);
    m_engine = engine;
    if (engine) {
        m_follow = connect(engine, &MediaEngine::subtitleTextChanged, this, &SubtitleLineView::setText);
        setText(engine->subtitleText());
    } else {
        setText({});
    }
}

void SubtitleLineView::setLook(const SubtitleLook &look)
{
    if (m_look == look)
        return;
    m_look = look;
    update();
}

void SubtitleLineView::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    update();
}

void SubtitleLineView::paintEvent(QPaintEvent *)
{
    // Text of nothing but white space stops here too, otherwise an empty background box would be
    // painted.
    if (m_text.trimmed().isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font();
    f.setPixelSize(qRound(Ui::u(m_look.textSize)));
    f.setWeight(QFont::Weight(m_look.weight));
    p.setFont(f);
    const QMarginsF in(Ui::u(m_look.insets.left()), Ui::u(m_look.insets.top()), Ui::u(m_look.insets.right()),
                       Ui::u(m_look.insets.bottom()));
    const QRectF room = QRectF(rect()).marginsRemoved(in);
    const QFontMetricsF metrics(f);
    // The same flags serve for measuring and drawing, so the background box matches the wrapped
    // lines.
    const int flags = Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap;
    const QRectF textBox = metrics.boundingRect(room, flags, m_text);
    if (m_look.background) {
        const qreal pad = Ui::u(8);
        p.setPen(Qt::NoPen);
        p.setBrush(*m_look.background);
        // The box reaches 8 units past the text at the sides and 4 above and below. It is painted
        // first, so that shadow and text lie on top.
        p.drawRoundedRect(textBox.adjusted(-pad, -pad / 2, pad, pad / 2), Ui::u(4), Ui::u(4));
    }
    if (m_look.shadow) {
        // A soft black edge: the text drawn a few times around itself, faint.
        QColor shade(0, 0, 0, 90);
        p.setPen(shade);
        // A third of the blur is the offset of the eight copies: a blur of 6 units shifts them by
        // 2 in each direction. Where the faint copies overlap the edge grows darker.
        const qreal r = Ui::u(m_look.shadowBlur) / 3;
        for (const QPointF d : {QPointF(-r, 0), QPointF(r, 0), QPointF(0, -r), QPointF(0, r), QPointF(-r, -r),
                                QPointF(r, r), QPointF(-r, r), QPointF(r, -r)})
            p.drawText(room.translated(d), flags, m_text);
    }
    p.setPen(m_look.text);
    p.drawText(room, flags, m_text);
}
