/*
 * Lets the user choose a colour scheme from a grid of cards, then makes it active and stores it.
 * pick waits on ask, which opens the dialog and waits for answered; a tapped card and Back both
 * end in close, which sends that signal. The constructor makes one tile and one painted face for
 * each offered scheme, kept in two lists that share their indexes, and activeCard relies on this.
 * arrange places the tiles by hand and runs again whenever the viewport is resized.
 */
#include "ui/screens/settings/palette_picker.h"

#include "i18n.h"
#include "state/app_state.h"
#include "state/appearance.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/surface_panel.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/settings/settings_screen.h"

#include <QCoro/QCoroSignal>
#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// These sizes are in interface units. Drawing turns them into pixels with Ui::u, while columnsFor
// uses them as they are because its width is in units too.
constexpr qreal kPaletteCardMin = 160;
constexpr qreal kPaletteGap = 10;
constexpr qreal kPaletteCardPad = 10;
constexpr qreal kPaletteSample = 64;

QColor schemeColour(QRgb rgb)
{
    // fromRgba keeps the alpha of the value; the QColor constructor that takes a QRgb would ignore
    // it and give an opaque colour.
    return QColor::fromRgba(rgb);
}

// heightFor measures with the same font that paintEvent draws with, so the height reserved for the
// name fits the name.
QFont paletteNameFont()
{
    return Layout::textFont(13, QFont::DemiBold);
}

} // namespace

// ---- PaletteCard --------------------------------------------------------------------------------

