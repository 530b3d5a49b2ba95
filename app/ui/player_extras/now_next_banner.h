#pragma once

#include "models/media.h"

#include <QPointer>
#include <QWidget>

class AppState;
class ListingNotifier;
class NetImage;

// The strip along the bottom of a live channel: its number, logo and name, the time of day,
// "PAUSED LIVE" while the picture is behind live, the programme on now with its times and
// progress, and the one after it. Redraws whenever the channel's programme list changes.
// UI thread only.
class NowNextBanner final : public QWidget
{
    Q_OBJECT
public:
    NowNextBanner(AppState &state, MediaItem channel, int number, bool pausedLive, QWidget *parent = nullptr);

    void setPausedLive(bool on);
    bool pausedLive() const { return m_pausedLive; }
    const MediaItem &channel() const { return m_channel; }

    // The texts of the drawing now, for the views that read them (and tests).
    QString nowLine() const;  // empty without a programme on now
    QString nextLine() const; // empty without a next programme
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppState &m_state;
    MediaItem m_channel;
    int m_number;
    bool m_pausedLive;
    QPointer<ListingNotifier> m_listing;
    NetImage *m_logo = nullptr;
};
