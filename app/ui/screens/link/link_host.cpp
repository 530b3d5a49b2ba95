/*
 * Turns this device's receiving on or off to match its settings, and hands what the link brings in
 * to a pairing dialog or to the command player. The start timer, the repeating loop, a return to
 * the foreground and a change of app state all lead to syncLinkReceiving, which reads the
 * preferences afresh, so a trigger carries no values of its own. The work runs in detached
 * coroutines that can outlast the widget, so they check a cancel token or a guarded pointer after
 * a wait before going on.
 */
#include "ui/screens/link/link_host.h"

#include "platform/detach.h"
#include "platform/timers.h"
#include "services/link/family_services.h"
#include "services/link/luro_link.h"
#include "services/settings/settings_store.h"
#include "services/settings/setup_preferences.h"
#include "services/sources/demo_provider.h"
#include "services/storage/profile_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/carry_on.h"
#include "state/sources.h"
#include "state/viewers.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/link/link_dialogs.h"

#include <QGuiApplication>
#include <QHostInfo>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// A missing provider counts as no examples, since dynamic_cast of a null pointer gives null.
bool examplesActive(const AppState &app)
{
    return dynamic_cast<const DemoProvider *>(app.sources().provider().get()) != nullptr;
}

} // namespace

bool linkReceivesByDefault()
{
    return Ui::isTv() || Ui::isDesktop();
}

QCoro::Task<QString> linkDeviceName(AppState &app)
{
    const QString stored = app.settings().setup().linkName();
    // Trimming serves the test alone: a name of blanks falls through to the host name, while any
    // other stored name is returned with its outer spaces.
    if (!stored.trimmed().isEmpty())
        co_return stored;
    const QString host = QHostInfo::localHostName();
    co_return host.isEmpty() ? QStringLiteral("Luro") : host;
}

QCoro::Task<void> syncLinkReceiving(AppState &app)
{
    if (!app.settings().ready())
        co_return;
    // The token is taken before the first wait. After each wait it is checked before app is
    // touched again, because the app state may have ended meanwhile.
    const CancelToken alive = app.life();
    auto naming = linkDeviceName(app);
    QString name = co_await std::move(naming);
    if (alive.cancelled())
        co_return;
    auto loading = app.link().load(std::move(name));
    co_await std::move(loading);
    if (alive.cancelled())
        co_return;
    // The preference is read after the load, so a switch made while the load was running already
    // counts here. The examples override a preference that is on.
    if (!app.settings().setup().linkReceive(linkReceivesByDefault()) || examplesActive(app)) {
        auto stopping = app.link().stopReceiving();
        co_await std::move(stopping);
    } else {
        auto starting = app.link().startReceiving();
        co_await std::move(starting);
    }
}

// The scope is read from the parent, or from the content when there is no parent, before the
// layout takes the content over as a child of this widget.
LinkHost::LinkHost(QWidget *content, QWidget *parent, LinkCommandParts parts)
    : QWidget(parent), m_content(content), m_app(AppScope::read(parent ? parent : content)),
      m_appState(QGuiApplication::applicationState())
{
    setObjectName(QStringLiteral("linkHost"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_content);

    const QPointer<LinkHost> self(this);
    parts.navigator = [self]() -> Navigator * { return self ? self->navigator() : nullptr; };
    m_commands = std::make_unique<LinkCommands>(m_app, std::move(parts));

    // The link keeps these two hooks beyond this constructor, so they hold a guarded pointer. Once
    // the host is gone a pairing is answered with no and a command is refused, so neither is left
    // without a reply.
    LuroLink &link = m_app.link();
    link.onPairRequest = [self](std::shared_ptr<LinkPairRequest> request) {
        if (self)
            self->askAllow(std::move(request));
        else
            request->answer(false);
    };
    link.onCommand = [self](LinkPeer peer, QJsonObject command) -> QCoro::Task<LinkReply> {
        // The reason is a parameter and not a capture: a coroutine copies its parameters into its
        // frame, whereas a capture would end with this temporary lambda.
        if (!self)
            return [](QString reason) -> QCoro::Task<LinkReply> { co_return LinkReply::refused(reason); }(
                QStringLiteral("not_ready"));
        return self->play(std::move(peer), std::move(command));
    };
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &LinkHost::foreground);
    connect(&m_app, &AppState::changed, this, &LinkHost::changed);
    detach(resyncEvery(m_life.token()), QStringLiteral("Link receiving"));
    // Runs from the event loop, after construction. If the settings are not ready by then it does
    // nothing, and changed() tries again at the next signal.
    QTimer::singleShot(0, this, &LinkHost::startAfterSettingsReady);
}

LinkHost::~LinkHost()
{
    m_life.cancel();
}

PairApprovalDialog *LinkHost::approval() const
{
    return m_approval;
}

