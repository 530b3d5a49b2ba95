#pragma once

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <QCoro/QCoroTask>

class MediaEngine;
class PlayerScreen;

// A player page's side of the picture-in-picture bridge (Pip): unless the screen is a TV it asks
// whether the platform offers picture-in-picture and, when it does, puts the page's play/pause,
// close and full-window actions into the bridge's slots, follows the bridge's flag and reports
// the page's state on every change of playing or of the picture's size. At the page's end it
// clears the slots only while they are still the page's own. UI thread only.
class PlayerPip final : public QObject
{
    Q_OBJECT
public:
    explicit PlayerPip(PlayerScreen &page, bool tvScreen);
    ~PlayerPip() override;

    bool supported() const { return m_supported; }
    bool inPip() const { return m_inPip; }

    // Sends the page's state to the platform (nothing unless supported).
    void report();
    // The page ends: nothing of it may be touched after this.
    void end();

Q_SIGNALS:
    // What the page draws changed.
    void changed();

private:
    QCoro::Task<void> registerPage();
    void followEngine(MediaEngine *engine);
    void pipChanged(bool inPip);
    void expanded();
    void closed();
    bool shown() const;

    PlayerScreen &m_page;
    const quint64 m_id;
    bool m_supported = false;
    bool m_inPip = false;
    bool m_ended = false;
    QSize m_size{-1, -1};
    QPointer<MediaEngine> m_engine;
    QMetaObject::Connection m_following;
};
