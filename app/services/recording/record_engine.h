#pragma once

#include "platform/cancel_token.h"
#include "services/recording/recording_records.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>

class Clock;
class HttpClient;
class Timers;

// The limits of one recording's download. Tests shorten the waits.
struct RecordLimits
{
    int attempts = 30;                                  // connections in all, the first included
    std::chrono::milliseconds headWait{15'000};         // for the reply head
    std::chrono::milliseconds chunkGap{20'000};         // longest silence of the body
    std::chrono::milliseconds failurePause{3'000};      // after a failed attempt
    qint64 spaceCheckEvery = 16'777'216;                // bytes between two free-space questions
    qint64 stopBelow = 104'857'600;                     // known free bytes under which it stops
    std::chrono::milliseconds longestTimerStep{3'600'000}; // an armed timer looks at the clock again
};

// One running download. Setting `cancelled` stops it at its next check; it never goes back.
struct RecordJob
{
    bool cancelled = false;
};

// The engine that turns scheduled recordings into files: one timer per armed recording, and at
// its start the channel's live stream copied byte for byte into the recording's file until the
// end, reconnecting when the stream breaks and stopping when the drive runs low. The stream is
// not interpreted. UI thread only.
class RecordEngine
{
public:
    using UrlFor = std::function<QCoro::Task<std::optional<QString>>(QString channelKey)>;
    using FreeBytes = std::function<QCoro::Task<qint64>(QString folder)>;
    using ClientFactory = std::function<std::unique_ptr<HttpClient>()>;
    using NextAddress = std::function<QCoro::Task<QString>()>;
    // Told when a download has ended or failed: takes the recording off the schedule.
    using Finished = std::function<QCoro::Task<void>(ScheduledRecording)>;

    struct Options
    {
        const Clock *clock = nullptr;  // none: the system clock
        Timers *timers = nullptr;      // none: the event loop's timers
        FreeBytes freeBytes;           // none: Recorder::freeBytesAt
        ClientFactory clients;         // none: a plain HttpClient
        RecordLimits limits;
        QString defaultFolder;         // for a recording without a folder
        QChar separator;               // between folder and file name; none: the platform's
    };

    RecordEngine(Options options, Finished finished);
    // Stops every download; their files are closed and keep what was written.
    ~RecordEngine();
    RecordEngine(const RecordEngine &) = delete;
    RecordEngine &operator=(const RecordEngine &) = delete;

    // The options with every default filled in.
    const Options &options() const { return m_options; }
    void setResolveUrl(UrlFor resolveUrl) { m_resolveUrl = std::move(resolveUrl); }
    const UrlFor &resolveUrl() const { return m_resolveUrl; }

    // Replaces any timer of the id with one that fires at the start (at once when it has passed).
    void arm(const ScheduledRecording &recording);
    // Stops the pending timer, a resolving start and the running download of the id.
    void cancel(const QString &id);
    bool running() const { return !m_jobs.isEmpty(); }
    bool isArmed(const QString &id) const { return m_timers.contains(id); }
    const QHash<QString, std::shared_ptr<RecordJob>> &jobs() const { return m_jobs; }

    // The download loop: appends the body of the address to the file until the end, the job's
    // cancel or the last attempt; later attempts ask next() for the address. Answers the bytes
    // written. A failure of the file (folder, open, write, flush) is raised.
    QCoro::Task<qint64> record(QString url, QString file, QDateTime end, std::shared_ptr<RecordJob> job,
                               NextAddress next);

private:
    struct Open; // a download's stream and file, closed when the engine goes

    QCoro::Task<void> fire(ScheduledRecording recording, quint64 generation);
    QCoro::Task<void> run(ScheduledRecording recording);
    QDateTime now() const;

    Options m_options;
    Finished m_finished;
    UrlFor m_resolveUrl;
    QHash<QString, quint64> m_timers;    // id -> the generation of its pending timer
    QHash<QString, quint64> m_resolving; // id -> the ticket of its start waiting for an address
    QHash<QString, std::shared_ptr<RecordJob>> m_jobs;
    std::list<std::shared_ptr<Open>> m_open;
    quint64 m_serial = 0;
    CancelSource m_life;
};