// Looked up at each call, so a page stack made later under the content is found too. Null when
// there is none.
Navigator *LinkHost::navigator() const
{
    if (auto *own = qobject_cast<Navigator *>(m_content))
        return own;
    return m_content->findChild<Navigator *>();
}

QCoro::Task<LinkReply> LinkHost::play(LinkPeer peer, QJsonObject command)
{
    return m_commands->play(std::move(peer), std::move(command));
}

// ---- Receiving on or off ---------------------------------------------------------------------

void LinkHost::startAfterSettingsReady()
{
    // Leaves m_started false when it is too early, so a later call can still start; once it is
    // true, further calls do nothing.
    if (m_started || !m_app.settings().ready() || m_app.phase() == AppPhase::booting)
        return;
    m_started = true;
    detach(startNow(), QStringLiteral("Link receiving"));
}

QCoro::Task<void> LinkHost::startNow()
{
    // The member m_app may be read after the wait only while the host still exists, hence the
    // guard before the pull.
    const QPointer<LinkHost> self(this);
    auto syncing = syncLinkReceiving(m_app);
    co_await std::move(syncing);
    if (self)
        detach(CarryOn::of(m_app).pull(), QStringLiteral("Continue watching"));
}

// The references are copied into locals before the first wait, so the loop does not read the
// host's members after sleeping. It sleeps first, which leaves the first sync to the other
// triggers, and it detaches each sync so that a slow one does not hold up the next sleep.
QCoro::Task<void> LinkHost::resyncEvery(CancelToken alive)
{
    Timers &timers = m_app.timers();
    AppState &app = m_app;
    while (!alive.cancelled()) {
        auto sleeping = timers.sleepUnless(kResync, alive);
        co_await std::move(sleeping);
        if (alive.cancelled())
            co_return;
        detach(syncLinkReceiving(app), QStringLiteral("Link receiving"));
    }
}

// Acts on the step into the active state: inactive to active syncs, active to active does not. The
// state is stored even when the app is not ready, so that return is not made up for later.
void LinkHost::foreground(Qt::ApplicationState state)
{
    const bool back = state == Qt::ApplicationActive && m_appState != Qt::ApplicationActive;
    m_appState = state;
    if (back && m_app.settings().ready() && m_app.phase() != AppPhase::booting)
        detach(startNow(), QStringLiteral("Link receiving"));
}

void LinkHost::changed()
{
    if (!m_app.settings().ready() || m_app.phase() == AppPhase::booting)
        return;
    startAfterSettingsReady();
    const std::optional<Profile> profile = m_app.currentProfile();
    // An unset value stays in the list as an empty text, so each value keeps its place and two
    // different settings cannot trade positions unnoticed.
    const QStringList values{QStringLiteral("ready"),
                             examplesActive(m_app) ? QStringLiteral("examples") : QString(),
                             m_app.viewers().profileChosen() ? QStringLiteral("chosen") : QString(),
                             profile ? profile->id() : QString(),
                             m_app.sources().activeAccountId().value_or(QString()),
                             m_app.kidsMode() ? QStringLiteral("kids") : QString(),
                             m_app.settings().setup().savedAccountsLocked() ? QStringLiteral("locked") : QString()};
    // Joined with a separator no id holds, each value escaped, so that equal texts mean equal
    // values.
    QStringList escaped;
    // The backslash must be doubled first. A line break then becomes \n and a literal \n becomes
    // \\n; in the reverse order both would end as \\n and look equal.
    for (const QString &value : values)
        escaped << QString(value).replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
    const QString state = escaped.join(u'\n');
    if (m_lastState == state)
        return;
    // Stored before the work below, so a further signal with the same values stops at the
    // comparison above. The first call that gets this far counts as a change, because nothing is
    // stored yet.
    m_lastState = state;
    ++m_changes;
    m_commands->changed();
    FamilyRemote &alerts = m_app.familyRemote();
    // Kids mode or the lock turns the alerts off; leaving either does not turn them on again here.
    if ((m_app.kidsMode() || m_app.settings().setup().savedAccountsLocked()) && alerts.enabled())
        detach(alerts.setEnabled(false), QStringLiteral("Parent alerts"));
    detach(syncLinkReceiving(m_app), QStringLiteral("Link receiving"));
    detach(CarryOn::of(m_app).pull(), QStringLiteral("Continue watching"));
}

// ---- Pairing approval ------------------------------------------------------------------------

void LinkHost::askAllow(std::shared_ptr<LinkPairRequest> request)
{
    Navigator *pages = navigator();
    // Without a page to lie over, or in Kids mode, the request is refused at once, so the asking
    // device gets an answer and no dialog appears.
    if (!pages || pages->depth() == 0 || m_app.kidsMode()) {
        request->answer(false);
        return;
    }
    m_approval = PairApprovalDialog::open(pages, std::move(request), m_app.timers());
}
