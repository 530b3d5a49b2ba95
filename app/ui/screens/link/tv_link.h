#pragma once

#include "services/link/link_types.h"
#include "ui/screens/player/extras/player_links.h"

#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <optional>

class LuroLink;
class QWidget;

// The sending side of the device link as the user meets it. Each operation takes the calling
// view, reaches the state through AppScope::read and stops quietly once that view has gone.
// UI thread only.
namespace TvLink {

// Lets the user choose a device of the home network and pairs with it when needed; none when
// the user cancelled or the pairing did not complete. forRemote: asked by the phone remote.
QCoro::Task<std::optional<LinkDevice>> pickTv(QWidget *context, bool forRemote = false);
// Pairs with one device, showing the code while the person on it answers; the device, or none.
QCoro::Task<std::optional<LinkDevice>> pair(QWidget *context, LinkDevice device);
// A TV in Kids mode refused `command` with "kids": asks for its parent PIN here and sends the
// one-time "parent-handoff"; "cancelled" when the user declined.
QCoro::Task<LinkReply> approveKidsHandoff(QWidget *context, LinkDevice device, QJsonObject command, LinkReply reply);
// The sentence for a receiver's reason code; {0} is the device's name.
QString linkWhy(const QString &reason, const QString &deviceName);
// The player's hooks for handing playback to a TV, over the operations above and the link.
PlayerLinks playerLinks(LuroLink &link);

} // namespace TvLink
