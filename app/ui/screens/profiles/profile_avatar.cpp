/*
 * Draws a profile as a filled circle with one letter, either as a widget or through a static
 * painter that other rows and tiles can call with their own QPainter. The widget holds only a
 * name, a colour number and a design size; paintEvent passes the first two to paint, which takes
 * its brush from colourOf and its letter from initialOf.
 */
#include "ui/screens/profiles/profile_avatar.h"

#include "services/storage/profile_store.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"

#include <QPainter>
#include <QTextBoundaryFinder>

const QList<QColor> &ProfileAvatar::colours()
{
    static const QList<QColor> table{QColor::fromRgba(0xFF4F7CFF), QColor::fromRgba(0xFFE5484D),
                                     QColor::fromRgba(0xFF30A46C), QColor::fromRgba(0xFFF5A524),
                                     QColor::fromRgba(0xFF8E4EC6), QColor::fromRgba(0xFF12A594),
                                     QColor::fromRgba(0xFFE93D82), QColor::fromRgba(0xFF6E7B8A)};
    return table;
}

QColor ProfileAvatar::colourOf(int colour)
{
    // The second modulo keeps negative numbers in range, where % alone would give a negative
    // index: with 8 colours, -3 gives (-3 + 8) % 8 = 5 and 10 gives (2 + 8) % 8 = 2.
    const int count = int(colours().size());
    return colours().at(((colour % count) + count) % count);
}

QString ProfileAvatar::initialOf(const QString &name)
{
    if (name.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    // The finder answers -1 when it has no further boundary; one code unit is taken then.
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

void ProfileAvatar::paint(QPainter &painter, const QRectF &box, const QString &name, int colour)
{
    const qreal side = qMin(box.width(), box.height());
    const QRectF circle(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    // The painter may belong to the caller, so its pen, brush, font and hints are put back at the
    // end.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colourOf(colour));
    painter.drawEllipse(circle);
    const QString initial = initialOf(name);
    if (!initial.isEmpty()) {
        QFont font = Layout::textFont(12, QFont::Black);
        // A side of 100 gives 42 pixels. The floor of 1 matters for tiny boxes, since Qt rejects a
        // pixel size of zero.
        font.setPixelSize(qMax(1, qRound(side * 0.42)));
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(circle, Qt::AlignCenter, initial);
    }
    painter.restore();
}

ProfileAvatar::ProfileAvatar(const Profile &profile, qreal size, QWidget *parent)
    : ProfileAvatar(profile.name(), profile.colour(), size, parent)
{
}

ProfileAvatar::ProfileAvatar(QString name, int colour, qreal size, QWidget *parent)
    : QWidget(parent), m_name(std::move(name)), m_colour(colour), m_size(size)
{
    setObjectName(QStringLiteral("profile-avatar"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int side = qRound(Ui::u(m_size));
    setFixedSize(side, side);
}

void ProfileAvatar::setProfile(const QString &name, int colour)
{
    if (name == m_name && colour == m_colour)
        return;
    m_name = name;
    m_colour = colour;
    update();
}

QSize ProfileAvatar::sizeHint() const
{
    const int side = qRound(Ui::u(m_size));
    return {side, side};
}

void ProfileAvatar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paint(p, QRectF(rect()), m_name, m_colour);
}
