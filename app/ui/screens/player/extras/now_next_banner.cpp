/*
 * Paints the whole strip by hand, apart from the logo, which is a child widget lying over a
 * painted tile. Programme texts are not stored: each paint asks the guide and the clock again, so
 * a change in the listing needs no more than an update(). Positions are worked out from left to
 * right and passed through mirrored() just before use, which serves both reading directions.
 * flash() shows the strip and starts a timed hide that a later flash() overrides.
 */
#include "ui/screens/player/extras/now_next_banner.h"

#include "i18n.h"
#include "platform/clock.h"
#include "platform/timers.h"
#include "services/guide/epg_service.h"
#include "state/app_state.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/net_image.h"

#include <QPainter>
#include <QPainterPath>

// The state is held by reference and has to outlive the banner. Its listing is held weakly, so the
// banner does not own it.
NowNextBanner::NowNextBanner(AppState &state, MediaItem channel, int number, bool pausedLive, QWidget *parent)
    : QWidget(parent), m_state(state), m_channel(std::move(channel)), m_number(number), m_pausedLive(pausedLive)
{
    setObjectName(QStringLiteral("now-next-banner"));
    setAttribute(Qt::WA_TranslucentBackground);
    m_listing = m_state.epg().watch(m_channel);
    connect(m_listing, &ListingNotifier::changed, this, qOverload<>(&QWidget::update));
    // A missing icon and an empty one are treated alike: m_logo stays null, and the painting then
    // draws no tile and moves the texts over.
    const QString logo = m_channel.icon().value_or(QString());
    if (!logo.isEmpty()) {
        m_logo = new NetImage(this);
        m_logo->setObjectName(QStringLiteral("now-next-logo"));
        m_logo->setFit(NetImage::Fit::contain);
        // An empty translucent placeholder leaves the painted tile visible where the logo will be.
        auto *nothing = new QWidget;
        nothing->setAttribute(Qt::WA_TranslucentBackground);
        m_logo->setPlaceholder(nothing);
        m_logo->setUrl(logo);
    }
}

void NowNextBanner::flash(Timers &timers, std::chrono::milliseconds duration)
{
    show();
    raise();
    // The returned task is dropped on purpose; the coroutine runs on without it. The raised number
    // marks this call as the latest one.
    [[maybe_unused]] QCoro::Task<void> hiding = hideLater(timers, duration, ++m_flash);
}

// Hides the banner only if no newer flash() has come. With 6 s each, a call at 0 s and another at
// 4 s: the first wait ends at 6 s holding 1 while m_flash is 2 and does nothing, and the second
// hides the banner at 10 s.
QCoro::Task<void> NowNextBanner::hideLater(Timers &timers, std::chrono::milliseconds duration, int generation)
{
    // The banner may be deleted during the wait, so nothing of it is touched before this pointer
    // is checked.
    QPointer<NowNextBanner> self(this);
    co_await timers.sleep(duration);
    if (self && self->m_flash == generation)
        self->hide();
}

void NowNextBanner::setPausedLive(bool on)
{
    if (m_pausedLive == on)
        return;
    m_pausedLive = on;
    update();
}

QSize NowNextBanner::sizeHint() const
{
    return QSize(qRound(Ui::u(900)), qRound(Ui::u(124)));
}

QString NowNextBanner::nowLine() const
{
    const std::optional<EpgProgramme> now = m_state.epg().nowOn(m_channel, m_state.clock().now());
    if (!now)
        return {};
    // The times and the title are wrapped separately, so a title in a right-to-left script does
    // not reorder the times beside it.
    return Luro::tr(QStringLiteral("Now  {0}–{1}   {2}"),
                    {Luro::ltrText(hhmm(now->start)), Luro::ltrText(hhmm(now->end)), Luro::bidi(now->title)});
}

