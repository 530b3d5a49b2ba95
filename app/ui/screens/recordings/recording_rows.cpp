/*
 * Paints one line of a list and turns the keys and presses on it into the line's two actions.
 * bind() stores a line in the tile and sets focus, names and tap from its kind; the tile's content
 * widget then reads that line back whenever it paints. A row has two targets, itself and the bin
 * at its end, and m_binFocused tells which of them the keys act on and whether the bin is ringed.
 * Painting and mouse handling both take the bin's box from binRect(), so the button drawn and the
 * one that answers are the same.
 */
#include "ui/screens/recordings/recording_rows.h"

#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/row_text.h"
#include "ui/kit/widgets/tv_keys.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr QRgb kReplayAmber = 0xFFF5B83D;
constexpr QRgb kReplayBlue = 0xFF56B4E9;

// What a line shows, painted from its tile's line.
class LineFace final : public QWidget
{
public:
    explicit LineFace(const RecordingsLineTile *tile) : m_tile(tile)
    {
        // Presses go through to the tile, whose handlers compare them with binRect().
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    void paintHeading(QPainter &p, const RecordingsLine &line);
    void paintRow(QPainter &p, const RecordingsLine &line);

    const RecordingsLineTile *m_tile;
};

// Gives an empty glyph for the two icons that paintRow() draws as a dot instead.
Glyph glyphOf(RecordingIcon icon)
{
    switch (icon) {
    case RecordingIcon::series: return Glyph{QStringLiteral("video_library")};
    case RecordingIcon::waiting: return Glyph{QStringLiteral("schedule")};
    case RecordingIcon::replay: return Glyph{QStringLiteral("replay")};
    case RecordingIcon::recordingNow:
    case RecordingIcon::file: break;
    }
    return {};
}

void LineFace::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const RecordingsLine &line = m_tile->line();
    if (line.kind == RecordingsLine::Kind::heading)
        paintHeading(p, line);
    else if (line.kind == RecordingsLine::Kind::row)
        paintRow(p, line);
}

void LineFace::paintHeading(QPainter &p, const RecordingsLine &line)
{
    QFont font = Layout::textFont(11, 800);
    font.setLetterSpacing(QFont::AbsoluteSpacing, Ui::u(1.2));
    p.setFont(font);
    p.setPen(N3::accent());
    // The text sits on the bottom of a box that ends 8 units above the tile's own, so a taller
    // heading gets its extra height as space above the words.
    const QRectF box(Ui::u(4), 0, width() - Ui::u(8), height() - Ui::u(8));
    p.drawText(box, Qt::AlignLeft | Qt::AlignBottom, line.title);
}

void LineFace::paintRow(QPainter &p, const RecordingsLine &line)
{
    // This row's part of the section's panel: rounded at the panel's first and last row.
    const qreal radius = Ui::u(14);
    // A side that is not an end of the panel is pushed out by the radius, so its round corners
    // fall outside the clip and neighbouring rows join in a straight edge. With a radius of 14 px,
    // a middle row 68 high gets a path from -14 to 82, of which 0 to 68 is shown.
    const QRectF all = rect();
    QPainterPath panel;
    panel.addRoundedRect(all.adjusted(0, line.firstInBox ? 0 : -radius, 0, line.lastInBox ? 0 : radius), radius, radius);
    p.save();
    p.setClipRect(all);
    p.fillPath(panel, N3::surface());
    if (!line.lastInBox) {
        p.setPen(QPen(N3::line(), 1));
        p.drawLine(QPointF(Ui::u(64), all.bottom() + 0.5), QPointF(all.right() - Ui::u(16), all.bottom() + 0.5));
    }
    p.restore();

    const qreal side = Ui::u(26);
    const QRectF iconBox(Ui::u(20), (height() - side) / 2, side, side);
    const QColor colour = recordingIconColour(line.icon);
    if (line.icon == RecordingIcon::recordingNow || line.icon == RecordingIcon::file) {
        // The filled record dot.
        const qreal dot = side * 0.55;
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(iconBox.center(), dot / 2, dot / 2);
    } else {
        IconGlyphs::paint(p, iconBox, glyphOf(line.icon), colour);
    }

    // The text gets what lies between icon and bin. At one pixel a unit, a row 900 wide has x = 20
    // + 26 + 16 = 62 and the bin at 844, which leaves 844 - 12 - 62 = 770.
    const QRect bin = m_tile->binRect();
    const qreal x = iconBox.right() + Ui::u(16);
    const qreal w = bin.left() - Ui::u(12) - x;
    RowText::paint(p, x, w, height(), line.title, line.subtitle);

    // The delete button: an outlined bin, ringed in the accent while it has the focus.
    if (m_tile->binFocused()) {
        p.setPen(QPen(N3::accent(), Layout::focusRing()));
        p.setBrush(N3::ink(0.12));
        p.drawEllipse(QRectF(bin).adjusted(1, 1, -1, -1));
    }
    IconGlyphs::paint(p, QRectF(bin).adjusted(Ui::u(8), Ui::u(8), -Ui::u(8), -Ui::u(8)),
                      Glyph{QStringLiteral("delete_outline")}, N3::text());
}

} // namespace

