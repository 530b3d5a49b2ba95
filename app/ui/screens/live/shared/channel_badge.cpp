/*
 * Draws a channel's logo, or a coloured glyph of its category where there is none. ChannelBadge
 * classifies the channel and holds either the fallback alone or a NetImage with the fallback as
 * its placeholder; setChannel reuses that arrangement when it can and rebuilds it when a logo
 * comes or goes. ChannelFallbackBadge paints its face once into the shared pixmap cache, from the
 * colour and glyph that the two lookup functions give for the category.
 */
#include "ui/screens/live/shared/channel_badge.h"

#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/live_lists.h"
#include "ui/kit/ui_scale.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/kit/widgets/net_image.h"

#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QVBoxLayout>

QColor channelCategoryColour(ChannelCategory category)
{
    switch (category) {
    case ChannelCategory::news: return QColor(0x3E, 0xC7, 0xD9);
    case ChannelCategory::sport: return QColor(0xFF, 0x6A, 0x3D);
    case ChannelCategory::movies: return QColor(0xF2, 0xB3, 0x3D);
    case ChannelCategory::series: return QColor(0xB0, 0x8C, 0xFF);
    case ChannelCategory::entertainment: return QColor(0xE5, 0x6A, 0xA6);
    case ChannelCategory::kids: return QColor(0xFF, 0x7F, 0xB2);
    case ChannelCategory::music: return QColor(0x7E, 0xD9, 0x57);
    case ChannelCategory::documentary: return QColor(0x6F, 0xB6, 0xFF);
    case ChannelCategory::nature: return QColor(0x58, 0xC2, 0x7A);
    case ChannelCategory::comedy: return QColor(0xFF, 0xC9, 0x4D);
    case ChannelCategory::food: return QColor(0xF0, 0x8A, 0x4B);
    case ChannelCategory::lifestyle: return QColor(0xD9, 0xA7, 0xFF);
    case ChannelCategory::faith: return QColor(0xE8, 0xD2, 0x8A);
    case ChannelCategory::shopping: return QColor(0x9A, 0xCD, 0xFF);
    case ChannelCategory::international: return QColor(0x8F, 0xA8, 0xFF);
    case ChannelCategory::general: break;
    }
    // The grey of general channels, and of any value that the switch does not name.
    return QColor(0x9A, 0xA3, 0xAE);
}

QString channelCategoryGlyph(ChannelCategory category)
{
    switch (category) {
    case ChannelCategory::news: return QStringLiteral("public");
    case ChannelCategory::sport: return QStringLiteral("sports_soccer");
    case ChannelCategory::movies: return QStringLiteral("movie");
    case ChannelCategory::series: return QStringLiteral("live_tv");
    case ChannelCategory::entertainment: return QStringLiteral("theaters");
    case ChannelCategory::kids: return QStringLiteral("toys");
    case ChannelCategory::music: return QStringLiteral("music_note");
    case ChannelCategory::documentary: return QStringLiteral("explore");
    case ChannelCategory::nature: return QStringLiteral("eco");
    case ChannelCategory::comedy: return QStringLiteral("theater_comedy");
    case ChannelCategory::food: return QStringLiteral("restaurant");
    case ChannelCategory::lifestyle: return QStringLiteral("spa");
    case ChannelCategory::faith: return QStringLiteral("auto_awesome");
    case ChannelCategory::shopping: return QStringLiteral("shopping_bag");
    case ChannelCategory::international: return QStringLiteral("language");
    case ChannelCategory::general: break;
    }
    return QStringLiteral("tv");
}

