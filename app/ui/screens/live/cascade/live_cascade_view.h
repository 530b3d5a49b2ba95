#pragma once

#include "models/media.h"
#include "state/live_groups.h"
#include "ui/screens/live/cascade/cascade_selection.h"
#include "ui/screens/live/live_views.h"
#include "ui/screens/live/shared/live_preview.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppState;
class CascadeBreadcrumb;
class CascadeColumns;
class CascadeFocus;
class CascadeWorkspaceActions;
class CascadeWorkspaceStack;
class ViewButton;
class ConnectorAnchors;
class LiveWorkspace;
class SignInServices;
class VirtualList;

// The live cascade: channel groups, the channels of the selected group and a workspace for the
// current channel side by side, joined by connector curves, under a header and a step trail.
// The view handles every arrow key itself (CascadeSelection turns each into a move of the focus,
// CascadeFocus carries it out); OK on a group opens its channels, OK on a channel plays it full
// screen, Right on a channel opens the workspace, Left, Escape and Back step back one column
// and leave the view from the first. Rows exist for the visible slots only (CascadeColumns).
// The highlighted channel becomes current after it has rested 240 ms. A locked group is only
// highlighted when the focus passes over it; OK or Right asks the PIN. After the player closes
// the view finds its group by id and its channel by position and key again. The view holds the
// selection and the layout state and builds the header, the columns and the workspace column.
// UI thread only.
class LiveCascadeView final : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kChannelRest{240};
    static constexpr std::chrono::milliseconds kPreviewWait{2'000};

    using Zone = CascadeSelection::Zone;

    struct Parts
    {
        LivePreviewParts preview; // its timers default to the state's
        // Pushes the multiview page for one channel and completes when it is closed; empty: a
        // pending page on the navigator above the view.
        std::function<QCoro::Task<void>(QWidget *context, MediaItem channel)> openMultiview;
    };

    LiveCascadeView(ShellServices &services, std::optional<QString> group, LiveViewActions actions, Parts parts,
                    QWidget *parent = nullptr);
    LiveCascadeView(ShellServices &services, std::optional<QString> group, LiveViewActions actions,
                    QWidget *parent = nullptr);
    ~LiveCascadeView() override;

    // The group and channel every cascade view returns to (process-wide, never stored).
    static std::optional<QString> rememberedGroup();
    static std::optional<QString> rememberedChannel();
    static void forgetRemembered();

    // ---- What it shows now (tests and the benchmark read it) ----
    const CascadeSelection &selection() const { return m_selection; }
    Zone zone() const { return m_selection.zone(); }
    bool narrow() const { return m_narrow; }
    bool workspaceOpen() const { return m_workspaceOpen; }
    bool watching() const;
    bool pointerScrolling() const;
    int groupIndex() const { return m_selection.groupIndex(); }
    int focusedGroup() const { return m_selection.focusedGroup(); }
    int focusedChannel() const { return m_selection.focusedChannel(); }
    int currentChannel() const { return m_selection.currentChannel(); }
    int actionRow() const { return m_selection.actionRow(); }
    int actionColumn() const { return m_selection.actionColumn(); }
    const QList<LiveGroup> &groups() const;
    const QList<MediaItem> &channels() const;
    VirtualList *groupList() const;
    VirtualList *channelList() const;
    LiveWorkspace *workspace() const;
    LivePreview *preview() const;
    ViewButton *viewButton() const { return m_viewButton; }
    QWidget *addSourceButton() const;
    ConnectorAnchors *anchors() const { return m_anchors; }
    // The channel and group row extents in logical pixels (without the 8 between rows).
    qreal channelRowExtent() const;
    qreal groupRowExtent() const;
    // Focus widgets made so far (row tiles, buttons): bounded by the screen, not the lists.
    int focusNodes() const;

    // Plays the channel at a position of the selected group full screen.
    QCoro::Task<void> watch(int index);
    // Selects a group (asks the PIN for a locked one).
    QCoro::Task<void> setGroup(int index);

public Q_SLOTS:
    void refresh();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Moves the focus and the selection over this view's widgets.
    friend class CascadeFocus;

    static void remember(std::optional<QString> group, std::optional<QString> channel);
    void buildHeader();
    void buildSteps();
    void layoutColumns();
    void relayout();
    void enter(Zone zone);
    void measure();
    void scheduleMeasure();
    void updateWorkspace();
    void updateColumns();
    void keepGroup(const QString &groupId);
    QCoro::Task<void> openMultiview(MediaItem channel);

    ShellServices &m_services;
    QPointer<AppState> m_state;
    std::optional<QString> m_requested;
    LiveViewActions m_actions;
    Parts m_parts;
    std::unique_ptr<SignInServices> m_signIn;

    CascadeSelection m_selection;
    bool m_narrow = false;
    bool m_workspaceOpen = false;
    bool m_started = false;
    bool m_measureQueued = false;

    QWidget *m_header = nullptr;
    QWidget *m_steps = nullptr;
    QWidget *m_body = nullptr;
    ViewButton *m_viewButton = nullptr;
    CascadeBreadcrumb *m_breadcrumb = nullptr;
    QWidget *m_backdrop = nullptr;
    CascadeColumns *m_columns = nullptr;
    CascadeWorkspaceStack *m_workspaceStack = nullptr;
    CascadeWorkspaceActions *m_workspaceActions = nullptr;
    CascadeFocus *m_focus = nullptr;
    ConnectorAnchors *m_anchors = nullptr;
    std::optional<bool> m_headerNarrow;
    std::optional<int> m_stepsShown;
};
