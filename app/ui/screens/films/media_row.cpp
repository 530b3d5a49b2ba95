#include "ui/screens/films/media_row.h"

#include "i18n.h"
#include "ui/kit/theme/layout.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/focus_tile.h"

#include <QAbstractScrollArea>
#include <QBackingStore>
#include <QWindow>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The accent bar before a row's title.
class AccentBar final : public QWidget
{
public:
    explicit AccentBar(QWidget *parent = nullptr) : QWidget(parent)
    {
        setFixedSize(qRound(Ui::u(4)), qRound(Ui::u(18)));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(N3::accent());
        p.drawRoundedRect(QRectF(rect()), width() / 2.0, width() / 2.0);
    }
};

// One line of text taking the width it is given, cut with an ellipsis.
class RowTitle final : public QWidget
{
public:
    RowTitle(QString text, const QFont &font, QWidget *parent) : QWidget(parent), m_text(std::move(text))
    {
        setObjectName(QStringLiteral("row-title"));
        setFont(font);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        setFixedHeight(QFontMetrics(font).height());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setPen(N3::text());
        p.drawText(rect(), (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                   fontMetrics().elidedText(m_text, Qt::ElideRight, width()));
    }

private:
    QString m_text;
};

// How far beyond each side of the view cards are built, in view widths.
constexpr double kNearAcross = 0.5;
// How far above and below the page's view a row still builds its cards, in view heights.
constexpr double kNearDown = 1.0;

} // namespace

// The box the cards are laid in; it paints nothing and clips nothing.
class MediaRow::Strip final : public QWidget
{
public:
    using QWidget::QWidget;
};

namespace {

// Lets a widget and everything inside it be drawn again without asking for a drawing of it (as
// turning its updates back on would).
void allowUpdatesQuietly(QWidget *widget)
{
    widget->setAttribute(Qt::WA_UpdatesDisabled, false);
    for (QObject *child : widget->children()) {
        if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow() && !w->testAttribute(Qt::WA_ForceUpdatesDisabled))
            allowUpdatesQuietly(w);
    }
}

// The part of a box (in the window's coordinates) under widgets stacked above the widget: its
// later siblings and those of each parent.
QRegion coveredAbove(const QWidget *widget, const QRect &box)
{
    QRegion covered;
    for (const QWidget *w = widget; w && !w->isWindow(); w = w->parentWidget()) {
        const QWidget *parent = w->parentWidget();
        const QPoint origin = parent->mapTo(widget->window(), QPoint(0, 0));
        bool above = false;
        for (QObject *child : parent->children()) {
            auto *sibling = qobject_cast<QWidget *>(child);
            if (!sibling || sibling->isWindow())
                continue;
            if (!above) {
                above = sibling == w;
                continue;
            }
            if (sibling->isVisible())
                covered += sibling->geometry().translated(origin) & box;
        }
    }
    return covered;
}

} // namespace

