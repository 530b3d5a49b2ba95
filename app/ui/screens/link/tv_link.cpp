/*
 * Leads the user from choosing a TV through pairing to sending it a command, and turns its
 * refusals into sentences. pickTv hands an unpaired device on to pair, which runs the exchange in
 * the background while a dialog waits for the shared outcome. The coroutines hold the view in a
 * QPointer and the app's life in a token, and check them after a wait before they touch either
 * again. playerLinks wraps the same operations for the player and converts devices and replies
 * between the two sets of types.
 */
#include "ui/screens/link/tv_link.h"

#include "i18n.h"
#include "platform/detach.h"
#include "services/link/luro_link.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"
#include "ui/screens/kids/remote_parent_pin_dialog.h"
#include "ui/screens/link/link_dialogs.h"
#include "ui/screens/link/link_host.h"

#include <QCoro/QCoroSignal>
#include <QHash>
#include <QPointer>

namespace {

// Settles the outcome on both paths: an exception leaves the preset "failed" reply in place, so
// whoever waits on the outcome still gets an answer. The link is held by reference and must
// outlive the task.
QCoro::Task<void> finishInto(LuroLink &link, LinkPairing pairing, SharedOutcome<LinkReply> outcome)
{
    LinkReply reply = LinkReply::refused(QStringLiteral("failed"));
    try {
        auto finishing = link.pairFinish(std::move(pairing));
        reply = co_await std::move(finishing);
    } catch (...) {
    }
    outcome.succeed(std::move(reply));
}

TvDevice tvDevice(const LinkDevice &device)
{
    return TvDevice{.id = device.id, .name = device.name, .address = device.address, .port = device.port};
}

LinkDevice linkDevice(const TvDevice &device)
{
    return LinkDevice{.id = device.id, .name = device.name, .address = device.address, .port = device.port};
}

TvReply tvReply(const LinkReply &reply)
{
    return TvReply{.ok = reply.ok, .why = reply.why, .data = reply.data};
}

LinkReply linkReply(const TvReply &reply)
{
    return LinkReply{.ok = reply.ok, .why = reply.why, .data = reply.data};
}

} // namespace