PaletteCard::PaletteCard(const Palette &scheme, bool active, QWidget *parent)
    : QWidget(parent), m_scheme(scheme), m_active(active)
{
    // The card only paints. Mouse events pass through it to the tile that holds it, where the tap
    // action is set.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The width has no say, since the sample has a fixed height and the name takes one line. At one
// pixel per unit the sum is 20 of padding, 64 of sample, 8 of gap and at least 20 for the name:
// 112 or more. The 20 units of the check mark are kept free on inactive cards too, so cards are
// equally high and arrange can ask just the first.
int PaletteCard::heightFor(int) const
{
    const qreal name = QFontMetricsF(paletteNameFont()).height();
    return qCeil(2 * Ui::u(kPaletteCardPad) + Ui::u(kPaletteSample) + Ui::u(8) + qMax(name, Ui::u(20)));
}

void PaletteCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal border = Ui::u(m_active ? 2 : 1);
    // A pen is centred on its path, so the box is drawn in by half the border; otherwise the outer
    // half of the line would be cut off at the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    p.setPen(QPen(schemeColour(m_active ? m_scheme.accent : m_scheme.line), border));
    p.setBrush(schemeColour(m_scheme.bg));
    p.drawRoundedRect(box, Ui::u(12), Ui::u(12));

    const qreal pad = Ui::u(kPaletteCardPad);
    const QRectF sample(pad, pad, width() - 2 * pad, Ui::u(kPaletteSample));
    p.setPen(Qt::NoPen);
    p.setBrush(schemeColour(m_scheme.surface2));
    p.drawRoundedRect(sample, Ui::u(8), Ui::u(8));
    const qreal square = Ui::u(24);
    const QRectF accent(sample.left() + Ui::u(10), sample.center().y() - square / 2, square, square);
    p.setBrush(schemeColour(m_scheme.accent));
    p.drawRoundedRect(accent, Ui::u(6), Ui::u(6));
    const qreal barLeft = accent.right() + Ui::u(10);
    // At one pixel per unit, a card 160 wide has its sample from 10 to 150 and the accent square
    // from 20 to 44, so the bars start at 54 and the upper one is 86 wide. The floor of 8 keeps
    // the width positive on a very narrow card.
    const qreal barWidth = qMax<qreal>(8, sample.right() - Ui::u(10) - barLeft);
    QColor text = schemeColour(m_scheme.text);
    text.setAlphaF(0.8);
    p.setBrush(text);
    p.drawRoundedRect(QRectF(barLeft, accent.top() + Ui::u(3), barWidth, Ui::u(7)), Ui::u(3.5), Ui::u(3.5));
    p.setBrush(schemeColour(m_scheme.muted));
    p.drawRoundedRect(QRectF(barLeft, accent.bottom() - Ui::u(10), barWidth * 0.65, Ui::u(7)), Ui::u(3.5), Ui::u(3.5));

    const qreal top = sample.bottom() + Ui::u(8);
    const qreal lineHeight = height() - pad - top;
    const qreal check = m_active ? Ui::u(20) : 0;
    const QFontMetricsF metrics(paletteNameFont());
    p.setFont(paletteNameFont());
    p.setPen(schemeColour(m_scheme.text));
    // Only the active card gives up room for the check mark and its gap: of 140 units, 114 are
    // left. The name is elided to this same width, so it can't run under the mark.
    const qreal nameWidth = width() - 2 * pad - (check > 0 ? check + Ui::u(6) : 0);
    p.drawText(QRectF(pad, top, nameWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
               metrics.elidedText(Luro::tr(m_scheme.name), Qt::ElideRight, nameWidth));
    if (m_active)
        IconGlyphs::paint(p, QRectF(width() - pad - check, top + lineHeight / 2 - check / 2, check, check),
                          Glyph{QStringLiteral("check_circle"), GlyphStyle::rounded}, schemeColour(m_scheme.accent));
}

// ---- PalettePicker ------------------------------------------------------------------------------

QList<const Palette *> PalettePicker::offered()
{
    // The pointers lead into the list of N3::palettes, and each card keeps a reference to the same
    // entry, so that list must outlive the picker.
    QList<const Palette *> schemes;
    for (const Palette &scheme : N3::palettes()) {
        if (!scheme.fixedAccent())
            schemes << &scheme;
    }
    return schemes;
}

int PalettePicker::columnsFor(qreal widthUnits)
{
    // A row of n cards has n - 1 gaps, so one gap is added to the width before dividing by card
    // plus gap: 720 units give 730 / 170, thus 4 columns. The clamp keeps 2 columns even where
    // cards become narrower than their minimum.
    const int fits = int((widthUnits + kPaletteGap) / (kPaletteCardMin + kPaletteGap));
    return std::clamp(fits, 2, 5);
}

PalettePicker::PalettePicker(QWidget *parent) : OverlayBase(20, parent), m_scroll(new QScrollArea), m_grid(new QWidget)
{
    setObjectName(QStringLiteral("palette-picker"));
    QWidget *box = panel();
    centreInOverlay(this, box);
    box->setMaximumWidth(qRound(Ui::u(kMaxWidth)));
    // The minimum is the smaller of the two widths, so it can't exceed the maximum set above; a
    // 700 pixel screen at one pixel per unit gives 644.
    box->setMinimumWidth(qMin(qRound(Ui::u(kMaxWidth)), qRound(Ui::screen().width() * 0.92)));
    box->setMaximumHeight(qRound(Ui::screen().height() * 0.9));
    auto *column = new QVBoxLayout(box);
    const int margin = qRound(Ui::u(kMargin));
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(qRound(Ui::u(14)));
    auto *title = new QLabel(Luro::tr(QStringLiteral("Colours")), box);
    title->setObjectName(QStringLiteral("palette-picker-title"));
    title->setFont(Layout::textFont(20, QFont::ExtraBold));
    title->setStyleSheet(QStringLiteral("color:%1;").arg(N3::text().name()));
    column->addWidget(title);

    const QString active = N3::palette().id;
    for (const Palette *scheme : offered()) {
        auto *tile = new FocusTile(m_grid);
        tile->setObjectName(QStringLiteral("palette-card-") + scheme->id);
        tile->setAccessibleName(Luro::tr(scheme->name));
        tile->setRadius(Ui::u(12));
        // arrange keeps 4% of a card's height free above the first row and below the last for this
        // growth, so change both together.
        tile->setFocusedScale(1.04);
        auto *face = new PaletteCard(*scheme, scheme->id == active);
        tile->setContent(face);
        const QString id = scheme->id;
        tile->setOnTap([this, id] { close(id); });
        connect(tile, &FocusTile::focusChanged, this, [this, tile](bool focused) {
            if (focused)
                m_scroll->ensureWidgetVisible(tile, 0, qRound(Ui::u(12)));
        });
        m_tiles << tile;
        m_faces << face;
    }
    m_scroll->setParent(box);
    m_scroll->setObjectName(QStringLiteral("palette-picker-grid"));
    // The arrows are taken inside the scroll area, before it would scroll by them.
    m_scroll->setWidget(new TvGroup(m_grid));
    m_scroll->widget()->setAutoFillBackground(false);
    // arrange sizes the grid itself; a resizable scroll area would size its widget to the viewport
    // instead.
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;}"));
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);
    FocusTile::markHost(m_scroll->viewport());
    m_grid->setAutoFillBackground(false);
    column->addWidget(new TvGroup(m_scroll, box), 1);
    returnFocusOnDismiss();
    // This has to follow the loop, because activeCard reads the lists filled there. With no scheme
    // offered there is no proxy.
    if (FocusTile *first = activeCard())
        setFocusProxy(first);
    arrange();
}