QColor recordingIconColour(RecordingIcon icon)
{
    switch (icon) {
    case RecordingIcon::series: return N3::accent();
    case RecordingIcon::waiting: return N3::muted();
    case RecordingIcon::replay: return QColor::fromRgba(N3::colourSafe() ? kReplayBlue : kReplayAmber);
    case RecordingIcon::recordingNow:
    case RecordingIcon::file: break;
    }
    return N3::danger();
}

RecordingsLineTile::RecordingsLineTile(QWidget *parent) : FocusTile(parent)
{
    setFocusedScale(1);
    setRadius(Ui::u(14));
    setContent(new LineFace(this));
    setOnFocus([this](bool) {
        if (QWidget *face = content())
            face->update();
    });
}

// A tile can be bound again to a line of another kind, so what a row sets is cleared for a heading
// or foot; an old tap or tooltip would otherwise live on.
void RecordingsLineTile::bind(const RecordingsLine &line)
{
    m_line = line;
    const bool row = line.kind == RecordingsLine::Kind::row;
    setFocusPolicy(row ? Qt::StrongFocus : Qt::NoFocus);
    setRing(row);
    setObjectName(row ? QStringLiteral("recordings-row-") + line.key
                      : (line.kind == RecordingsLine::Kind::heading ? QStringLiteral("recordings-heading") : QString()));
    setAccessibleName(line.title);
    setAccessibleDescription(line.subtitle);
    setToolTip(row ? line.binTip : QString());
    setOnTap(row ? line.tap : std::function<void()>());
    // A tile bound anew starts on the row itself, even if its bin had the focus before.
    m_binFocused = false;
    if (QWidget *face = content())
        face->update();
}

QRect RecordingsLineTile::binRect() const
{
    const int side = qRound(Ui::u(44));
    return QRect(width() - qRound(Ui::u(12)) - side, (height() - side) / 2, side, side);
}

void RecordingsLineTile::setBinFocused(bool on)
{
    if (m_binFocused == on)
        return;
    m_binFocused = on;
    if (QWidget *face = content())
        face->update();
}

void RecordingsLineTile::keyPressEvent(QKeyEvent *event)
{
    if (m_line.kind == RecordingsLine::Kind::row) {
        const int key = event->key();
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const int toBin = rtl ? Qt::Key_Left : Qt::Key_Right;
        const int toRow = rtl ? Qt::Key_Right : Qt::Key_Left;
        if (key == toBin && !m_binFocused) {
            setBinFocused(true);
            event->accept();
            return;
        }
        if (key == toRow && m_binFocused) {
            setBinFocused(false);
            event->accept();
            return;
        }
        if (key == toBin || (key == toRow && !m_binFocused)) {
            event->accept(); // the row's two targets are all there is across
            return;
        }
        // A held key is accepted but runs the action once, on the first press. Returning here
        // keeps the key from FocusTile, which handles the row's own tap.
        if (m_binFocused && (TvKeys::isOk(key) || key == Qt::Key_Space)) {
            if (!event->isAutoRepeat() && m_line.bin)
                m_line.bin();
            event->accept();
            return;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            setBinFocused(false);
    }
    FocusTile::keyPressEvent(event);
}

void RecordingsLineTile::mousePressEvent(QMouseEvent *event)
{
    // Set anew on each press, so nothing is left over from an earlier one. A press on the bin is
    // kept from FocusTile, as it is not a press on the row.
    m_binPressed = m_line.kind == RecordingsLine::Kind::row && binRect().contains(event->position().toPoint());
    if (m_binPressed) {
        event->accept();
        return;
    }
    FocusTile::mousePressEvent(event);
}

void RecordingsLineTile::mouseReleaseEvent(QMouseEvent *event)
{
    // The bin acts on release, and not if the pointer has left it by then. The flag is dropped
    // before the action runs, since that may change the line shown here.
    if (m_binPressed) {
        m_binPressed = false;
        event->accept();
        if (binRect().contains(event->position().toPoint()) && m_line.bin)
            m_line.bin();
        return;
    }
    FocusTile::mouseReleaseEvent(event);
}

void RecordingsLineTile::focusOutEvent(QFocusEvent *event)
{
    // The bin cannot outlast the tile's focus: after a dialog has taken it and given it back, the
    // keys start on the row again.
    setBinFocused(false);
    FocusTile::focusOutEvent(event);
}
