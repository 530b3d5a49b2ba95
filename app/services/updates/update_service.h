#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// A newer build on offer.
struct UpdateInfo
{
    QString version; // as shown to the user, "1.0.76"
};

// The self-update service: created by the state object, which listens to its notice. UI thread
// only.
class UpdateService : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // Loads its preferences and schedules its checks.
    virtual QCoro::Task<void> start() = 0;
    // Looks for a newer build, or joins the look already under way. Never throws: a failure
    // leaves the offer as it was and lastCheckAnswered() false.
    virtual QCoro::Task<void> check() = 0;
    // The newer build found last, or none.
    virtual std::optional<UpdateInfo> offer() const = 0;
    // Whether the last check that ended got an answer from the update server; false before the
    // first check.
    virtual bool lastCheckAnswered() const = 0;

Q_SIGNALS:
    // The offer of a new version changed.
    void offerChanged();
};
