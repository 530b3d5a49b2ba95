/*
 * Shows the selected channel and programme as painted text, with no child widgets. setData() and
 * setCompact() store what to show and ask for a new layout and a repaint. paintContent() walks
 * down the panel with a running y and returns the height it used; paintEvent() runs it on the
 * widget and heightForWidth() on a throwaway painter. Since measuring and painting share this one
 * routine, a change to the drawing changes the measured height with it, and the routine must not
 * alter any state.
 */
#include "ui/screens/guide_grid/programme_panel.h"

#include "i18n.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/guide_grid/guide_paint.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>

namespace {


// Measures without drawing: a painter on a one-pixel image stands in.
class Measure
{
public:
    Measure() : m_image(1, 1, QImage::Format_ARGB32_Premultiplied), m_painter(&m_image) {}
    QPainter *painter() { return &m_painter; }

private:
    // The image has to be declared before the painter: members are destroyed in reverse order, and
    // a QPainter must end before the device it paints on.
    QImage m_image;
    QPainter m_painter;
};

} // namespace

ProgrammePanel::ProgrammePanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("guide-panel"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProgrammePanel::setData(ProgrammePanelData data)
{
    m_data = std::move(data);
    // The height depends on the texts and on which parts are present, so new data needs a new
    // layout as well as a repaint.
    updateGeometry();
    update();
}

void ProgrammePanel::setCompact(bool compact)
{
    if (compact == m_compact)
        return;
    m_compact = compact;
    updateGeometry();
    update();
}

QString ProgrammePanel::titleText() const
{
    if (m_data.programme)
        return m_data.programme->title;
    // Without a programme the title tells two cases apart: the listing is known and has nothing
    // here, or it has not come yet.
    return m_data.listingKnown ? Luro::tr(QStringLiteral("No guide information"))
                               : Luro::tr(QStringLiteral("Loading guide…"));
}

QString ProgrammePanel::dayText() const
{
    if (!m_data.programme)
        return {};
    const EpgProgramme &p = *m_data.programme;
    // The day is replaced by "Now" while the programme is on. If prettyDate() gives nothing, the
    // day is left empty and the times still show.
    const QString day = p.isOnAt(m_data.now)
        ? Luro::tr(QStringLiteral("Now"))
        : prettyDate(p.start.date().toString(Qt::ISODate), false).value_or(QString());
    return day + QStringLiteral("  ") + Luro::ltrText(hhmm(p.start) + QStringLiteral(" – ") + hhmm(p.end));
}

std::optional<double> ProgrammePanel::progress() const
{
    // There is a value only while the programme is on, so past and coming programmes get no
    // progress bar.
    if (!m_data.programme || !m_data.programme->isOnAt(m_data.now))
        return std::nullopt;
    return m_data.programme->progressAt(m_data.now);
}

bool ProgrammePanel::showsDescription() const
{
    // The description may be absent or present but empty; both count as none. paintContent()
    // relies on this test before it dereferences the programme and its description.
    return !m_compact && m_data.programme && m_data.programme->description
        && !m_data.programme->description->isEmpty();
}

bool ProgrammePanel::showsNext() const
{
    // This matches paintContent(), where the compact form returns before it reaches the next
    // programme.
    return !m_compact && m_data.next.has_value();
}

int ProgrammePanel::heightForWidth(int width) const
{
    Measure measure;
    // Rounded up, so that a fraction of a pixel does not cut the last line.
    return int(std::ceil(paintContent(measure.painter(), width)));
}

QSize ProgrammePanel::sizeHint() const
{
    return QSize(int(Ui::u(320)), heightForWidth(int(Ui::u(320))));
}

void ProgrammePanel::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintContent(&p, width());
}

