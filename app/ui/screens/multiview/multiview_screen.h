#pragma once

#include "models/media.h"
#include "services/latest_resource.h"
#include "services/player_budget.h"
#include "ui/screens/multiview/slot_player.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class FocusTile;
class LiveRecovery;
class MultiviewTileFace;
class QGridLayout;
class QLabel;
class Stopwatch;

// What the page is made with; empty members take the program's own.
struct MultiviewParts
{
    // The tiles' audio output ("null" in tests); empty: the system's.
    QString audioOutput;
    // Told of every tile engine made.
    EngineWatch engineMade;
    // The stall recovery's stopwatch and poll period (tests move them by hand).
    std::function<std::unique_ptr<Stopwatch>()> stopwatch;
    std::optional<std::chrono::milliseconds> recoveryPeriod;
    // Whether the program is in the foreground (neither suspended nor hidden).
    std::function<bool()> appActive;
    std::optional<PlayerBudget> budget;
};

// Two or four live channels at once, each tile on an engine of its own with its own stall
// recovery, the sound on one tile at a time. Tiles are filled or changed from the channel
// picker, the sound moves with OK, the tile menu changes, clears or watches a tile full screen
// (every tile engine let go of while the player is open, the same tiles back after). All tile
// engines share the budget's multiview buffer; a layout change lets go of every engine before
// any is opened again. Late results of older changes are dropped by each tile's generation.
// UI thread only.
class MultiviewScreen final : public QWidget
{
    Q_OBJECT
public:
    using Parts = MultiviewParts;

    // One tile.
    struct Slot
    {
        LatestResource<std::shared_ptr<SlotPlayer>> resource;
        std::unique_ptr<LiveRecovery> recovery;
        std::optional<MediaItem> channel;
        bool failed = false;
        quint64 generation = 0;

        MediaEngine *player() const;
        SlotPlayer *held() const;
    };

    MultiviewScreen(AppState &state, QList<MediaItem> channels, Parts parts = {}, QWidget *parent = nullptr);
    ~MultiviewScreen() override;

    // 4 when more than two channels come, outside the flat look and where the budget allows four.
    static int layoutFor(int channels, bool flatLook, const PlayerBudget &budget);

    QCoro::Task<void> set(int index, std::optional<MediaItem> channel, bool refresh = false);
    QCoro::Task<void> changeLayout(int count);
    QCoro::Task<void> pick(int index);
    void setAudio(int index);
    QCoro::Task<void> menu(int index);
    QCoro::Task<void> watchFullScreen(int index);
    // What OK on a tile does.
    void activate(int index);
    // Lets go of every tile's engine at once; completes when all four are released.
    QCoro::Task<void> releaseSlots();

    // The starting channels.
    const QList<MediaItem> &channels() const { return m_channels; }
    int layout() const { return m_layout; }
    int audio() const { return m_audio; }
    bool busy() const { return m_busy; }
    const Slot &slotAt(int index) const { return *m_slots[size_t(index)]; }
    FocusTile *tile(int index) const { return m_tiles[size_t(index)]; }
    // Whether the two tiles stand side by side (the screen is wider than 1.2 times its height).
    bool sideBySide() const;
    bool fourOffered() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool shown() const { return m_alive; }
    void changed();
    void placeTiles();
    void dropRecovery(int index);
    void startRecovery(int index, MediaItem channel);
    void applyVolumes();
    static QCoro::Task<std::shared_ptr<SlotPlayer>> openTile(QPointer<MultiviewScreen> self, int index, MediaItem channel,
                                                             bool refresh, quint64 generation);
    QCoro::Task<void> restartTile(int index, MediaItem channel);
    void leave();

    QPointer<AppState> m_state;
    QList<MediaItem> m_channels;
    Parts m_parts;
    PlayerBudget m_budget;
    int m_layout = 2;
    std::array<std::unique_ptr<Slot>, 4> m_slots;
    int m_audio = 0;
    bool m_busy = false;
    bool m_alive = true;
    bool m_fullScreen = false;
    bool m_laidOutSide = true;

    QWidget *m_back = nullptr;
    FocusTile *m_two = nullptr;
    FocusTile *m_four = nullptr;
    QWidget *m_tileArea = nullptr;
    QGridLayout *m_grid = nullptr;
    std::array<FocusTile *, 4> m_tiles{};
    std::array<MultiviewTileFace *, 4> m_faces{};
};
