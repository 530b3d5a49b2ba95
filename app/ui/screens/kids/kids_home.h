#pragma once

#include "ui/screens/kids/kids_picks.h"
#include "ui/screens/kids/kids_skin.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class FocusTile;
class KidsGlassPanel;
class KidsShadowLabel;
class KidsTopPicksPanel;
class QPushButton;
class Spinner;
class VirtualGrid;
class VirtualList;
struct ResumeEntry;

// The kids home ("home") and the kids Live TV page ("live"). The home shows "Your saved shows":
// the resume points Kids mode allows, then the Top picks and the phone's further favourites.
// The Live TV page shows the kid channels as a grid over the "Top Picks Now" panel. Both take
// the focus on their first tile each time they become the shown page, ask for the live
// catalogue after their first frame and rebuild on every change of the state or the library.
// Only the tiles in view are built. UI thread only.
class KidsHome final : public QWidget
{
    Q_OBJECT
public:
    KidsHome(const KidsSkin &skin, std::function<void(QString section)> onOpen, bool live, QWidget *parent = nullptr);
    ~KidsHome() override;

    bool live() const { return m_live; }
    // What the home row shows: the resume cards, then the picks.
    const QList<ResumeEntry> &resumes() const;
    const QList<KidsPick> &picks() const { return m_picks; }
    VirtualList *row() const { return m_row; }
    VirtualGrid *grid() const { return m_grid; }
    KidsTopPicksPanel *topPicks() const { return m_topPicks; }
    KidsGlassPanel *emptyPanel() const { return m_empty; }
    QPushButton *retryButton() const { return m_retry; }
    Spinner *spinner() const { return m_spinner; }
    const QList<MediaItem> &channels() const { return m_channels; }
    // The tile that takes the focus when the page is shown, or null.
    FocusTile *firstTile() const;
    bool loadAsked() const { return m_loadAsked; }
    // The grid's columns and tile height for the page's size.
    static int columnsFor(qreal width);

    Q_INVOKABLE void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildHome();
    void buildLive();
    void refreshHome(AppState &state);
    void refreshLive(AppState &state);
    void place();
    void placeHome();
    void placeLive();
    void bindHomeCard(FocusTile *tile, int index);
    void bindChannel(FocusTile *tile, int index);
    void focusFirst();

    KidsSkin m_skin;
    std::function<void(QString)> m_onOpen;
    bool m_live;
    bool m_subscribed = false;
    bool m_loadAsked = false;
    struct Shown;
    std::unique_ptr<Shown> m_shown;
    QList<KidsPick> m_picks;
    QList<MediaItem> m_channels;
    quint64 m_channelsVersion = 0;
    QSize m_cell; // the grid's cell, or the row's card width

    KidsShadowLabel *m_title = nullptr;
    VirtualList *m_row = nullptr;
    KidsGlassPanel *m_empty = nullptr;
    QWidget *m_header = nullptr;
    QPushButton *m_back = nullptr;
    VirtualGrid *m_grid = nullptr;
    Spinner *m_spinner = nullptr;
    QPushButton *m_retry = nullptr;
    KidsTopPicksPanel *m_topPicks = nullptr;
};
