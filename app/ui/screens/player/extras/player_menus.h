#pragma once

#include "models/media.h"
#include "services/playback/sleep_timer.h"
#include "ui/kit/widgets/icon_glyph.h"
#include "ui/screens/player/extras/player_links.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>

class AppState;
class PlayerSession;
class QTimer;

// The player's "More" menu and what it leads to: the stream information panel, another TV
// account for the same channel, handing playback to a paired TV, the content search, the sleep
// timer with its fade and still-watching prompt, picture-in-picture, picture size and full
// screen. Owned by the player page; every step that waits checks afterwards that the page is
// still shown. UI thread only.
class PlayerMenus final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kStillWatchingWait{120};
    static constexpr std::chrono::milliseconds kSleepTick{1000};
    static const QList<int> &sleepChoices(); // 0, 15, 30, 45, 60, 90, 120

    // One entry of the menu; its element key is "player-more-" and the untranslated label.
    struct Entry
    {
        Glyph icon;
        QString label;
        std::function<QCoro::Task<void>()> action;
        QString key() const { return QStringLiteral("player-more-") + label; }
    };

    PlayerMenus(AppState &state, PlayerSession &session, PlayerLinks links = {}, QObject *parent = nullptr);
    ~PlayerMenus() override;

    // The entries in their order, each under its condition.
    QList<Entry> entries(bool compact);
    // Opens the menu ("More" button of the control bar).
    QCoro::Task<void> more(bool compact);

    QCoro::Task<void> streamInfo();
    QCoro::Task<void> searchFromPlayer();
    QCoro::Task<void> pickSource();
    QCoro::Task<void> sendToTv();
    QCoro::Task<void> pickSleep();

    // The item of the opening key has two or more copies.
    bool hasSources() const;
    // A phone or tablet, not Kids mode, the hand-over hooks there, and not a catch-up entry
    // (unless it is a live programme watched from its start).
    bool canSend() const;
    // The message that hands the current entry to a TV.
    QJsonObject handoverMessage() const;

    // ---- Sleep timer -----------------------------------------------------------------------
    const SleepTimer &sleep() const { return m_sleep; }
    // Chooses a sleep time as the dialog does (0 turns it off).
    void chooseSleep(int minutes);
    // The words beside "More" while the timer runs; empty while it is off.
    QString sleepWords() const;
    // One pass of the sleep check (run every second while the timer runs).
    void sleepCheck();
    bool sleepTicking() const;
    bool faded() const { return m_faded; }
    double volumeBeforeFade() const { return m_volumeBeforeFade; }
    // "Keep watching" of the still-watching prompt.
    void keepWatching();

private:
    bool shown() const;
    QString copyName(const MediaItem &copy) const;
    QCoro::Task<void> startStillWatchingWait(int generation);

    AppState &m_state;
    PlayerSession &m_session;
    PlayerLinks m_links;
    QPointer<QWidget> m_page;
    SleepTimer m_sleep;
    QTimer *m_sleepTick = nullptr;
    double m_volumeBeforeFade = 100;
    bool m_faded = false;
    int m_stillWatching = 0; // generation of the prompt's wait
};
