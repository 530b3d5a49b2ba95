#pragma once

#include "ui/screens/player/extras/player_links.h"
#include "ui/screens/player/extras/player_tracks.h"
#include "ui/screens/player/player_extras.h"

#include <QObject>
#include <QPointer>

#include <memory>

class HttpClient;
class NowNextBanner;
class PageSession;
class PlayerMenus;
class PlayerMiniGuide;
class PlayerScreen;
class SubtitleLineView;

// The player page's extras as the program uses them: the mini guide panel, the now-and-next
// banner, the More menu with the sleep timer, the Audio & subtitles panel with the automatic
// subtitle choice, and the subtitle line over the picture, all over one page. Made for one
// page; what it shows goes with that page. UI thread only.
class PlayerPageExtras final : public QObject, public PlayerExtras
{
    Q_OBJECT
public:
    // links: the hooks of the device link, the search and picture-in-picture (empty: not here;
    // the search defaults to the search over available content);
    // chooser: how a subtitle file is chosen (none: the program's file dialog).
    explicit PlayerPageExtras(PlayerLinks links = {}, PlayerTracks::FileChooser chooser = {});
    ~PlayerPageExtras() override;

    void attach(PlayerScreen &page) override;
    void detach() override;
    void openMiniGuide(std::function<void(int)> onPick, std::function<void()> onClose) override;
    void closeMiniGuide() override;
    void setBannerShown(bool shown) override;
    void openMore(bool compact) override;
    void openTracks() override;
    QString sleepWords() const override;

    // What is shown now (tests and the page's readers); nullptr while it is not.
    PlayerMiniGuide *miniGuide() const;
    NowNextBanner *banner() const;
    SubtitleLineView *subtitleLine() const;
    PlayerMenus *menus() const { return m_menus.get(); }
    PlayerTracks *tracks() const { return m_tracks.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void followEngine(MediaEngine *engine);
    void place();
    // Waits for a menu (already showing) and gives the focus back to where it was before.
    QCoro::Task<void> runMenu(QPointer<QWidget> before, QCoro::Task<void> menu);

    PlayerLinks m_links;
    PlayerTracks::FileChooser m_chooser;
    QPointer<PlayerScreen> m_page;
    std::unique_ptr<PageSession> m_session;
    std::unique_ptr<HttpClient> m_http;
    std::unique_ptr<SubtitleLoader> m_loader;
    std::unique_ptr<PlayerMenus> m_menus;
    std::unique_ptr<PlayerTracks> m_tracks;
    QPointer<PlayerMiniGuide> m_guide;
    QPointer<NowNextBanner> m_banner;
    int m_bannerNumber = 0;
    QPointer<SubtitleLineView> m_line;
    QMetaObject::Connection m_trackFollow;
};
