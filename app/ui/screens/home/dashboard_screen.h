#pragma once

#include "models/media.h"
#include "services/updates/app_launcher.h"
#include "ui/screens/home/dash_slots.h"
#include "ui/screens/home/focus_slot.h"
#include "ui/screens/home/home_fit.h"
#include "ui/screens/home/home_inputs.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class DashGridView;
class DashShowcase;
class HomeHeaderBlock;
class HomeLayoutPage;
class HomeRows;
struct ShowcaseMemory;
class QScrollArea;
class QTimer;
class QVBoxLayout;
class ShellServices;
struct SlotEditing;

// What the home asks of the shell; the screen never moves between the shell's pages itself.
struct DashboardCallbacks
{
    std::function<void(QString view, std::optional<QString> group)> onOpenLive;
    std::function<void(ExternalApp app)> onOpenApp;
    std::function<void()> onSettings;
    std::function<void()> onSport;
    std::function<void()> onMoviesAndShows;
    std::function<void(MediaKind kind)> onBrowse;
    std::function<void()> onSearch;
};

// The Home page of the shell in live mode: the layout of "dashboardLayout" on the home backdrop
// (a surface keyed by the layout, made anew when it changes), the header block, the shortcut
// tiles or the pictures' place, and the rows, with the tiles fitted to the first screen. It keeps
// the live catalogue, the guide, the account status and the extra accounts fresh, and rebuilds
// in place on every change of the state, the library and the guide and every 20 seconds. It must
// be placed under an AppScope before it is shown; the services must outlive it. UI thread only.
class DashboardScreen final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kRefreshEvery{20};

    DashboardScreen(ShellServices &services, DashboardCallbacks callbacks, QWidget *parent = nullptr);
    ~DashboardScreen() override;

    // The layout value shown, its surface ("cascade-home-" and the value) and its parts.
    const QString &layout() const { return m_layout; }
    QWidget *surface() const { return m_surface; }
    DashGridView *grid() const { return m_grid; }
    QWidget *showcase() const;
    DashShowcase *pictures() const { return m_showcase; }
    HomeRows *rows() const { return m_rows; }
    QScrollArea *list() const { return m_list; }
    QWidget *header() const;
    HomeHeaderBlock *headerBlock() const { return m_header; }
    // The page of the pathway and basic layouts, which show no tiles; null for the others.
    HomeLayoutPage *page() const { return m_page; }
    const HomeFit &fit() const { return m_fit; }
    // Builds since the screen was made, and measurements that changed the fit.
    int builds() const { return m_builds; }
    int fitPasses() const { return m_fitPasses; }
    // What the last build was made from.
    const HomeInputs &inputs() const { return m_inputs; }
    // The tiles of the last build, slot 0 first.
    const QList<DashTileData> &tileData() const { return m_tileData; }
    // The profile control of the pathway and basic headers ("basic-profile"), which bind it.
    FocusSlot &profileFocus() { return m_profileFocus; }
    // The 20-second rebuild, started after the first frame.
    QTimer *refreshTimer() const { return m_refreshTimer; }

    // What activating a tile does (tests run actions through it as the tiles do).
    void run(const DashAction &action);
    // The users action of the headers: the users dialog over the whole window; completes when
    // it has closed.
    QCoro::Task<void> users();

public Q_SLOTS:
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    AppState *state();
    void content();
    void makeSurface(const QString &layout);
    void makePage(const QString &layout, QWidget *surface);
    // On the next turn, unless the focus is on the page by then: the tile focused last, else the
    // first tile, else the page itself.
    void focusLater();
    void scheduleMeasure();
    void measureFit();
    void askLoadWhileIdle();
    void startOnce();
    QCoro::Task<void> loadLive();
    QCoro::Task<void> playChannel(QList<MediaItem> channels, int index);
    // Plays the channel within the list (from its first channel when it is not there).
    void playChannelIn(const MediaItem &channel, const QList<MediaItem> &channels);
    void browse(MediaKind kind);
    void runKind(DashAction::Kind kind);
    SlotEditing slotEditing();
    void editSlot(int slot);
    void changeSlot(int slot);

    ShellServices &m_services;
    DashboardCallbacks m_callbacks;
    QPointer<AppState> m_state;
    bool m_started = false;
    bool m_loadPending = false;
    bool m_measurePending = false;
    bool m_building = false;
    bool m_builtCompact = false;
    int m_builds = 0;
    int m_fitPasses = 0;
    HomeFit m_fit;
    DashLiveFacts m_live;
    HomeInputs m_inputs;
    QList<DashTileData> m_tileData;
    QTimer *m_refreshTimer;
    FocusSlot m_profileFocus{QStringLiteral("basic-profile")};

    QString m_layout;
    QVBoxLayout *m_column;
    QPointer<QWidget> m_surface;
    QScrollArea *m_list = nullptr;
    HomeHeaderBlock *m_header = nullptr;
    DashShowcase *m_showcase = nullptr;
    HomeRows *m_rows = nullptr;
    // The featured titles and blurred posters of the pictures, kept across layouts.
    std::unique_ptr<ShowcaseMemory> m_showcaseMemory;
    DashGridView *m_grid = nullptr;
    QWidget *m_mainSlot = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    HomeLayoutPage *m_page = nullptr;
    bool m_pageFocusPlaced = false;
};