ChannelFallbackBadge::ChannelFallbackBadge(ChannelCategory category, qreal size, bool framed, QWidget *parent)
    : QWidget(parent), m_category(category), m_size(size), m_framed(framed)
{
    setObjectName(QStringLiteral("channel-fallback"));
    // Clicks and hovering go to the widget beneath, so the badge does not take them from the tile
    // that carries it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ChannelFallbackBadge::setCategory(ChannelCategory category)
{
    // A reused tile often gets a channel of the same kind; nothing is repainted then.
    if (category == m_category)
        return;
    m_category = category;
    update();
}

QSize ChannelFallbackBadge::sizeHint() const
{
    // The frame needs room around the glyph: a size of 40 at scale 1 gives 64 framed and 40 bare.
    const int side = qRound(Ui::u(m_size) * (m_framed ? 1.6 : 1.0));
    return {side, side};
}

void ChannelFallbackBadge::paintEvent(QPaintEvent *)
{
    // Every badge of a kind at one size looks the same: drawn once, then taken from the cache.
    const qreal ratio = devicePixelRatioF();
    // Whatever changes the picture has to be in the key: category, widget size, pixel ratio,
    // scaled glyph size and frame. If one were left out, a badge could be given a picture drawn
    // for another.
    const QString key = QStringLiteral("channel-fallback:%1:%2x%3:%4:%5:%6")
                            .arg(int(m_category))
                            .arg(width())
                            .arg(height())
                            .arg(ratio)
                            .arg(Ui::u(m_size))
                            .arg(m_framed ? 1 : 0);
    QPixmap picture;
    if (!QPixmapCache::find(key, &picture)) {
        // Sized in device pixels to stay sharp: 60 by 60 at a ratio of 1.5 makes 90 by 90. The
        // ratio set on the pixmap lets paintFace go on working in logical pixels.
        picture = QPixmap((QSizeF(size()) * ratio).toSize());
        picture.setDevicePixelRatio(ratio);
        // A new pixmap holds undefined pixels until it is filled.
        picture.fill(Qt::transparent);
        QPainter into(&picture);
        paintFace(into);
        // The painter has to let go of the pixmap before it is copied into the cache.
        into.end();
        QPixmapCache::insert(key, picture);
    }
    QPainter p(this);
    p.drawPixmap(QPointF(0, 0), picture);
}

void ChannelFallbackBadge::paintFace(QPainter &p) const
{
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = channelCategoryColour(m_category);
    // The glyph shrinks with a widget smaller than its size, so it is not cut off.
    const qreal icon = qMin<qreal>(Ui::u(m_size), qMin(width(), height()));
    if (m_framed) {
        // The frame is 1.6 times the glyph, as in sizeHint, but never larger than the widget.
        const qreal side = qMin<qreal>(icon * 1.6, qMin(width(), height()));
        QRectF tile(0, 0, side, side);
        tile.moveCenter(QRectF(rect()).center());
        QColor tint = colour;
        tint.setAlphaF(0.18);
        QColor edge = colour;
        edge.setAlphaF(0.55);
        p.setPen(QPen(edge, 1));
        p.setBrush(tint);
        // Half a pixel inwards on each side, the one-pixel outline stays whole inside the tile.
        p.drawRoundedRect(tile.adjusted(0.5, 0.5, -0.5, -0.5), side * 0.24, side * 0.24);
    }
    QRectF box(0, 0, icon, icon);
    box.moveCenter(QRectF(rect()).center());
    IconGlyphs::paint(p, box, Glyph{channelCategoryGlyph(m_category), GlyphStyle::rounded}, colour);
}

ChannelBadge::ChannelBadge(const MediaItem &channel, qreal size, bool framed, QWidget *parent)
    : QWidget(parent), m_category(categoryOf(channel, parent)), m_size(size), m_framed(framed)
{
    setObjectName(QStringLiteral("channel-badge"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    place(channel.icon().value_or(QString()).trimmed());
}

ChannelCategory ChannelBadge::categoryOf(const MediaItem &channel, const QWidget *within)
{
    // Badges of channels outside any scope (tests of other screens) classify without the state.
    try {
        // The lookup goes through the parent, since in the constructor's initialisers the badge
        // itself is not built yet.
        return AppScope::read(within).liveLists().liveChannelCategory(channel);
    } catch (const NoAppScopeError &) {
        // Without the state there is only the channel's name to judge by.
        return classifyChannel(std::nullopt, channel.name());
    }
}

void ChannelBadge::place(const QString &logo)
{
    // The fallback alone without a logo, else the logo with the fallback as its placeholder.
    m_fallback = new ChannelFallbackBadge(m_category, m_size, m_framed);
    if (logo.isEmpty()) {
        layout()->addWidget(m_fallback);
        return;
    }
    // The fallback is handed to the image as its placeholder and is not added to the layout, which
    // holds the image alone.
    m_logo = new NetImage(this);
    m_logo->setFit(NetImage::Fit::contain);
    m_logo->setPlaceholder(m_fallback);
    m_logo->setUrl(logo);
    layout()->addWidget(m_logo);
}

void ChannelBadge::setChannel(const MediaItem &channel)
{
    m_category = categoryOf(channel, parentWidget());
    const QString logo = channel.icon().value_or(QString()).trimmed();
    // True when the arrangement still fits: no logo now and none before, or a logo now and an
    // image already there. The widgets are then kept and only given new content.
    if (logo.isEmpty() == (m_logo == nullptr)) {
        m_fallback->setCategory(m_category);
        if (m_logo)
            m_logo->setUrl(logo);
        return;
    }
    // A logo came or went: the other arrangement.
    if (m_logo)
        delete m_logo; // its placeholder, the fallback, goes with it
    else
        delete m_fallback;
    // Both are cleared before place runs, because without a logo it sets m_fallback only; m_logo
    // would go on pointing at the deleted image, and the next setChannel would use it.
    m_logo = nullptr;
    m_fallback = nullptr;
    place(logo);
}

QSize ChannelBadge::sizeHint() const
{
    // Room for the frame is asked for whether the badge is framed or not, so a logo has the same
    // space in both cases.
    const int side = qRound(Ui::u(m_size) * 1.6);
    return {side, side};
}
