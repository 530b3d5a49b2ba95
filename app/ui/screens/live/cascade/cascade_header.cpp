/*
 * Makes the top of the cascade: a header row in a wide or a narrow form, and the trail of steps.
 * The form is settled once in the CascadeHeader constructor, while the breadcrumb in it can change
 * at any time through setParts and paints itself into whatever width the row leaves it. The
 * buttons hold their own copies of the callbacks from the options, so they do not depend on the
 * options object living on.
 */
#include "ui/screens/live/cascade/cascade_header.h"

#include "i18n.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/home/view_picker.h"
#include "ui/screens/live/cascade/cascade_frame.h"
#include "ui/screens/live/shared/tile_paint.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

// ---- Breadcrumb --------------------------------------------------------------------------------

CascadeBreadcrumb::CascadeBreadcrumb()
{
    // The row alone decides the width; long parts are shortened to fit, so the text never pushes
    // the buttons aside.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void CascadeBreadcrumb::setParts(QStringList parts)
{
    // The same parts again cost neither a repaint nor a new accessible name.
    if (parts == m_parts)
        return;
    m_parts = std::move(parts);
    setAccessibleName(m_parts.join(QStringLiteral(" > ")));
    update();
}

QSize CascadeBreadcrumb::sizeHint() const
{
    // The height is that of the heavier font, but at least the 16 of a chevron.
    return QSize(qRound(Ui::u(200)), qRound(std::max(Ui::u(16), QFontMetricsF(Layout::textFont(12.5, 800)).height())));
}

void CascadeBreadcrumb::paintEvent(QPaintEvent *)
{
    if (m_parts.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont current = Layout::textFont(12.5, 800);
    const QFont quiet = Layout::textFont(12.5, 500);
    const qreal chevron = Ui::u(16) + 2 * Ui::u(6);
    const qreal room = std::max<qreal>(0, width() - chevron * (m_parts.size() - 1));
    // Every part gets an equal share, even when its neighbours need less. With a scale of 1, a
    // width of 400 and three parts, two chevrons of 28 take 56, which leaves 344, or about 114 for
    // each part.
    const qreal share = room / m_parts.size();
    QList<QString> shown;
    qreal total = chevron * (m_parts.size() - 1);
    for (int i = 0; i < m_parts.size(); ++i) {
        // The last part is measured in the heavy font it is drawn with; the quiet one would give
        // too small a width and a wrong total.
        const QFontMetricsF metrics(i + 1 == m_parts.size() ? current : quiet);
        shown << metrics.elidedText(m_parts[i], Qt::ElideRight, share);
        total += metrics.horizontalAdvance(shown.last());
    }
    // At the end edge, read from the start: right to left the boxes are mirrored and the chevrons
    // point the other way.
    const bool rtl = isRightToLeft();
    const auto at = [this, rtl](const QRectF &r) { return TilePaint::flip(r, width(), rtl); };
    // Starts where the trail ends flush with the end edge: a total of 256 in a width of 400 begins
    // at 144. When even the chevrons do not fit it begins at 0 and runs over the end.
    qreal x = std::max<qreal>(0, width() - total);
    for (int i = 0; i < shown.size(); ++i) {
        if (i > 0) {
            x += Ui::u(6);
            IconGlyphs::paint(p, at(QRectF(x, (height() - Ui::u(16)) / 2, Ui::u(16), Ui::u(16))),
                              IconGlyphs::along(Glyph{QStringLiteral("chevron_right"), GlyphStyle::rounded}, rtl),
                              Zodovad::accent());
            x += Ui::u(16) + Ui::u(6);
        }
        const bool last = i + 1 == shown.size();
        p.setFont(last ? current : quiet);
        p.setPen(last ? Zodovad::argb(Zodovad::kHeading) : Zodovad::argb(Zodovad::kMutedGrey));
        const qreal w = QFontMetricsF(p.font()).horizontalAdvance(shown[i]);
        // The box is one pixel wider than the text, so a fractional width does not clip the last
        // letter; x moves on by the text width alone.
        p.drawText(at(QRectF(x, 0, w + 1, height())), Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown[i]);
        x += w;
    }
}

// ---- Header ------------------------------------------------------------------------------------

CascadeHeader::CascadeHeader(Options options)
{
    setObjectName(QStringLiteral("cascade-header"));
    auto *row = new QHBoxLayout(this);
    const int gutter = options.gutter;
    // Compact has an effect only in the narrow form.
    const bool compact = options.narrow && options.compact;
    // The callback may be empty, so it is tested at the time of the click.
    m_viewButton = new ViewButton([pickView = options.pickView] { if (pickView) pickView(); }, compact);
    m_breadcrumb = new CascadeBreadcrumb;
    m_breadcrumb->setObjectName(QStringLiteral("cascade-breadcrumb"));
    if (!options.narrow) {
        row->setContentsMargins(gutter, qRound(Ui::u(20)), gutter, qRound(Ui::u(16)));
        setFixedHeight(qRound(Ui::u(102)));
        row->setSpacing(0);
        QFont mark = Layout::textFont(28, 900);
        mark.setLetterSpacing(QFont::AbsoluteSpacing, Ui::u(-0.4));
        auto *luro = cascadeText(QStringLiteral("Luro"), Zodovad::kHeading, 28, 900);
        luro->setFont(mark);
        auto *cascade = cascadeText(QStringLiteral("Zodovad"), Zodovad::kAccent, 28, 900);
        cascade->setFont(mark);
        // The word mark reads "LuroZodovad" in either direction.
        auto *wordmark = new QWidget;
        wordmark->setLayoutDirection(Qt::LeftToRight);
        auto *words = new QHBoxLayout(wordmark);
        words->setContentsMargins(0, 0, 0, 0);
        words->setSpacing(0);
        words->addWidget(luro);
        words->addWidget(cascade);
        row->addWidget(wordmark);
        row->addSpacing(qRound(Ui::u(16)));
        auto *rule = new QWidget;
        // At a small scale the width could round to 0 and the rule would vanish; it stays at least
        // one pixel wide.
        rule->setFixedSize(qMax(1, qRound(Ui::u(1))), qRound(Ui::u(32)));
        rule->setStyleSheet(QStringLiteral("background:#3B4A51;"));
        row->addWidget(rule);
        row->addSpacing(qRound(Ui::u(16)));
        row->addWidget(cascadeText(Luro::tr(QStringLiteral("Live TV")), Zodovad::kHeading, 25, QFont::Bold));
        row->addStretch(1);
        row->addWidget(m_viewButton);
        row->addSpacing(qRound(Ui::u(18)));
        // With its ignored width the breadcrumb could otherwise shrink to nothing. It shares the
        // spare room equally with the stretch before the view button, as both have a factor of 1.
        m_breadcrumb->setMinimumWidth(qRound(Ui::u(160)));
        row->addWidget(m_breadcrumb, 1);
        return;
    }
    row->setContentsMargins(gutter, qRound(Ui::u(10)), gutter, qRound(Ui::u(8)));
    row->setSpacing(0);
    row->addWidget(cascadeText(Luro::tr(QStringLiteral("Live TV")), Zodovad::kHeading, 18, 800));
    row->addSpacing(qRound(Ui::u(12)));
    // The only item here with a stretch factor, so it takes all the spare width and keeps the
    // buttons at the end edge.
    row->addWidget(m_breadcrumb, 1);
    row->addSpacing(qRound(Ui::u(6)));
    row->addWidget(m_viewButton);
    if (!Ui::isTv()) {
        // In compact form the label is empty and the icon stands alone; the tooltip still names
        // the button.
        auto *guide = new CascadeButton(compact ? QString() : Luro::tr(QStringLiteral("TV Guide")),
                                        QStringLiteral("grid_view"), CascadeButtonKind::quiet,
                                        [openGuide = options.openGuide] { if (openGuide) openGuide(); });
        guide->setObjectName(QStringLiteral("cascade-header-guide"));
        guide->setToolTip(Luro::tr(QStringLiteral("TV Guide")));
        row->addWidget(guide);
    }
}

// ---- Step trail --------------------------------------------------------------------------------

QWidget *cascadeStepTrail(int current, bool narrow, int gutter)
{
    auto *steps = new QWidget;
    // On a low screen the trail gives its room to the columns. The result is a widget of height 0,
    // not null, so the caller can add it to a layout in either case.
    if (Ui::screen().height() < 480) {
        steps->setFixedHeight(0);
        return steps;
    }
    // The hint speaks of the arrow keys, so it appears on a TV only, and only in the wide form
    // where all three columns stand side by side.
    const std::optional<QString> hint = Ui::isTv() && !narrow
                                            ? std::optional<QString>(Luro::tr(QStringLiteral("Left and Right move between them")))
                                            : std::nullopt;
    QWidget *trail = Zodovad::steps({Luro::tr(QStringLiteral("Categories")), Luro::tr(QStringLiteral("Channels")),
                                     Luro::tr(QStringLiteral("Watch"))},
                                    current, hint);
    auto *box = new QVBoxLayout(steps);
    box->setContentsMargins(gutter, 0, gutter, qRound(Ui::u(8)));
    box->addWidget(trail);
    return steps;
}
