#pragma once

#include "models/media.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class AppState;

// What is on a channel now and after it, read from the programme service at one moment.
struct OnNow
{
    std::optional<EpgProgramme> now;
    std::optional<EpgProgramme> next; // only known while something is on
    double share = 0;                 // the elapsed part of now, 0..1

    // Reads the channel's list as it stands, at the state clock's time.
    static OnNow of(AppState &state, const MediaItem &channel);
};

// Follows one channel's programme list: watching it (which asks the programme service for the
// channel's guide when its list is not fresh) and calling back on every change. Following another
// channel drops the first; stop() drops it without a new one. UI thread only.
class ProgrammeFollow final : public QObject
{
    Q_OBJECT
public:
    explicit ProgrammeFollow(std::function<void()> onChange, QObject *parent = nullptr);

    void follow(AppState &state, const MediaItem &channel);
    void stop();
    bool following() const { return bool(m_connection); }

private:
    std::function<void()> m_onChange;
    QMetaObject::Connection m_connection;
    QString m_key;
};
