#pragma once

#include <QJsonObject>
#include <QString>

class AppState;

// The data of the reply to "remote-status" that a paired phone polls every 3 s: Kids mode and its
// look, the profile and account with their names, the parent request, the favourites, the empty
// video queue, the child's shows and the reviewed children's videos. The reviewed videos are
// cut from the end so that the sealed reply stays within kMaxSealedBytes, below the 65,536 bytes
// a sender reads. UI thread only.
namespace RemoteStatus {

inline constexpr qsizetype kMaxSealedBytes = 60'000;

QJsonObject build(AppState &app, const QString &peerId);
// The bytes of the sealed reply {"ok": true, "why": "", "data": data}.
qsizetype sealedBytes(const QJsonObject &data);

} // namespace RemoteStatus
