/*
 * Builds an app state on fake services and shows its navigator in a window, so a test can work the
 * remote page and decide when each command is answered. A command the page sends parks in the held
 * link until answer() or the destructor ends it, and settling the manual timers lets the page go
 * on from there. The rig's link and family pointers are borrowed: the objects are handed over to
 * the state and must not be used after it.
 */
#include "remote_rig.h"

#include "support/await.h"
#include "support/fake_link.h"
#include "support/test_state.h"

#include "platform/detach.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/remote/remote_screen.h"

#include <QLayout>

HeldLink::HeldLink() : LuroLink(nullptr, quietLinkPlatform()) {}

// The entry is shared by the list and this coroutine, and it is listed before the wait so a test
// can see a command that has no answer yet. An autoAnswer that returns nothing leaves the command
// held.
QCoro::Task<LinkReply> HeldLink::send(LinkDevice, QJsonObject command, bool remote)
{
    auto entry = std::make_shared<Sent>();
    entry->command = command;
    entry->remote = remote;
    sent << entry;
    if (autoAnswer) {
        if (std::optional<LinkReply> reply = autoAnswer(command))
            entry->reply.succeed(*reply);
    }
    auto waiting = entry->reply.wait();
    LinkReply reply = co_await waiting;
    co_return reply;
}

QStringList HeldLink::whats() const
{
    QStringList out;
    for (const auto &entry : sent)
        out << entry->command.value(QStringLiteral("do")).toString();
    return out;
}

// Settling before returning lets the sender resume, so a follow-up command is usually listed by
// the time the test looks. With nothing waiting the reply is dropped.
void HeldLink::answer(LinkReply reply)
{
    for (const auto &entry : sent) {
        if (!entry->reply.done()) {
            entry->reply.succeed(std::move(reply));
            ManualTimers::settle();
            return;
        }
    }
}

int HeldLink::waiting() const
{
    int count = 0;
    for (const auto &entry : sent)
        count += entry->reply.done() ? 0 : 1;
    return count;
}

QCoro::Task<void> ScriptedFamily::refresh()
{
    ++refreshes;
    co_return;
}

QCoro::Task<bool> ScriptedFamily::setEnabled(bool)
{
    co_return true;
}

QCoro::Task<void> ScriptedFamily::restore()
{
    co_return;
}

QCoro::Task<void> ScriptedFamily::openNotification()
{
    co_return;
}

RemoteRig::RemoteRig(QSizeF window, FormFactor form) : kit(form, window)
{
    kit.ui().pretend(form, 1.0, window);
    // The kit's press flashes and fades at once: a test presses the same tile again at once.
    kit.ui().setTimeScale(0);
    state = makeTestState(preferences.filePath(QStringLiteral("preferences.json")), secure, clock, timers,
                          [this](AppStateParts &parts) {
                              auto held = std::make_unique<HeldLink>();
                              link = held.get();
                              parts.link = std::move(held);
                              parts.familyRemote = [this](LuroLink &) {
                                  auto scripted = std::make_unique<ScriptedFamily>();
                                  family = scripted.get();
                                  return scripted;
                              };
                          });
    // The family pointer stays null until the factory above has run, and tests fill its lists
    // through it.
    state->familyRemote();
    scope = std::make_unique<AppScope>(*state);
    scope->resize(window.toSize());
    nav = new Navigator;
    scope->layout()->addWidget(nav);
    auto *first = new QWidget;
    first->setObjectName(QStringLiteral("first-page"));
    nav->setRoot(first);
}

// The widgets go first, while the state they refer to still exists. The loop counts again after
// each answer because a resumed coroutine may send another command.
RemoteRig::~RemoteRig()
{
    scope.reset();
    ManualTimers::settle();
    // Commands nobody answered end as a lost device would, so no coroutine is left waiting.
    while (link && link->waiting() > 0)
        link->answer(LinkReply::refused(QStringLiteral("offline")));
    state.reset();
    ManualTimers::settle();
}

LinkDevice RemoteRig::tv() const
{
    return LinkDevice{QStringLiteral("tv1"), QStringLiteral("Lounge TV"), QStringLiteral("127.0.0.1"), 47820};
}

RemoteScreen *RemoteRig::open(bool openParents)
{
    page = new RemoteScreen(*state, tv(), openParents);
    page->setHaptics(haptics);
    detach(DetachDetail::withoutValue(nav->push(page)), QStringLiteral("Remote page"));
    scope->show();
    KitTest::activate(scope.get());
    ManualTimers::settle();
    return page;
}

// Settles first because answer() drops a reply when no command is out yet.
void RemoteRig::answerStatus(const QJsonObject &status)
{
    ManualTimers::settle();
    link->answer(LinkReply{.ok = true, .why = QString(), .data = status});
}