MediaRow::MediaRow(Fields fields, QWidget *parent)
    : TvGroup(nullptr, parent), m_fields(std::move(fields)),
      m_padding(m_fields.padding.value_or(Layout::gutter(parent))),
      m_gap(m_fields.gap.value_or(Ui::u(Layout::compact(parent) ? 10 : 16)))
{
    setObjectName(QStringLiteral("media-row"));
    auto *column = static_cast<QVBoxLayout *>(layout());

    auto *header = new QWidget(this);
    header->setObjectName(QStringLiteral("row-header"));
    auto *line = new QHBoxLayout(header);
    const int below = m_fields.band ? m_fields.band->second : 0;
    line->setContentsMargins(qRound(m_padding), std::max(0, qRound(Ui::u(18)) - below), qRound(m_padding), qRound(Ui::u(10)));
    line->setSpacing(0);
    line->addWidget(new AccentBar(header), 0, Qt::AlignVCenter);
    line->addSpacing(qRound(Ui::u(10)));
    line->addWidget(new RowTitle(Luro::tr(m_fields.title),
                                 Layout::textFont(Layout::compact(parent) ? 16 : 18, QFont::ExtraBold), header),
                    1, Qt::AlignVCenter);
    if (m_fields.onSeeAll) {
        m_seeAll = new FocusTile(header);
        m_seeAll->setObjectName(QStringLiteral("see-all"));
        m_seeAll->setOnTap(m_fields.onSeeAll);
        m_seeAll->setFocusedScale(1.0);
        auto *text = new QLabel(Luro::tr(QStringLiteral("See all")));
        text->setFont(Layout::textFont(14, QFont::Bold));
        text->setStyleSheet(QStringLiteral("color:%1;background:transparent;padding:4px 8px;").arg(N3::accent().name()));
        m_seeAll->setContent(text);
        line->addWidget(m_seeAll, 0, Qt::AlignVCenter);
    }
    column->addWidget(header);

    m_strip = new Strip(this);
    m_strip->setObjectName(QStringLiteral("row-strip"));
    m_strip->setFixedHeight(qRound(m_fields.height));
    column->addWidget(m_strip);
    m_cards = m_strip;
    if (m_fields.band) {
        column->addSpacing(below);
        // The strip only keeps the cards' place in the layout; the band carries them, above the
        // strip and under the header (nothing lies over the cards themselves).
        m_strip->installEventFilter(this);
        m_band = new TileGround(this);
        m_band->setObjectName(QStringLiteral("row-band"));
        header->raise();
        m_cards = m_band;
    }

    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { onFocusChanged(now); });
}

MediaRow::~MediaRow() = default;

int MediaRow::startOf(int index) const
{
    return qRound(m_padding + index * (m_fields.itemWidth + m_gap));
}

int MediaRow::maxOffset() const
{
    if (m_fields.count <= 0)
        return 0;
    const int content = qRound(2 * m_padding + m_fields.count * m_fields.itemWidth + (m_fields.count - 1) * m_gap);
    return std::max(0, content - m_strip->width());
}

std::optional<std::pair<int, int>> MediaRow::nearRange() const
{
    if (m_fields.count <= 0 || m_fields.itemWidth <= 0 || !isVisible())
        return std::nullopt;
    if (m_page) {
        const QWidget *view = m_page->viewport();
        const QRect inView(m_strip->mapTo(view, QPoint(0, 0)), m_strip->size());
        const int reach = qRound(view->height() * kNearDown);
        if (inView.bottom() < -reach || inView.top() > view->height() + reach)
            return std::nullopt;
    }
    const int width = std::max(1, m_strip->width());
    const double from = m_offset - width * kNearAcross - m_padding;
    const double to = m_offset + width * (1 + kNearAcross) - m_padding;
    const double step = m_fields.itemWidth + m_gap;
    const int first = std::clamp(int(std::floor(from / step)), 0, m_fields.count - 1);
    const int last = std::clamp(int(std::floor(to / step)), 0, m_fields.count - 1);
    return std::make_pair(first, last);
}

void MediaRow::updateCards()
{
    const std::optional<std::pair<int, int>> range = nearRange();
    const QWidget *focus = QApplication::focusWidget();
    for (auto it = m_built.begin(); it != m_built.end();) {
        const bool near = range && it.key() >= range->first && it.key() <= range->second;
        if (!near && !(focus && it.value()->isAncestorOf(focus))) {
            it.value()->deleteLater();
            it.value()->hide();
            it = m_built.erase(it);
        } else {
            ++it;
        }
    }
    if (range) {
        for (int n = range->first; n <= range->second; ++n) {
            if (m_built.contains(n))
                continue;
            QWidget *card = m_fields.itemBuilder(n, m_cards);
            if (!card)
                continue;
            if (card->parentWidget() != m_cards)
                card->setParent(m_cards);
            m_built.insert(n, card);
            card->resize(qRound(m_fields.itemWidth), m_strip->height());
            card->move(placeOf(n));
            card->show();
        }
    }
    placeCards();
}

// Cards run from the reading start: right to left the first card stands at the right.
QPoint MediaRow::placeOf(int index) const
{
    const int x = startOf(index) - m_offset;
    return QPoint(isRightToLeft() ? m_strip->width() - x - qRound(m_fields.itemWidth) : x,
                  m_fields.band ? m_fields.band->first : 0);
}

