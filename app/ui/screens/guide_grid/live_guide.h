#pragma once

#include "models/media.h"
#include "ui/screens/guide_grid/guide_services.h"
#include "ui/screens/guide_grid/guide_window.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class FocusTile;
class GuideGridView;
class GuidePreview;
class ListingNotifier;
class ProgrammePanel;
class QLabel;
class QScrollArea;
class QTimer;
class TvGroup;
class ViewButton;

// The timeline view of the Live TV page: the programmes of one channel group on a time axis,
// with a preview of the selected channel and a panel with the selected programme above it, and
// a toolbar of group chips, "Now" and the View button. The window starts on the current half
// hour and moves by 30 minutes at its edges, back into the catch-up days or up to 48 hours on.
// OK on a cell watches, reminds, records or plays catch-up.
//
// Reads the state and calls its operations; what other pages serve (the player, the PIN, the
// recorder) comes in through GuideGridServices. UI thread only.
class LiveGuide final : public QWidget
{
    Q_OBJECT
public:
    // How long the guide waits for its preview to let go before the player opens.
    static constexpr std::chrono::milliseconds kReleaseWait{2'000};
    static constexpr std::chrono::milliseconds kClock{30'000};
    static constexpr std::chrono::milliseconds kSnack{2'000};

    // onPickView: the View button's action. basic: no preview header and no View button.
    LiveGuide(AppState &state, GuideGridServices services, std::function<void()> onPickView, bool basic,
              QWidget *parent = nullptr);
    ~LiveGuide() override;

    // ---- The guide's state ----
    const std::optional<QString> &groupId() const { return m_groupId; }
    const QDateTime &windowStart() const { return m_windowStart; }
    const std::optional<MediaItem> &channel() const { return m_channel; }
    const std::optional<EpgProgramme> &programme() const { return m_programme; }
    bool onBlock() const { return m_onBlock; }
    GuideWindow::Form form() const;
    std::chrono::minutes span() const { return GuideWindow::span(form()); }
    // The earliest window start and the latest.
    QDateTime earliest() const;
    QDateTime latestStart() const;
    // The channels of the chosen group, in order (the first unlocked group is chosen on first use).
    const QList<MediaItem> &channels() const { return m_channels; }

    // ---- Operations ----
    // Moves the window by steps of 30 minutes and asks the cell with the id to take focus.
    void shiftWindow(int steps, const QString &focusId);
    // Records a selection; a new channel starts the pause before its preview.
    void select(const MediaItem &channel, std::optional<EpgProgramme> programme, bool block = false);
    // The "Now" button: back to the current half hour; focus stays where it is.
    void jumpToNow();
    // Left or Right over the grid: true when handled (the key goes no further).
    bool onGridKey(int key);
    // A group chip: a locked group asks for the PIN first.
    QCoro::Task<void> chooseGroup(QString groupId);
    // OK on a cell.
    QCoro::Task<void> activate(MediaItem channel, std::optional<EpgProgramme> programme);
    // Opens the player on the channel with the group as the playlist.
    QCoro::Task<void> watchLive(MediaItem channel);
    // The short notice at the bottom.
    void snack(const QString &text);

    // ---- Parts (tests and the page) ----
    GuidePreview &preview() const { return *m_preview; }
    GuideGridView *grid() const { return m_grid; }
    ProgrammePanel *panel() const { return m_panel; }
    FocusTile *previewTile() const { return m_previewTile; }
    QString snackText() const;
    bool snackShown() const;
    bool watching() const { return m_watching; }

public Q_SLOTS:
    // Draws the guide again from the state.
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    // The focus given to the guide goes on to the grid (at first the first row's programme on
    // now), else the first group chip.
    void focusInEvent(QFocusEvent *event) override;

private:
    QCoro::Task<std::optional<QString>> remindOrRecord(MediaItem channel, EpgProgramme programme, bool toFile);
    QCoro::Task<void> hideSnackLater(quint64 ticket);
    // Opens the player, waits until it has closed, then plays the preview again.
    QCoro::Task<void> playThenResume(LivePlaylist playlist, MediaItem channel);
    void resumePreview(const MediaItem &fallback);
    // A play link could not be had: the user is told and the preview plays again.
    void watchFailed(const QString &text, const MediaItem &channel);
    void pickChannels();
    void rebuildChips();
    void layoutParts();
    void updateFrame(std::optional<QString> focusRequest = std::nullopt);
    void updatePanel();
    void followListing();
    bool watchAgain(const MediaItem &channel, const EpgProgramme &programme) const;
    std::optional<int> numberOf(const MediaItem &channel) const;
    void startFirstPreview();
    // Makes the View button anew when it moves between the toolbar and the header's corner.
    void placeViewButton(bool corner);

    AppState &m_state;
    GuideGridServices m_services;
    std::unique_ptr<PreviewEngineFactory> m_ownEngines;
    std::function<void()> m_onPickView;
    bool m_basic;

    std::optional<QString> m_groupId;
    QDateTime m_windowStart;
    std::optional<MediaItem> m_channel;
    std::optional<EpgProgramme> m_programme;
    bool m_onBlock = false;
    QList<MediaItem> m_channels;
    QHash<QString, int> m_scrollOf; // "guide-" + group id -> scroll position
    bool m_watching = false;        // a watch is resolving or its player is open
    bool m_firstPreviewDue = true;

    GuidePreview *m_preview;
    QTimer *m_clock;
    QWidget *m_header;
    FocusTile *m_previewTile;
    ProgrammePanel *m_panel;
    TvGroup *m_toolbar;
    QWidget *m_toolbarRow;
    QScrollArea *m_chipArea;
    QWidget *m_chipRow;
    QList<FocusTile *> m_chips;
    QString m_chipsShown; // the groups and selection the chips were made for
    FocusTile *m_nowButton;
    // Not in the basic form; in the toolbar, or in the compact form small over the header.
    ViewButton *m_viewButton = nullptr;
    GuideGridView *m_grid;
    QLabel *m_emptyText;
    QWidget *m_offer = nullptr;
    QLabel *m_snack;
    quint64 m_snackTicket = 0;
    QPointer<ListingNotifier> m_followed;
};
