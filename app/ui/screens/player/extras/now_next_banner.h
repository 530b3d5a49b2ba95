#pragma once

#include "models/media.h"

#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <chrono>

class AppState;
class Timers;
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
    // How long the banner stays after a live channel opens or the user asks for it.
    static constexpr std::chrono::milliseconds kShowFor{6000};

    NowNextBanner(AppState &state, MediaItem channel, int number, bool pausedLive, QWidget *parent = nullptr);

    // Shows the banner and hides it again after the time, counted afresh on every call.
    void flash(Timers &timers, std::chrono::milliseconds duration = kShowFor);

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
    QCoro::Task<void> hideLater(Timers &timers, std::chrono::milliseconds duration, int generation);
    // A box laid out from the left, mirrored right to left.
    QRectF mirrored(const QRectF &box) const;

    AppState &m_state;
    MediaItem m_channel;
    int m_number;
    bool m_pausedLive;
    QPointer<ListingNotifier> m_listing;
    NetImage *m_logo = nullptr;
    int m_flash = 0;
};
