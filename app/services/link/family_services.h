#pragma once

#include "services/link/link_types.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

// The parent-phone side of parent alerts, over the link: the paired devices, their latest
// "remote-status" and the parent requests open on them, for the screens that list them.
// changed() tells a finished pass and a change of enabled(). UI thread only.
class FamilyRemote : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~FamilyRemote() override = default;

    // The devices known to be paired, in the order they became known.
    virtual QList<LinkDevice> devices() const = 0;
    // Link id to the data of the device's last "remote-status", or {"offline": true}.
    virtual QHash<QString, QJsonObject> statuses() const = 0;
    // Link id to the id of the parent request open on that device.
    virtual QHash<QString, QString> openRequests() const = 0;
    virtual bool enabled() const = 0;

    // One pass of discovery and status polls; a call during a pass is dropped. Never fails.
    virtual QCoro::Task<void> refresh() = 0;
    // Adds the device when it is paired; tells no change.
    virtual void remember(const LinkDevice &device) = 0;
    // Turns parent alerts on (a pass now and every 30 s) or off (open requests cleared, this
    // phone's routes revoked and withdrawn from every known device); always true.
    virtual QCoro::Task<bool> setEnabled(bool on) = 0;
    virtual QCoro::Task<void> restore() = 0;
    virtual QCoro::Task<void> openNotification() = 0;
    // Stops for good: no pass, timer or change notice after it.
    virtual void dispose() = 0;

Q_SIGNALS:
    void changed();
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
