#pragma once

#include "models/media.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <chrono>
#include <optional>

class MediaEngine;
class QWidget;

// What the player's panels and menus need of the full-screen player page that shows them. The
// page implements it; the panels hold it only while the page lives. UI thread only.
class PlayerSession
{
public:
    virtual ~PlayerSession() = default;

    // The page's widget: dialogs open over it, and "still shown" means it has not gone.
    virtual QWidget *page() const = 0;
    // The playlist and the entry playing now.
    virtual QList<Playable> playlist() const = 0;
    virtual int currentIndex() const = 0;
    // The key of the current entry in the list the page was opened with: the channel's key
    // also while a live programme is watched from its start.
    virtual QString openingKey() const = 0;
    // The channel whose programme is watched from its start, or none.
    virtual std::optional<MediaItem> startOverChannel() const { return std::nullopt; }
    // The page's engine; nullptr while it has none.
    virtual MediaEngine *engine() const = 0;
    // The position shown.
    virtual std::chrono::milliseconds position() const = 0;
    // What the last interruption of playback was, when there was one.
    virtual std::optional<QString> lastInterruption() const { return std::nullopt; }
    virtual bool fullscreen() const { return false; }

    // Opens an entry of the playlist (a channel switch), at a position, allowing backup copies.
    virtual void openAt(int index, std::optional<std::chrono::milliseconds> start = std::nullopt,
                        bool backup = true) = 0;
    // Plays another account's copy of the item in place of the current stream; the page forgets
    // the sources and addresses it tried.
    virtual void useSource(const MediaItem &item, const MediaItem &copy) = 0;
    // A short message over the picture.
    virtual void showToast(const QString &text) = 0;
    // A message that outlives the page (after it closes).
    virtual void showSnackBar(const QString &text) { showToast(text); }

    // The controls' hide timer: stopped while a menu runs, restarted afterwards.
    virtual void holdControls() = 0;
    virtual void bumpControls() = 0;
    // Redraws the control bar (the sleep time beside "More").
    virtual void redrawControls() {}
    virtual void cycleFit() {}
    virtual void toggleFullscreen() {}

    // Pausing that stalls are not retried for (the sleep timer), and its end.
    virtual void setUserPaused(bool paused) = 0;
    // Shows or clears the still-watching prompt.
    virtual void setAskingStillWatching(bool asking) = 0;
    virtual bool askingStillWatching() const = 0;
    // Closes the page as Back would, with the controls and the guide closed first.
    virtual void closeAsBack() = 0;
};