double ProgrammePanel::paintContent(QPainter *p, double width) const
{
    // Without a channel nothing is painted and the measured height is 0, even if a programme is
    // set.
    if (!m_data.channel)
        return 0;
    const bool compact = m_compact;
    const MediaItem &channel = *m_data.channel;
    double y = 0;
    // Laid out from the left and mirrored right to left, where the texts stand at the right too.
    const bool rtl = isRightToLeft();
    const auto at = [&](const QRectF &box) { return TilePaint::flip(box, width, rtl); };
    // With this set, Qt takes AlignLeft as the right side when the layout is right to left. Boxes
    // are mirrored by at() and the text inside them by the painter, so both are needed.
    p->setLayoutDirection(layoutDirection());

    // Channel line.
    const QSizeF plate = compact ? QSizeF(Ui::u(44), Ui::u(28)) : QSizeF(Ui::u(64), Ui::u(40));
    p->setPen(Qt::NoPen);
    p->setBrush(QColor(0, 0, 0, qRound(255 * 0.26)));
    p->drawRoundedRect(at(QRectF(QPointF(0, y), plate)), Ui::u(6), Ui::u(6));
    GuidePaint::badge(*p, at(QRectF(QPointF(0, y), plate)).adjusted(Ui::u(6), Ui::u(4), -Ui::u(6), -Ui::u(4)), channel, false);
    QString name = channel.name();
    if (m_data.number)
        name = QString::number(*m_data.number) + QStringLiteral("  ") + name;
    p->setFont(GuidePaint::font(compact ? 13 : 15, QFont::Bold));
    p->setPen(N3::muted());
    double x = plate.width() + Ui::u(10);
    // Room kept free for the catch-up badge when the name is shortened. At scale 1 in the full
    // form, with a width of 400, the name starts at 74 and may take 400 - 74 - 96 = 230.
    const double pillW = channel.hasCatchup() ? Ui::u(96) : 0;
    const QFontMetricsF nameMetrics(p->font());
    // The limit at 0 keeps a very narrow panel from asking for a negative width.
    const QString shownName = nameMetrics.elidedText(Luro::bidi(name), Qt::ElideRight, std::max(0.0, width - x - pillW));
    p->drawText(at(QRectF(x, y, width - x - pillW, plate.height())), Qt::AlignVCenter | Qt::AlignLeft, shownName);
    if (channel.hasCatchup()) {
        // The catch-up badge.
        const double nameEnd = x + nameMetrics.horizontalAdvance(shownName) + Ui::u(10);
        p->setFont(GuidePaint::font(10.5, QFont::ExtraBold));
        const QString label = Luro::tr(QStringLiteral("CATCH-UP"));
        // The parts of the width are 6 before the icon, 13 for the icon, 4 between, the label, and
        // 6 after it. The label therefore starts 23 units into the badge; change these numbers
        // together with the boxes below.
        const double w = Ui::u(13) + Ui::u(4) + QFontMetricsF(p->font()).horizontalAdvance(label) + Ui::u(12);
        const QRectF pill(nameEnd, y + (plate.height() - Ui::u(20)) / 2, w, Ui::u(20));
        p->setBrush(Qt::NoBrush);
        p->setPen(QPen(N3::withOpacity(N3::gold(), 0.7), 1));
        p->drawRoundedRect(at(pill), Ui::u(6), Ui::u(6));
        IconGlyphs::paint(*p, at(QRectF(pill.left() + Ui::u(6), pill.center().y() - Ui::u(6.5), Ui::u(13), Ui::u(13))),
                          Glyph{QStringLiteral("history")}, N3::gold());
        p->setPen(N3::gold());
        p->drawText(at(pill.adjusted(Ui::u(6) + Ui::u(13) + Ui::u(4), 0, 0, 0)), Qt::AlignVCenter | Qt::AlignLeft, label);
    }
    y += plate.height() + Ui::u(8);

    // Title.
    p->setFont(GuidePaint::font(compact ? 18 : 26, QFont::Black));
    p->setPen(N3::text());
    // The height the title took is added to y, so everything below moves down when the title wraps
    // onto more lines.
    y += GuidePaint::textLines(*p, QRectF(0, y, width, 10000), titleText(), compact ? 2 : 4, Qt::AlignTop, 1.1);
    y += Ui::u(6);

    if (m_data.programme) {
        const bool on = m_data.programme->isOnAt(m_data.now);
        p->setFont(GuidePaint::font(compact ? 13 : 14.5, QFont::Bold));
        const QFontMetricsF metrics(p->font());
        const double lineH = metrics.height() * 1.3;
        const QString when = dayText();
        p->setPen(on ? N3::accent() : N3::text());
        // From here lx is the place on the current line where the next part goes. The bar and the
        // "Watch again" mark each move to a new line if they do not fit whole.
        double lx = 0;
        const double whenW = metrics.horizontalAdvance(when);
        p->drawText(at(QRectF(lx, y, width, lineH)), Qt::AlignVCenter | Qt::AlignLeft, when);
        lx += whenW + Ui::u(12);
        if (const std::optional<double> done = progress()) {
            const double barW = Ui::u(compact ? 80 : 120);
            // For example, at scale 1 with a width of 320 and a time text of 200, lx is 212. The
            // full form's bar of 120 would end at 332 and moves down, while the compact bar of 80
            // ends at 292 and stays.
            if (lx + barW > width) {
                y += lineH;
                lx = 0;
            }
            const QRectF bar(lx, y + (lineH - Ui::u(4)) / 2, barW, Ui::u(4));
            p->setPen(Qt::NoPen);
            p->setBrush(N3::withOpacity(N3::text(), 0.12));
            p->drawRoundedRect(at(bar), Ui::u(2), Ui::u(2));
            p->setBrush(N3::accent());
            // Filled from the start side: right to left from the right, as time runs there.
            p->drawRoundedRect(at(QRectF(bar.topLeft(), QSizeF(barW * *done, bar.height()))), Ui::u(2), Ui::u(2));
            lx += barW + Ui::u(12);
        }
        if (m_data.watchAgain) {
            const QString again = Luro::tr(QStringLiteral("Watch again"));
            const double w = Ui::u(18) + Ui::u(4) + metrics.horizontalAdvance(again);
            // The width tested here is the icon of 18, the gap of 4 and the text, which is why the
            // text is drawn 22 units after lx.
            if (lx + w > width) {
                y += lineH;
                lx = 0;
            }
            IconGlyphs::paint(*p, at(QRectF(lx, y + (lineH - Ui::u(18)) / 2, Ui::u(18), Ui::u(18))),
                              Glyph{QStringLiteral("replay")}, N3::gold());
            p->setPen(N3::gold());
            p->drawText(at(QRectF(lx + Ui::u(22), y, w, lineH)), Qt::AlignVCenter | Qt::AlignLeft, again);
        }
        // Closes the last line used; each move to a new line above has already added its own
        // height.
        y += lineH;
    }
    // The compact form ends here, so its height leaves out the description, the next programme and
    // the key hints.
    if (compact)
        return y;

    if (showsDescription()) {
        y += Ui::u(6);
        p->setFont(GuidePaint::font(14.5));
        p->setPen(N3::muted());
        y += GuidePaint::textLines(*p, QRectF(0, y, width, 10000), Luro::bidi(*m_data.programme->description), 3,
                                   Qt::AlignTop, 1.4);
    }
    // The next programme and the key hints stand at the bottom of the full form.
    const double bottom = std::max(y + Ui::u(40), double(height()));
    p->setFont(GuidePaint::font(12.5));
    const double hintH = QFontMetricsF(p->font()).height() * 1.3;
    p->setPen(N3::muted());
    // This box and the one for the next programme span the whole width, so mirroring would not
    // move them and at() is not used.
    p->drawText(QRectF(0, bottom - hintH, width, hintH), Qt::AlignVCenter | Qt::AlignLeft,
                Luro::tr(QStringLiteral("OK  watch   ·   ◀ ▶  earlier / later   ·   ▲ ▼  channels")));
    if (m_data.next) {
        p->setFont(GuidePaint::font(14.5, QFont::DemiBold));
        const double nextH = QFontMetricsF(p->font()).height() * 1.3;
        p->setPen(N3::text());
        // The time is kept left to right and the title is wrapped on its own, so that neither
        // disturbs the order of the other in a right-to-left sentence.
        const QString next = Luro::tr(QStringLiteral("Next  {0}  {1}"),
                                      {Luro::ltrText(hhmm(m_data.next->start)), Luro::bidi(m_data.next->title)});
        // Placed upwards from the bottom: the hint line first, then a gap of 4 units, then this
        // line.
        p->drawText(QRectF(0, bottom - hintH - nextH - Ui::u(4), width, nextH), Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetricsF(p->font()).elidedText(next, Qt::ElideRight, width));
    }
    return bottom;
}
