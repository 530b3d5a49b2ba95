/*
 * Switches the workspace column between a text label, made at once, and two pages made on first
 * use and then reused: the add-source offer and the channel workspace. Going from a channel to
 * nothing and back shows the same workspace again, because the pages stay in the stack and only
 * the current one changes.
 */
#include "ui/screens/live/cascade/cascade_workspace_stack.h"

#include "i18n.h"
#include "ui/kit/cascade/cascade_connector.h"
#include "ui/kit/cascade/cascade_style.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/screens/live/cascade/cascade_frame.h"
#include "ui/screens/sign_in/add_source_offer.h"
#include "ui/screens/sign_in/sign_in_widgets.h"

#include <QLabel>

CascadeWorkspaceStack::CascadeWorkspaceStack(AppState &state, SignInServices &signIn, LivePreviewParts preview,
                                             LiveWorkspace::Hooks hooks, ConnectorAnchors *anchors)
    : m_state(state), m_signIn(signIn), m_preview(std::move(preview)), m_hooks(std::move(hooks)), m_anchors(anchors)
{
    m_nothing = cascadeText(Luro::tr(QStringLiteral("Nothing to show")), N3::muted().rgba(), 13, QFont::Normal);
    m_nothing->setObjectName(QStringLiteral("cascade-nothing"));
    m_nothing->setAlignment(Qt::AlignCenter);
    addWidget(m_nothing);
}

void CascadeWorkspaceStack::showNothing(bool offer)
{
    if (offer && !m_addSource) {
        m_addSource = new AddSourceOffer(m_signIn, AddSourceOffer::Options{});
        addWidget(m_addSource);
    }
    setCurrentWidget(offer ? m_addSource : m_nothing);
}

void CascadeWorkspaceStack::showChannel(const MediaItem &channel, bool favourite, bool large)
{
    if (!m_workspace) {
        m_workspace = new LiveWorkspace(m_state, channel, m_preview, m_hooks);
        addWidget(m_workspace);
        // The frame belongs to the workspace that is kept from here on, so the anchor is set once
        // and not again when the channel changes.
        m_anchors->setPanel(m_workspace->frame());
    }
    m_workspace->showChannel(channel, favourite, large);
    setCurrentWidget(m_workspace);
}

QWidget *CascadeWorkspaceStack::addSourceButton() const
{
    // showNothing() is where m_addSource gets its object, an AddSourceOffer, so the downcast
    // holds; before that the pointer is null and stays null.
    auto *offer = static_cast<AddSourceOffer *>(m_addSource);
    return offer ? offer->button() : nullptr;
}

void CascadeWorkspaceStack::focusButton(int row, int column)
{
    if (!showsWorkspace())
        return;
    // Row 0 has a single button, so its column is ignored; row 1 follows it in the array, which
    // puts row 1, column 2 at index 3.
    m_workspace->button(row == 0 ? 0 : 1 + column)->tile()->setFocus(Qt::OtherFocusReason);
}
