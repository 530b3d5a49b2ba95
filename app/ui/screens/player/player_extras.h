#pragma once

#include <QString>

#include <functional>

class PlayerScreen;

// The parts of the player page that live outside it: the mini guide, the now-and-next banner,
// the More menu, the Audio & subtitles panel, the sleep timer and the subtitle line. The page
// calls them through this; the default does nothing, so the page works while none is given.
// One object serves one page. UI thread only.
class PlayerExtras
{
public:
    virtual ~PlayerExtras() = default;

    // The page is made and has not opened its first entry yet. The extras may keep the page
    // (and its core and chrome) until detach().
    virtual void attach(PlayerScreen &page) { (void)page; }
    // The page is going: nothing of it may be touched after this.
    virtual void detach() {}

    // Opens the mini guide panel along the page's left edge. onPick(i) and onClose are the
    // page's; the panel takes the focus itself.
    virtual void openMiniGuide(std::function<void(int)> onPick, std::function<void()> onClose)
    {
        (void)onPick, (void)onClose;
    }
    virtual void closeMiniGuide() {}
    // Shows or hides the now-and-next banner of the current live channel.
    virtual void setBannerShown(bool shown) { (void)shown; }
    virtual void openMore(bool compact) { (void)compact; }
    virtual void openTracks() {}
    // The sleep time left in words, shown beside "More"; empty while no sleep time is set.
    virtual QString sleepWords() const { return {}; }
};
