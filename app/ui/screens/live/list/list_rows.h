#pragma once

#include "models/media.h"
#include "state/live_groups.h"
#include "ui/screens/live/shared/programme_follow.h"

#include <QPointer>
#include <QWidget>

class AppState;
class ChannelBadge;

// The painted face of a group tile of the list view: icon (accent while open), label, count;
// the open group filled with the accent at 15 % and edged in it, a focused one on surface2 with
// the same edge. Passive. UI thread only.
class ListGroupBody final : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    void set(const LiveGroup &group, bool open);
    void setFocused(bool focused);
    const LiveGroup &group() const { return m_group; }
    bool open() const { return m_open; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LiveGroup m_group;
    bool m_open = false;
    bool m_focused = false;
};

// What a channel row of the list view says of what is on.
struct ListRowTexts
{
    QString name;
    QString line; // "{start}  {title}" of now, else "Live"
    bool bar = false;
    double share = 0;

    static ListRowTexts of(const MediaItem &channel, const OnNow &on);
};

// The painted face of one channel row of the list view: its number when given, the logo badge,
// the name over what is on now (start and title with a short progress bar) or "Live", the
// favourite star and the catch-up mark. It follows the channel's programme list while shown.
// Passive. UI thread only.
class ListChannelBody final : public QWidget
{
    Q_OBJECT
public:
    explicit ListChannelBody(AppState &state, QWidget *parent = nullptr);
    void bind(const MediaItem &channel, std::optional<int> number, bool favourite);
    void setFocused(bool focused);

    const std::optional<MediaItem> &channel() const { return m_channel; }
    const std::optional<int> &number() const { return m_number; }
    bool favourite() const { return m_favourite; }
    ListRowTexts texts() const;
    bool following() const { return m_follow->following(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QRectF badgeBox() const;

    AppState &m_state;
    std::optional<MediaItem> m_channel;
    std::optional<int> m_number;
    bool m_favourite = false;
    bool m_focused = false;
    ProgrammeFollow *m_follow;
    QPointer<ChannelBadge> m_badge;
};

// What the Now/Next panel says of the selected channel.
struct NowNextTexts
{
    QString name;
    QString title;       // what is on, else "Live"
    QString times;       // "{start} – {end}" while something is on
    QString description; // of what is on, when it has one
    QString next;        // "Next  {start}  {title}" when known

    static NowNextTexts of(const MediaItem &channel, const OnNow &on);
};

// The panel under the channel rows with what is on now and next on the selected channel,
// following its programme list. UI thread only.
class ListNowNext final : public QWidget
{
    Q_OBJECT
public:
    explicit ListNowNext(AppState &state, QWidget *parent = nullptr);
    void setChannel(const std::optional<MediaItem> &channel);
    const std::optional<MediaItem> &channel() const { return m_channel; }
    NowNextTexts texts() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppState &m_state;
    std::optional<MediaItem> m_channel;
    ProgrammeFollow *m_follow;
};