// The next programme is looked up from the current one. In a gap of the guide there is no current
// one, so this is empty even if something is listed later.
QString NowNextBanner::nextLine() const
{
    const std::optional<EpgProgramme> now = m_state.epg().nowOn(m_channel, m_state.clock().now());
    if (!now)
        return {};
    const std::optional<EpgProgramme> next = m_state.epg().nextAfter(m_channel, *now);
    if (!next)
        return {};
    return Luro::tr(QStringLiteral("Next  {0}   {1}"), {Luro::ltrText(hhmm(next->start)), Luro::bidi(next->title)});
}

void NowNextBanner::resizeEvent(QResizeEvent *)
{
    if (m_logo) {
        const double pad = Ui::u(16);
        // The same box as logoBox in paintEvent(). The two have to change together, or the logo
        // leaves its tile.
        m_logo->setGeometry(mirrored(QRectF(pad + Ui::u(64), (height() - Ui::u(52)) / 2, Ui::u(84), Ui::u(52))).toRect());
    }
}

// Reflects a box across the middle of the banner. With a width of 900, the logo box from 80 to 164
// starts at 736 when mirrored. As the result depends on the width, it is computed at each use.
QRectF NowNextBanner::mirrored(const QRectF &box) const
{
    return isRightToLeft() ? QRectF(width() - box.right(), box.top(), box.width(), box.height()) : box;
}

