#pragma once

#include "models/media.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class ChannelBadge;
class ListingNotifier;

// The small "LIVE" badge of the highlighted channel row. UI thread only.
class LiveBadge final : public QWidget
{
    Q_OBJECT
public:
    explicit LiveBadge(QWidget *parent = nullptr);
    QSize sizeHint() const override;
    // Draws the badge with its top left at the point; returns its size.
    static QSizeF paintAt(QPainter &painter, QPointF topLeft);
    static QSizeF size();

protected:
    void paintEvent(QPaintEvent *event) override;
};

// What a group row shows. A value.
struct GroupRowData
{
    QString glyph;
    QString label;
    int count = 0;
    bool selected = false;
    bool large = true;
    bool roomy = true; // a wide screen or landscape: icon, and on a wide screen count and chevron
    bool wideScreen = true;
};

// The painted content of a group row inside its focus tile: icon, label, count and, when
// selected, a chevron on the row decoration. UI thread only.
class GroupRowFace final : public QWidget
{
    Q_OBJECT
public:
    explicit GroupRowFace(QWidget *parent = nullptr);
    void set(GroupRowData data);
    void setLit(bool lit);
    const GroupRowData &data() const { return m_data; }
    bool lit() const { return m_lit; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    GroupRowData m_data;
    bool m_lit = false;
};

// What a channel row shows: the channel, whether it is the highlighted one, its sizes and the
// programme on now as it was when the row was bound. A value.
struct ChannelRowData
{
    MediaItem channel;
    bool selected = false;
    bool large = true;
    bool roomy = true;
    bool wideScreen = true;
    std::optional<EpgProgramme> now;
    QDateTime at;
};

// The painted content of a channel row: the logo badge, the name with the "LIVE" badge when
// highlighted, the programme on now and its progress with its start and end. UI thread only.
class ChannelRowFace final : public QWidget
{
    Q_OBJECT
public:
    explicit ChannelRowFace(QWidget *parent = nullptr);
    void set(ChannelRowData data);
    void setLit(bool lit);
    const ChannelRowData &data() const { return m_data; }
    ChannelBadge *badge() const { return m_badge; }
    // The listing the row follows; the previous one is let go.
    void follow(ListingNotifier *notifier, std::function<void()> onChange);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRectF badgeBox() const;

    ChannelRowData m_data;
    bool m_lit = false;
    ChannelBadge *m_badge = nullptr;
    QString m_badgeKey;
    QMetaObject::Connection m_follow;
};