void MediaRow::placeCards()
{
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        const QPoint at = placeOf(it.key());
        if (it.value()->pos() != at)
            it.value()->move(at);
    }
}

void MediaRow::showCard(int index)
{
    if (index < 0 || index >= m_fields.count)
        return;
    const int start = startOf(index) - qRound(m_padding);
    const int end = startOf(index) + qRound(m_fields.itemWidth + m_padding);
    int offset = m_offset;
    if (start < offset)
        offset = start;
    else if (end > offset + m_strip->width())
        offset = end - m_strip->width();
    offset = std::clamp(offset, 0, maxOffset());
    if (offset != m_offset) {
        const int moved = m_offset - offset;
        m_offset = offset;
        if (m_band)
            scrollBand(isRightToLeft() ? -moved : moved);
        else
            placeCards();
    }
    updateCards();
}

void MediaRow::onFocusChanged(QWidget *now)
{
    if (!now || !m_cards->isAncestorOf(now))
        return;
    for (auto it = m_built.cbegin(); it != m_built.cend(); ++it) {
        if (it.value()->isAncestorOf(now)) {
            showCard(it.key());
            return;
        }
    }
}

void MediaRow::followPage()
{
    if (m_page)
        return;
    for (QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QAbstractScrollArea *>(w)) {
            m_page = area;
            connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this, &MediaRow::updateCards);
            return;
        }
    }
}

void MediaRow::resizeEvent(QResizeEvent *event)
{
    TvGroup::resizeEvent(event);
    m_offset = std::clamp(m_offset, 0, maxOffset());
    updateCards();
}

void MediaRow::showEvent(QShowEvent *event)
{
    TvGroup::showEvent(event);
    followPage();
    updateCards();
}

void MediaRow::moveEvent(QMoveEvent *event)
{
    TvGroup::moveEvent(event);
    updateCards();
}

bool MediaRow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_strip && m_band && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        m_band->setGeometry(m_strip->geometry().adjusted(0, -m_fields.band->first, 0, m_fields.band->second));
    return TvGroup::eventFilter(watched, event);
}

void MediaRow::scrollBand(int dx)
{
    QWidget *window = m_band->window();
    // The pixels are copied in the window's own picture only where the toolkit would copy them
    // itself: a raster window (not one that composes textures, as one showing video does), whole
    // device pixels, and a band whose drawing is not held off.
    const QWindow *handle = window->windowHandle();
    const bool raster = handle && handle->surfaceType() == QSurface::RasterSurface;
    QBackingStore *store = m_band->isVisible() && m_band->updatesEnabled() && raster ? window->backingStore() : nullptr;
    const qreal ratio = window->devicePixelRatio();
    // The band's box inside those of its parents, in the window's coordinates.
    const QPoint origin = m_band->mapTo(window, QPoint(0, 0));
    QRect shown(origin, m_band->size());
    for (const QWidget *p = this; p && !p->isWindow(); p = p->parentWidget())
        shown &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    const QPoint by(dx, 0);
    const QRect from = shown & shown.translated(-by);
    const QRect to = from.translated(by);
    bool copied = false;
    if (store && !from.isEmpty() && std::floor(ratio) == ratio) {
        // What waits to be drawn is drawn first, so that the pixels copied are the current ones.
        QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
        copied = store->scroll(QRegion(from), dx, 0);
    }
    if (!copied) {
        placeCards();
        return;
    }
    // With the pixels copied, the cards and their skins move without asking for a drawing (none
    // of them paints its whole box, so the toolkit would draw the band again where each one
    // leaves and goes).
    m_band->setUpdatesEnabled(false);
    placeCards();
    m_band->setAttribute(Qt::WA_ForceUpdatesDisabled, false);
    allowUpdatesQuietly(m_band);
    // Drawn again: what the copy uncovered, and where widgets stacked above the band (the
    // header, lit tiles of the page) were copied from or over.
    const QRegion over = coveredAbove(m_band, shown);
    QRegion again = QRegion(shown) - to;
    again += over & to;
    again += (over & from).translated(by);
    m_band->update(again.translated(-origin));
    // The copy reaches the screen with the drawing it asked for.
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    store->flush(QRegion(to), window->windowHandle());
}
