#pragma once

#include "support/await.h"
#include "support/fake_player_server.h"
#include "support/manual_timers.h"

#include "services/recording/program_recorder.h"
#include "services/storage/kv_backend_io.h"
#include "services/storage/kv_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

// A recorder on a manual clock and manual timers, with the free space it is told, a temporary
// recording folder, and a loopback stream server. The download limits are shortened: the waits
// on the server that the HTTP client times itself are a few hundred milliseconds.
struct RecordingRig
{
    static QDateTime startTime() { return QDateTime(QDate(2026, 3, 1), QTime(17, 0)); }

    static RecordLimits shortLimits()
    {
        RecordLimits limits;
        limits.headWait = std::chrono::milliseconds(400);
        limits.chunkGap = std::chrono::milliseconds(400);
        limits.spaceCheckEvery = 64 * 1024;
        return limits;
    }

    static QCoro::Task<qint64> answer(qint64 bytes) { co_return bytes; }

    static void forgetStores()
    {
        for (const char *name : {"rec_sched_v1", "rec_titles_v1", "rec_series_v1"})
            QFile::remove(storeFilePath(QString::fromLatin1(name)));
    }

    explicit RecordingRig(RecordLimits limits = shortLimits(), bool freshStores = true)
    {
        if (freshStores)
            forgetStores();
        folder = dir.path() + QStringLiteral("/Recordings");
        ProgramRecorder::Options options;
        options.engine.clock = &clock;
        options.engine.timers = &timers;
        options.engine.limits = limits;
        options.engine.defaultFolder = folder;
        options.engine.separator = QLatin1Char('/');
        options.engine.freeBytes = [this](QString asked) {
            spaceAsked << asked;
            return answer(free);
        };
        recorder = std::make_unique<ProgramRecorder>(std::move(options));
    }

    ~RecordingRig()
    {
        // The stores' delayed writes are made now: none lands after the next rig has cleared
        // the files.
        KvStore::flushAllNow();
        recorder.reset();
        ManualTimers::settle();
    }

    RecordEngine &engine() { return recorder->engine(); }

    ScheduledRecording recording(const QString &key, QDateTime start, QDateTime end, const QString &name = {})
    {
        return ScheduledRecording{.id = RecordingIds::recordingId(key, start),
                                  .channelKey = key,
                                  .title = name.isEmpty() ? key : name,
                                  .start = start,
                                  .end = end,
                                  .file = DesktopRecorder::fileName(name.isEmpty() ? key : name, start)};
    }

    // Answers the server's address of the path for every channel.
    void resolveTo(const QByteArray &path)
    {
        const QString url = server.url(path).toString();
        recorder->setUrlFor([url](QString) { return resolved(url); });
    }
    static QCoro::Task<std::optional<QString>> resolved(QString url) { co_return url; }

    QByteArray fileBytes(const ScheduledRecording &recording) const
    {
        QFile file(folder + QLatin1Char('/') + recording.file);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ManualClock clock{startTime()};
    ManualTimers timers{clock};
    qint64 free = -1;
    QStringList spaceAsked;
    FakePlayerServer server;
    QTemporaryDir dir;
    QString folder;
    std::unique_ptr<ProgramRecorder> recorder;
};
