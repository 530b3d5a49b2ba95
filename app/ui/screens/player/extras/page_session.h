#pragma once

#include "ui/screens/player/extras/player_session.h"

#include <QPointer>

class PlayerScreen;

// The player page as its panels and menus see it: reads and calls the page's core and chrome.
// It holds the page weakly; once the page has gone every call does nothing. UI thread only.
class PageSession final : public PlayerSession
{
public:
    explicit PageSession(PlayerScreen &page);

    QWidget *page() const override;
    QList<Playable> playlist() const override;
    int currentIndex() const override;
    QString openingKey() const override;
    std::optional<MediaItem> startOverChannel() const override;
    MediaEngine *engine() const override;
    std::chrono::milliseconds position() const override;
    std::optional<QString> lastInterruption() const override;
    bool fullscreen() const override;

    void openAt(int index, std::optional<std::chrono::milliseconds> start, bool backup) override;
    void useSource(const MediaItem &item, const MediaItem &copy) override;
    void showToast(const QString &text) override;
    void showSnackBar(const QString &text) override;
    void holdControls() override;
    void bumpControls() override;
    void redrawControls() override;
    void cycleFit() override;
    void toggleFullscreen() override;
    void setUserPaused(bool paused) override;
    void setAskingStillWatching(bool asking) override;
    bool askingStillWatching() const override;
    void closeAsBack() override;

private:
    QPointer<PlayerScreen> m_page;
};
