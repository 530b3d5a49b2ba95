/*
 * Wraps the content widget and decides when a notice may open over it. The first show and the
 * signals of the update service and the accounts all lead to check(), which starts runCheck()
 * unless one is already at work or a first set-up is busy. runCheck() takes the guide first and
 * then the offer, so the two are never open together.
 */
#include "ui/screens/updates/update_notices.h"

#include "platform/detach.h"
#include "services/recording/desktop_recorder.h"
#include "services/settings/settings_store.h"
#include "services/settings/setup_preferences.h"
#include "services/updates/update_service.h"
#include "state/accounts.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/settings/remote_guide.h"
#include "ui/screens/updates/update_offer.h"

#include <QPointer>
#include <QResizeEvent>
#include <QTimer>

UpdateNotices::UpdateNotices(QWidget *content, QWidget *parent) : QWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("updateNotices"));
    m_content->setParent(this);
    setFocusProxy(m_content);
}

// Without a scope this returns null and the next call tries again. The signals are connected only
// on the call that finds the state, so check() is not connected twice.
AppState *UpdateNotices::state()
{
    if (!m_state) {
        try {
            m_state = &AppScope::read(this);
        } catch (const NoAppScopeError &) {
            return nullptr;
        }
        connect(&m_state->updates(), &UpdateService::offerChanged, this, &UpdateNotices::check);
        connect(&m_state->accounts(), &Accounts::accountsChanged, this, &UpdateNotices::check);
    }
    return m_state;
}

void UpdateNotices::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    state();
    if (std::exchange(m_firstShown, true))
        return;
    // After the first frame.
    QTimer::singleShot(0, this, &UpdateNotices::check);
}

void UpdateNotices::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // No layout manages the content, so its size has to follow this widget by hand.
    m_content->setGeometry(rect());
}

void UpdateNotices::check()
{
    AppState *app = state();
    if (!app || m_running || app->accounts().firstSetupBusy())
        return;
    detach(runCheck(), QStringLiteral("Update notices"));
}

QCoro::Task<void> UpdateNotices::runCheck()
{
    const QPointer<UpdateNotices> self = this;
    AppState &app = *m_state;
    // A QCoro task runs at once up to its first suspension, so this is set before check() can be
    // entered again.
    m_running = true;
    try {
        SetupPreferences &setup = app.settings().setup();
        if (setup.remoteGuidePending()) {
            // Cleared before the guide opens, and also off a TV, where the flag goes without a
            // guide.
            auto clearing = setup.setRemoteGuidePending(false);
            co_await std::move(clearing);
            if (self && Ui::isTv()) {
                auto guiding = showRemoteGuide(self);
                co_await std::move(guiding);
            }
        }
        UpdateService &updates = app.updates();
        const std::optional<UpdateInfo> offer = updates.offer();
        if (self && offer && !app.recorder().busy() && updates.shouldAnnounce(*offer)) {
            updates.announced();
            auto offering = showUpdateOffer(self, *offer);
            co_await std::move(offering);
        }
    } catch (...) {
        // Reset on failure too, or every later check would return early.
        if (self)
            self->m_running = false;
        throw;
    }
    if (self)
        self->m_running = false;
}