FocusTile *PalettePicker::activeCard() const
{
    for (int i = 0; i < m_faces.size(); ++i) {
        if (m_faces[i]->isActive())
            return m_tiles[i];
    }
    // The active scheme may be missing from the offer, as when its accent is fixed; the first card
    // then stands in.
    return m_tiles.isEmpty() ? nullptr : m_tiles.first();
}

bool PalettePicker::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        arrange();
    return OverlayBase::eventFilter(watched, event);
}

void PalettePicker::arrange()
{
    // The grid's width: the viewport's once laid out, else the dialog's widest inner width.
    const int viewport = m_scroll->viewport()->width();
    // A viewport of 100 pixels or less counts as not laid out yet; the fallback is 760 - 40 = 720
    // units.
    const int width = viewport > 100 ? viewport : qRound(Ui::u(kMaxWidth - 2 * kMargin));
    m_columns = columnsFor(width / Ui::scale());
    const int gap = qRound(Ui::u(kPaletteGap));
    // The division rounds down: 720 pixels in 4 columns with gaps of 10 give cards of 172, and the
    // pixels left over stay at the right edge.
    const int cardWidth = (width - (m_columns - 1) * gap) / m_columns;
    const int cardHeight = m_faces.isEmpty() ? 0 : m_faces.first()->heightFor(cardWidth);
    // Room around the cards for their growth while focused.
    const int room = qCeil(cardHeight * 0.04);
    for (int i = 0; i < m_tiles.size(); ++i) {
        const int row = i / m_columns;
        const int col = i % m_columns;
        m_tiles[i]->setGeometry(col * (cardWidth + gap), room + row * (cardHeight + gap), cardWidth, cardHeight);
    }
    // Rounds up, so 9 cards in 4 columns take 3 rows. With no cards there are 0 rows, and qMax
    // below keeps the count of gaps from going negative.
    const int rows = (int(m_tiles.size()) + m_columns - 1) / m_columns;
    const int height = 2 * room + rows * cardHeight + qMax(0, rows - 1) * gap;
    m_grid->setFixedSize(width, height);
    m_scroll->widget()->resize(width, height);
    // Asks for the whole grid where it fits. The cap leaves 120 units of the dialog's greatest
    // height for the title and margins; a higher grid scrolls.
    m_scroll->setMinimumHeight(qMin(height, qRound(Ui::screen().height() * 0.9 - Ui::u(120))));
}

QCoro::Task<std::optional<QString>> PalettePicker::ask(QWidget *context)
{
    Navigator *nav = Navigator::of(context);
    QWidget *host = nav ? static_cast<QWidget *>(nav) : context->window();
    QPointer<PalettePicker> picker = new PalettePicker(host);
    picker->enter(context, picker->activeCard());
    const auto answer = co_await qCoro(picker.data(), &PalettePicker::answered);
    co_return answer;
}

QCoro::Task<void> PalettePicker::pick(QPointer<SettingsScreen> screen)
{
    if (!screen)
        co_return;
    auto asking = ask(screen);
    const std::optional<QString> id = co_await std::move(asking);
    // Back gives no id, and the screen may have closed while the dialog was open; in both cases
    // nothing is stored.
    if (!id || !screen)
        co_return;
    auto using_ = screen->state().appearance().setPalette(*id);
    co_await std::move(using_);
    if (screen)
        screen->refresh();
}

void PalettePicker::close(std::optional<QString> id)
{
    dismiss([&] { Q_EMIT answered(std::move(id)); });
}
