#pragma once

#include "models/media.h"
#include "ui/live_simple/programme_follow.h"
#include "ui/live_simple/simple_layout.h"

#include <QPointer>
#include <QWidget>

class AppState;
class ChannelBadge;

// What a channel tile says, worked out from the channel and what is on it.
struct SimpleTileTexts
{
    QString name;     // the channel name
    QString nowLine;  // "No guide information", or "{title} · until {end}"
    QString title;    // the card's title: what is on, else the channel name
    QString subtitle; // the card's subtitle: "No guide information", or "{name} · until {end}"
    QString next;     // the Next cell: "{start}  {title}", empty without a next programme
    bool bar = false; // something is on: the card shows its progress
    double share = 0;

    static SimpleTileTexts of(const MediaItem &channel, const OnNow &on);
};

// The content of one channel tile of the simple view in the layout of its look: the big button,
// the Now and Next line or the card (cards and the showcase strip). It follows the channel's
// programme list while it is shown and draws the frame, badge, texts, star and progress bar.
// Passive: the focus tile around it takes focus and input. UI thread only.
class SimpleTileBody final : public QWidget
{
    Q_OBJECT
public:
    SimpleTileBody(AppState &state, SimpleLook look, QWidget *parent = nullptr);

    // A channel (with its favourite flag) to show; the same channel keeps its badge.
    void bind(const MediaItem &channel, bool favourite);
    void setFocused(bool focused);

    const std::optional<MediaItem> &channel() const { return m_channel; }
    SimpleLook look() const { return m_look; }
    bool favourite() const { return m_favourite; }
    bool focused() const { return m_focused; }
    // Whether the Now and Next line has its Next part: a screen at least 700 wide (unscaled).
    static bool showsNext();
    SimpleTileTexts texts() const;
    bool following() const { return m_follow->following(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRectF badgeBox() const;
    qreal padding() const;
    void paintCard(QPainter &p, const QRectF &inner, const SimpleTileTexts &t);
    void paintBig(QPainter &p, const QRectF &inner, const SimpleTileTexts &t);
    void paintNowNext(QPainter &p, const QRectF &inner, const SimpleTileTexts &t);
    void nameWithStar(QPainter &p, const QRectF &box, qreal size, const QString &name);

    AppState &m_state;
    SimpleLook m_look;
    std::optional<MediaItem> m_channel;
    bool m_favourite = false;
    bool m_focused = false;
    ProgrammeFollow *m_follow;
    QPointer<ChannelBadge> m_badge;
};
