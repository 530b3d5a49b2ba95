#pragma once

#include <functional>

class PlayerCore;
class QWidget;

// The parts of the player page that live outside it: the mini guide, the now-and-next banner,
// the More menu and the Audio & subtitles panel. The page calls them through this; the default
// does nothing, so the page works while none is given. UI thread only.
class PlayerExtras
{
public:
    virtual ~PlayerExtras() = default;

    // Opens the mini guide panel along the page's left edge. onPick(i) and onClose are the
    // page's; the panel takes the focus itself.
    virtual void openMiniGuide(QWidget *page, PlayerCore &core, std::function<void(int)> onPick,
                               std::function<void()> onClose)
    {
        (void)page, (void)core, (void)onPick, (void)onClose;
    }
    virtual void closeMiniGuide(QWidget *page) { (void)page; }
    // Shows or hides the now-and-next banner of the current live channel.
    virtual void setBannerShown(QWidget *page, PlayerCore &core, bool shown) { (void)page, (void)core, (void)shown; }
    virtual void openMore(QWidget *page, PlayerCore &core, bool compact) { (void)page, (void)core, (void)compact; }
    virtual void openTracks(QWidget *page, PlayerCore &core) { (void)page, (void)core; }
};
