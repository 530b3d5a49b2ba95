#pragma once

#include <QObject>

#include <QCoro/QCoroTask>

// The self-update service: created by the state object, which listens to its notice. UI thread
// only.
class UpdateService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Loads its preferences and schedules its checks.
    virtual QCoro::Task<void> start() = 0;

Q_SIGNALS:
    // The offer of a new version changed.
    void offerChanged();
};
