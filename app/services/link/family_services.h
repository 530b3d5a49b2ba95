#pragma once

#include <QJsonObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// The parent-phone side of parent alerts, over the link. UI thread only.
class FamilyRemote
{
public:
    virtual ~FamilyRemote() = default;
};

// Parent-alert routes over the link. UI thread only.
class FamilyPush
{
public:
    virtual ~FamilyPush() = default;
    // Applies one "family-register" command from the paired device `peerId`: true when the
    // table changed as asked, false when refused; throws only when the table cannot be written.
    virtual QCoro::Task<bool> registerRoute(QString peerId, QJsonObject command) = 0;
    // Wakes every registered parent phone for the request.
    virtual void request(const QString &requestId) = 0;
};