void NowNextBanner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards, so the one-pixel outline falls within the widget and is not cut at its
    // edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(N3::line(), 1));
    p.setBrush(QColor(8, 8, 12, qRound(0.9 * 255)));
    p.drawRoundedRect(box, Ui::u(16), Ui::u(16));

    // Laid out from the left and mirrored right to left, the texts at the right of their boxes.
    p.setLayoutDirection(layoutDirection());
    const double pad = Ui::u(16);
    QFont numberFont = font();
    numberFont.setPixelSize(qRound(Ui::u(34)));
    numberFont.setWeight(QFont::Black);
    p.setFont(numberFont);
    p.setPen(N3::accent());
    p.drawText(mirrored(QRectF(pad, 0, Ui::u(64), height())), Qt::AlignCenter, QString::number(m_number));

    // Where the texts begin. At a scale of 1 that is 16 + 64 + 84 + 14 = 178 with a logo and 16 +
    // 64 + 8 = 88 without.
    double x = pad + Ui::u(64);
    if (m_logo) {
        const QRectF logoBox(x, (height() - Ui::u(52)) / 2, Ui::u(84), Ui::u(52));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, qRound(0.10 * 255)));
        p.drawRoundedRect(mirrored(logoBox), Ui::u(8), Ui::u(8));
        x += Ui::u(84) + Ui::u(14);
    } else {
        x += Ui::u(8);
    }
    const double right = width() - pad;
    const double w = right - x;

    // One reading of the clock serves the time shown, the programme lookup and the progress bar.
    const QDateTime at = m_state.clock().now();
    const std::optional<EpgProgramme> now = m_state.epg().nowOn(m_channel, at);
    const std::optional<EpgProgramme> next = now ? m_state.epg().nextAfter(m_channel, *now) : std::nullopt;

    QFont nameFont = font();
    nameFont.setPixelSize(qRound(Ui::u(18)));
    nameFont.setWeight(QFont::ExtraBold);
    QFont clockFont = font();
    clockFont.setPixelSize(qRound(Ui::u(14)));
    QFont pausedFont = font();
    pausedFont.setPixelSize(qRound(Ui::u(12)));
    pausedFont.setWeight(QFont::ExtraBold);
    QFont lineFont = font();
    lineFont.setPixelSize(qRound(Ui::u(15)));
    lineFont.setWeight(QFont::Bold);
    QFont nextFont = font();
    nextFont.setPixelSize(qRound(Ui::u(14)));

    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF lineMetrics(lineFont);
    const QFontMetricsF nextMetrics(nextFont);
    // The total height of what is drawn below, used to centre it. The gaps repeat the steps of y
    // further down and have to match them. With text heights 22, 18 and 17 and both programmes
    // known it is 46 + 10 + 23 = 79, so a banner 124 high starts at 22.5.
    double contentHeight = nameMetrics.height() + Ui::u(6) + lineMetrics.height();
    if (now)
        contentHeight += Ui::u(6) + Ui::u(4) + (next ? Ui::u(6) + nextMetrics.height() : 0);
    double y = (height() - contentHeight) / 2;

    // First line: name, time of day, "PAUSED LIVE".
    const QString clockText = Luro::ltrText(hhmm(at));
    const double clockW = QFontMetricsF(clockFont).horizontalAdvance(clockText);
    const QString paused = Luro::tr(QStringLiteral("PAUSED LIVE"));
    const double pausedW = m_pausedLive ? QFontMetricsF(pausedFont).horizontalAdvance(paused) + Ui::u(10) : 0;
    // The clock and the paused label get their room first and the name is shortened to what
    // remains. With 706 in all, a clock of 40 and a paused text of 80 plus its gap of 10, the name
    // may take 566. A very narrow banner gives 0, not a negative width.
    const double nameRoom = std::max(0.0, w - clockW - Ui::u(10) - pausedW);
    const QString name = nameMetrics.elidedText(Luro::bidi(m_channel.name()), Qt::ElideRight, nameRoom);
    const double nameW = nameMetrics.horizontalAdvance(name);
    p.setFont(nameFont);
    p.setPen(N3::text());
    // The extra unit leaves room for rounding of the measured width.
    p.drawText(mirrored(QRectF(x, y, nameW + 1, nameMetrics.height())), Qt::AlignLeft | Qt::AlignVCenter, name);
    double cx = x + nameW + Ui::u(10);
    p.setFont(clockFont);
    p.setPen(N3::muted());
    p.drawText(mirrored(QRectF(cx, y, clockW + 1, nameMetrics.height())), Qt::AlignLeft | Qt::AlignVCenter, clockText);
    cx += clockW + Ui::u(10);
    if (m_pausedLive) {
        p.setFont(pausedFont);
        p.setPen(N3::danger());
        p.drawText(mirrored(QRectF(cx, y, pausedW, nameMetrics.height())), Qt::AlignLeft | Qt::AlignVCenter, paused);
    }
    y += nameMetrics.height() + Ui::u(6);

    // This line takes the place of the current programme in the height worked out above, so the
    // block stays centred without bar or next line.
    if (!now) {
        p.setFont(lineFont);
        p.setPen(N3::muted());
        p.drawText(mirrored(QRectF(x, y, w, lineMetrics.height())), Qt::AlignLeft | Qt::AlignVCenter,
                   Luro::tr(QStringLiteral("No guide information")));
        return;
    }
    p.setFont(lineFont);
    p.setPen(N3::text());
    p.drawText(mirrored(QRectF(x, y, w, lineMetrics.height())), Qt::AlignLeft | Qt::AlignVCenter,
               lineMetrics.elidedText(nowLine(), Qt::ElideRight, w));
    y += lineMetrics.height() + Ui::u(6);
    const QRectF track(x, y, w, Ui::u(4));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, qRound(0.12 * 255)));
    p.drawRoundedRect(mirrored(track), Ui::u(3), Ui::u(3));
    // Keeps the bar inside its track even if the programme has not begun or is already over at
    // this moment.
    const double progress = std::clamp(now->progressAt(at), 0.0, 1.0);
    if (progress > 0) {
        p.setBrush(N3::accent());
        // The filled part is mirrored as a box of its own, so it grows from the right edge in
        // right-to-left layouts. A progress of 0.25 on a track of 706 fills 176.5.
        p.drawRoundedRect(mirrored(QRectF(track.left(), track.top(), track.width() * progress, track.height())), Ui::u(3),
                          Ui::u(3));
    }
    y += Ui::u(4);
    if (next) {
        y += Ui::u(6);
        p.setFont(nextFont);
        p.setPen(N3::muted());
        p.drawText(mirrored(QRectF(x, y, w, nextMetrics.height())), Qt::AlignLeft | Qt::AlignVCenter,
                   nextMetrics.elidedText(nextLine(), Qt::ElideRight, w));
    }
}
