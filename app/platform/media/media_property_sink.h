#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Where engine tuning writes mpv properties by name. The media engine is one; tests record the
// calls with a fake. The set completes once the engine has taken the value; it fails only when
// the call itself fails (a released engine), never because mpv rejected the value.
class MediaPropertySink
{
public:
    virtual ~MediaPropertySink() = default;
    virtual QCoro::Task<void> setProperty(QString name, QString value) = 0;
    // The same, answering whether the engine took the value: false when it has no property of
    // that name or rejected the value. Fails like setProperty.
    virtual QCoro::Task<bool> setPropertyChecked(QString name, QString value) = 0;
};
