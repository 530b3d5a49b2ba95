#pragma once

#include "models/media.h"
#include "ui/screens/live/cascade/live_workspace.h"
#include "ui/screens/live/shared/live_preview.h"

#include <QStackedWidget>

class AppState;
class ConnectorAnchors;
class QLabel;
class SignInServices;

// What the cascade's workspace column shows: the workspace of the current channel or, without
// one, the add-a-source offer while nothing has been added yet and "Nothing to show"
// otherwise. The workspace is made for the first channel and then kept (it keeps its preview);
// its frame is the connector's last anchor. UI thread only.
class CascadeWorkspaceStack final : public QStackedWidget
{
public:
    CascadeWorkspaceStack(AppState &state, SignInServices &signIn, LivePreviewParts preview, LiveWorkspace::Hooks hooks,
                          ConnectorAnchors *anchors);

    void showNothing(bool offer);
    void showChannel(const MediaItem &channel, bool favourite, bool large);

    LiveWorkspace *workspace() const { return m_workspace; }
    bool showsWorkspace() const { return m_workspace && currentWidget() == m_workspace; }
    LivePreview *preview() const { return m_workspace ? m_workspace->preview() : nullptr; }
    QWidget *addSourceOffer() const { return m_addSource; }
    QWidget *addSourceButton() const;
    // Focuses the button of the action grid at a row and column while the workspace shows.
    void focusButton(int row, int column);

private:
    AppState &m_state;
    SignInServices &m_signIn;
    LivePreviewParts m_preview;
    LiveWorkspace::Hooks m_hooks;
    ConnectorAnchors *m_anchors;
    QLabel *m_nothing;
    QWidget *m_addSource = nullptr;
    LiveWorkspace *m_workspace = nullptr;
};