namespace TvLink {

QCoro::Task<std::optional<LinkDevice>> pickTv(QWidget *context, bool forRemote)
{
    const QPointer<QWidget> view(context);
    AppState &app = AppScope::read(context);
    const CancelToken alive = app.life();
    auto naming = linkDeviceName(app);
    QString name = co_await std::move(naming);
    // The app reference is used again on the next step, so its life is checked first. The view is
    // not needed until the picker opens and is checked after the load.
    if (alive.cancelled())
        co_return std::nullopt;
    auto loading = app.link().load(std::move(name));
    co_await std::move(loading);
    if (!view || alive.cancelled())
        co_return std::nullopt;
    QPointer<TvPicker> picker = new TvPicker(app.link(), forRemote);
    picker->showOver(view);
    const std::optional<LinkDevice> device = co_await qCoro(picker.data(), &TvPicker::chosen);
    if (!device || !view || alive.cancelled())
        co_return std::nullopt;
    // A device that is already paired is returned as it is, without a second code.
    if (app.link().isPaired(device->id))
        co_return device;
    auto pairing = pair(view, *device);
    co_return co_await std::move(pairing);
}

// The device is taken by value because the coroutine still needs it after its waits, when a
// caller's object could be gone. The result is the same device once the reply is ok, and none in
// every other case.
QCoro::Task<std::optional<LinkDevice>> pair(QWidget *context, LinkDevice device)
{
    const QPointer<QWidget> view(context);
    AppState &app = AppScope::read(context);
    const CancelToken alive = app.life();
    LuroLink &link = app.link();
    auto starting = link.pairStart(device);
    const std::optional<LinkPairing> pairing = co_await std::move(starting);
    if (alive.cancelled())
        co_return std::nullopt;
    // The pairing may have begun while the view went away. Nobody could see its code then, so it
    // is withdrawn in the background; the life check above must come first, because the link is
    // used here.
    if (!view) {
        if (pairing)
            detach(link.cancelPairing(*pairing), QStringLiteral("Pairing"));
        co_return std::nullopt;
    }
    if (!pairing) {
        SnackBar::show(view, Luro::tr(QStringLiteral("Couldn't reach {0}. Is Luro open on it?"), {device.name}));
        co_return std::nullopt;
    }
    // One outcome links two sides: finishInto writes it and the dialog is built on it. The
    // finishing task is detached with its own copy of the pairing, so it does not depend on this
    // coroutine's locals.
    SharedOutcome<LinkReply> outcome;
    detach(finishInto(link, *pairing, outcome), QStringLiteral("Pairing"));
    QPointer<PairWaitDialog> waiting = new PairWaitDialog(link, *pairing, outcome);
    waiting->showOver(view);
    const LinkReply reply = co_await qCoro(waiting.data(), &PairWaitDialog::finished);
    if (!view || alive.cancelled())
        co_return std::nullopt;
    if (reply.ok)
        co_return device;
    // A reply of "cancelled" ends without a message; other reasons tell the user that the device
    // did not pair.
    if (reply.why != QLatin1String("cancelled"))
        SnackBar::show(view, Luro::tr(QStringLiteral("{0} did not pair"), {device.name}));
    co_return std::nullopt;
}

// Two questions come before anything is sent: whether to go on, then the PIN. Leaving either one,
// or losing the view or the app meanwhile, gives "cancelled", and the command stays unsent.
QCoro::Task<LinkReply> approveKidsHandoff(QWidget *context, LinkDevice device, QJsonObject command, LinkReply reply)
{
    const QPointer<QWidget> view(context);
    AppState &app = AppScope::read(context);
    const CancelToken alive = app.life();
    const LinkReply cancelled = LinkReply::refused(QStringLiteral("cancelled"));
    auto asking = OverlayDialog::ask(
        view, Luro::tr(QStringLiteral("Play on {0}?"), {device.name}),
        Luro::tr(QStringLiteral("This device is in Kids mode. Enter its parent PIN to play this programme once. "
                                "Kids mode and saved favourites will stay unchanged.")),
        {DialogChoice{.id = QStringLiteral("no"), .label = Luro::tr(QStringLiteral("Cancel")), .key = QStringLiteral("handoff-cancel")},
         DialogChoice{.id = QStringLiteral("yes"),
                      .label = Luro::tr(QStringLiteral("Enter parent PIN")),
                      .key = QStringLiteral("handoff-pin"),
                      .filled = true}},
        QStringLiteral("handoff-ask"));
    const std::optional<QString> answer = co_await std::move(asking);
    // An empty answer also differs from "yes", so a dialog closed without a choice counts as a no.
    if (answer != QStringLiteral("yes") || !view || alive.cancelled())
        co_return cancelled;
    auto entering = RemoteParentPinDialog::ask(view, QStringLiteral("Approve this programme"), QStringLiteral("Play once"));
    const std::optional<QString> pin = co_await std::move(entering);
    if (!pin || !view || alive.cancelled())
        co_return cancelled;
    // The refused command is reused: only its verb, the PIN and the two members below change, and
    // what it says about the programme stays.
    command.insert(QStringLiteral("do"), QStringLiteral("parent-handoff"));
    command.insert(QStringLiteral("pin"), *pin);
    // Profile and account must match what the TV named in its refusal. If the reply holds a
    // profile but no account, the command goes out with that profile, and an account it carried
    // before is removed.
    for (const QString &member : {QStringLiteral("profile"), QStringLiteral("account")}) {
        if (reply.data.contains(member))
            command.insert(member, reply.data.value(member));
        else
            command.remove(member);
    }
    auto sending = app.link().send(device, command);
    co_return co_await std::move(sending);
}

QString linkWhy(const QString &reason, const QString &deviceName)
{
    // The table holds untranslated sentences and the translation runs on each call, so the static
    // table does not fix a language. A reason that is not listed, the empty one included, gets the
    // "Couldn't reach" sentence; "kids" for a device called Den gives "Den is in Kids mode."
    static const QHash<QString, QString> sentences{
        {QStringLiteral("youtube_captions"), QStringLiteral("Use CC in the YouTube video.")},
        {QStringLiteral("no_subtitles"), QStringLiteral("No subtitles available on this video.")},
        {QStringLiteral("no_player"), QStringLiteral("Open a video first to change subtitles.")},
        {QStringLiteral("not_found"), QStringLiteral("{0} doesn't have this. It needs the same TV account.")},
        {QStringLiteral("kids"), QStringLiteral("{0} is in Kids mode.")},
        {QStringLiteral("refused"), QStringLiteral("The PIN was not entered on {0}.")},
        {QStringLiteral("not_paired"), QStringLiteral("{0} forgot this phone. Send again to pair.")},
        {QStringLiteral("no_box"), QStringLiteral("Select a search or text box on {0} first.")},
        {QStringLiteral("off"), QStringLiteral("{0} is not ready. Open Luro on it and sign in.")},
        {QStringLiteral("not_ready"), QStringLiteral("{0} is not ready. Open Luro on it and sign in.")},
    };
    const QString sentence = sentences.value(reason, QStringLiteral("Couldn't reach {0}. Is Luro open on it?"));
    return Luro::tr(sentence, {deviceName});
}

// The send hook keeps a reference to the link, so the link must outlive the returned hooks. The
// picking and approving hooks find the app state through the context they are given.
PlayerLinks playerLinks(LuroLink &link)
{
    PlayerLinks links;
    links.pickTv = [](QWidget *context) -> QCoro::Task<std::optional<TvDevice>> {
        auto picking = pickTv(context);
        const std::optional<LinkDevice> device = co_await std::move(picking);
        if (!device)
            co_return std::nullopt;
        co_return tvDevice(*device);
    };
    // A lambda coroutine's captures live in the lambda, not in the coroutine's frame. The link is
    // read only before the wait, so the code after it does not need the lambda any more.
    links.send = [&link](TvDevice device, QJsonObject command) -> QCoro::Task<TvReply> {
        auto sending = link.send(linkDevice(device), std::move(command));
        const LinkReply reply = co_await std::move(sending);
        co_return tvReply(reply);
    };
    links.approveKidsHandoff = [](QWidget *context, TvDevice device, QJsonObject command,
                                  TvReply refused) -> QCoro::Task<TvReply> {
        auto approving = approveKidsHandoff(context, linkDevice(device), std::move(command), linkReply(refused));
        const LinkReply reply = co_await std::move(approving);
        co_return tvReply(reply);
    };
    links.why = [](const QString &why, const QString &deviceName) { return linkWhy(why, deviceName); };
    return links;
}

} // namespace TvLink
