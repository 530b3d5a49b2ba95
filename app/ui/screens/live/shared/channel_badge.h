#pragma once

#include "models/media.h"
#include "services/sources/channel_category.h"

#include <QColor>
#include <QWidget>

class NetImage;

// The colour (opaque) and icon-font glyph name of a kind on the fallback badge.
QColor channelCategoryColour(ChannelCategory category);
QString channelCategoryGlyph(ChannelCategory category);

// The kind's icon in its colour, centred; when framed, on a tinted rounded tile edged in the
// same colour. size is in design units (times the interface scale). UI thread only.
class ChannelFallbackBadge final : public QWidget
{
    Q_OBJECT
public:
    ChannelFallbackBadge(ChannelCategory category, qreal size, bool framed, QWidget *parent = nullptr);

    ChannelCategory category() const { return m_category; }
    void setCategory(ChannelCategory category);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paintFace(QPainter &p) const;

    ChannelCategory m_category;
    qreal m_size;
    bool m_framed;
};

// The square that stands for a channel: its logo fitted whole, with the kind's fallback badge
// while the logo loads, when it fails and when there is none. The kind comes from the channel's
// group name and its own name through the state (read, not followed). UI thread only.
class ChannelBadge final : public QWidget
{
    Q_OBJECT
public:
    ChannelBadge(const MediaItem &channel, qreal size, bool framed, QWidget *parent = nullptr);

    // Shows another channel in the same widgets (a tile bound to a new channel as a list scrolls).
    void setChannel(const MediaItem &channel);
    ChannelCategory category() const { return m_category; }
    // Null when the channel has no logo address.
    NetImage *logo() const { return m_logo; }
    QSize sizeHint() const override;

private:
    static ChannelCategory categoryOf(const MediaItem &channel, const QWidget *within);
    void place(const QString &logo);

    ChannelCategory m_category = ChannelCategory::general;
    qreal m_size;
    bool m_framed;
    ChannelFallbackBadge *m_fallback = nullptr;
    NetImage *m_logo = nullptr;
};
