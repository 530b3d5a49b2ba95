/*
 * Waits for the start of each armed recording, asks for the channel's address and appends the
 * stream to a file until the end time, a cancel or the last attempt. Control goes from arm()
 * through a detached fire() to run() and record(), coroutines during whose waits the recording may
 * be cancelled or the engine destroyed. After a wait they therefore look at the token of m_life
 * before touching a member, and compare the number or job stored under the id with their own. A
 * job is shared by m_jobs and its download loop, so cancel() only sets a flag and the loop ends
 * itself.
 */
#include "services/recording/record_engine.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/http/http_client.h"
#include "platform/timers.h"
#include "services/recording/desktop_recorder.h"
#include "services/recording/record_file.h"
#include "services/recording/recorder_space.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace {

// The address of a later attempt: the channel's address asked again, else the first one.
QCoro::Task<QString> askAgain(RecordEngine::UrlFor resolveUrl, QString channelKey, QString fallback)
{
    std::optional<QString> again;
    try {
        if (resolveUrl) {
            auto ask = resolveUrl(channelKey);
            again = co_await std::move(ask);
        }
    } catch (const CancelledError &) {
        // A cancellation has to end the download, so it passes through; any other failure only
        // loses the fresh address, and the first one is tried again.
        throw;
    } catch (...) {
        again.reset();
    }
    co_return again ? DesktopRecorder::tsUrl(*again) : fallback;
}

// An address refused here counts as a failed attempt in record(): it costs the pause, and the next
// attempt asks for another one.
bool fetchable(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

// What the destructor needs to reach a suspended record(). The stream belongs to that coroutine's
// frame, and the guarded pointer here turns null if it is deleted first.
struct RecordEngine::Open
{
    std::shared_ptr<RecordJob> job;
    std::shared_ptr<RecordFile> file;
    QPointer<HttpStream> stream;
};

RecordEngine::RecordEngine(Options options, Finished finished)
    : m_options(std::move(options)), m_finished(std::move(finished))
{
    // Every default is filled in once here, so the rest of the class uses the clock, timers and
    // functions without testing them.
    if (!m_options.clock)
        m_options.clock = &Clock::system();
    if (!m_options.timers)
        m_options.timers = &Timers::system();
    if (!m_options.freeBytes)
        m_options.freeBytes = [](QString folder) { return Recorder::freeBytesAt(std::move(folder)); };
    if (!m_options.clients)
        m_options.clients = [] { return std::make_unique<HttpClient>(); };
    if (m_options.defaultFolder.isEmpty())
        m_options.defaultFolder = Recorder::defaultWindowsFolder();
    if (m_options.separator.isNull())
        m_options.separator = QDir::separator();
}

RecordEngine::~RecordEngine()
{
    // The token is cancelled before any stream is aborted or file closed: a download that resumes
    // because of it must already see that the engine is going and leave the members alone.
    m_life.cancel();
    for (const std::shared_ptr<Open> &open : std::exchange(m_open, {})) {
        open->job->cancelled = true;
        if (open->stream)
            open->stream->abort();
        try {
            open->file->close();
        } catch (const RecordFileError &) {
            // The program is ending; nothing is left to report the failure to.
        }
    }
}

QDateTime RecordEngine::now() const
{
    return m_options.clock->now();
}

void RecordEngine::arm(const ScheduledRecording &recording)
{
    // Numbers start at 1, so the 0 that value() gives for an absent id never matches. If an id is
    // armed as 1 and again as 2, the first fire() wakes, finds 2 and ends without starting
    // anything.
    const quint64 generation = ++m_serial;
    m_timers.insert(recording.id, generation);
    detach(fire(recording, generation), QStringLiteral("Recordings"));
}

void RecordEngine::cancel(const QString &id)
{
    // An id may be waiting for its time, for its address or for its stream; each table covers one
    // of these phases, so all three are cleared.
    m_timers.remove(id);
    m_resolving.remove(id);
    if (const std::shared_ptr<RecordJob> job = m_jobs.take(id))
        job->cancelled = true;
}

QCoro::Task<void> RecordEngine::fire(ScheduledRecording recording, quint64 generation)
{
    const CancelToken alive = m_life.token();
    Timers *timers = m_options.timers;
    const auto pending = [&] { return !alive.cancelled() && m_timers.value(recording.id) == generation; };
    // At least one turn of the timers, so arming never starts a download inside the call.
    bool waited = false;
    while (pending()) {
        const qint64 left = now().msecsTo(recording.start);
        if (left <= 0 && waited)
            break;
        waited = true;
        // The clock is read again after each step, so a clock that was changed is noticed within
        // one step. With the default limit of an hour, a start 150 minutes away is reached in
        // sleeps of 60, 60 and 30 minutes; a start already past sleeps 0 ms once.
        const auto step = std::chrono::milliseconds(std::clamp<qint64>(left, 0, m_options.limits.longestTimerStep.count()));
        co_await timers->sleep(step);
    }
    if (!pending())
        co_return;
    co_await run(std::move(recording));
}

QCoro::Task<void> RecordEngine::run(ScheduledRecording recording)
{
    const CancelToken alive = m_life.token();
    const QString id = recording.id;
    m_timers.remove(id);
    // A copy, because the member may be replaced or destroyed while the address is awaited.
    const UrlFor resolveUrl = m_resolveUrl;
    if (!resolveUrl)
        co_return;
    const quint64 ticket = ++m_serial;
    m_resolving.insert(id, ticket);
    std::optional<QString> address;
    try {
        auto resolve = resolveUrl(recording.channelKey);
        address = co_await std::move(resolve);
    } catch (...) {
        // Only this start's own ticket is removed; a later start of the same id has a different
        // one.
        if (!alive.cancelled() && m_resolving.value(id) == ticket)
            m_resolving.remove(id);
        throw;
    }
    if (alive.cancelled())
        co_return;
    // A cancel while the address was asked for took the entry off the schedule: nothing starts.
    const bool wanted = m_resolving.value(id) == ticket;
    if (wanted)
        m_resolving.remove(id);
    if (!wanted || !address || m_jobs.contains(id))
        co_return;

    auto job = std::make_shared<RecordJob>();
    m_jobs.insert(id, job);
    const QString folder = recording.folder.isEmpty() ? m_options.defaultFolder : recording.folder;
    const QString file = folder + m_options.separator + recording.file;
    const QString first = DesktopRecorder::tsUrl(*address);
    const QString channelKey = recording.channelKey;
    NextAddress next = [resolveUrl, channelKey, first] { return askAgain(resolveUrl, channelKey, first); };

    std::exception_ptr failure;
    try {
        auto download = record(first, file, recording.end, job, std::move(next));
        co_await std::move(download);
    } catch (...) {
        // Kept instead of handled here, because co_await is not allowed inside a catch block and
        // m_finished has to be awaited after a failed download too.
        failure = std::current_exception();
    }
    // Closing the program stops downloads and leaves their entries for the next start.
    if (alive.cancelled())
        co_return;
    // cancel() may have taken this job out and a newer download of the same id may be in its
    // place, which must stay.
    if (m_jobs.value(id) == job)
        m_jobs.remove(id);
    // The copy keeps the callback alive should the engine be destroyed during the wait; from there
    // on only locals are used.
    Finished finished = m_finished;
    if (finished) {
        auto done = finished(recording);
        co_await std::move(done);
    }
    if (failure)
        std::rethrow_exception(failure);
}

// Running out of attempts is no failure: the bytes written so far are answered. HttpError leads to
// another attempt, while a failure of the file leaves the loop at once and is raised after the
// file is closed.
QCoro::Task<qint64> RecordEngine::record(QString url, QString file, QDateTime end, std::shared_ptr<RecordJob> job,
                                         NextAddress next)
{
    // The token and the options are copied into the coroutine's frame, since the loop may resume
    // after the engine is gone.
    const CancelToken alive = m_life.token();
    const Clock *clock = m_options.clock;
    Timers *timers = m_options.timers;
    const RecordLimits limits = m_options.limits;
    const FreeBytes freeBytes = m_options.freeBytes;
    const ClientFactory clients = m_options.clients;
    const QString folder = QFileInfo(file).absolutePath();

    auto output = std::make_shared<RecordFile>(file);
    auto open = std::make_shared<Open>(Open{job, output, {}});
    m_open.push_back(open);
    const auto forget = [&] {
        if (!alive.cancelled())
            m_open.remove(open);
    };

    qint64 written = 0;
    qint64 sinceCheck = 0;
    // The end itself is outside the recording: at exactly `end` the loop stops.
    const auto over = [&] { return alive.cancelled() || job->cancelled || clock->now() >= end; };
    try {
        for (int attempt = 0; attempt < limits.attempts && !over(); ++attempt) {
            QString address = url;
            if (attempt > 0 && next) {
                auto ask = next();
                address = co_await std::move(ask);
                if (over())
                    break;
            }
            const QUrl target(address);
            // Stays true for a refused address, a status other than 200 or an HttpError, even one
            // in mid-body. A body that simply ends leaves it false, so the next attempt follows
            // without a pause.
            bool failed = true;
            if (fetchable(target)) {
                std::unique_ptr<HttpClient> client = clients();
                HttpRequest request;
                request.url = target;
                request.headers = {{QByteArrayLiteral("User-Agent"), QByteArrayLiteral("Luro")}};
                request.limits = HttpLimits{.maxBytes = 0,
                                            .connectTimeout = limits.headWait,
                                            .headTimeout = limits.headWait,
                                            .idleTimeout = limits.chunkGap,
                                            .totalTimeout = std::chrono::milliseconds(0)};
                std::unique_ptr<HttpStream> stream = client->open(std::move(request));
                open->stream = stream.get();
                try {
                    const HttpHead head = co_await stream->head();
                    if (!over() && head.status == 200) {
                        failed = false;
                        for (;;) {
                            const std::optional<QByteArray> chunk = co_await stream->nextChunk();
                            // With the engine gone the file is closed and a write would raise. A
                            // cancelled job is not tested here, so the chunk already received is
                            // still written before over() ends the loop.
                            if (!chunk || alive.cancelled())
                                break;
                            // Reading waits for the write: what the stream holds stays bounded.
                            auto writing = output->write(*chunk);
                            co_await std::move(writing);
                            written += chunk->size();
                            sinceCheck += chunk->size();
                            // Counted since the last question, not in all. With the default of
                            // 16,777,216 bytes and chunks of 65,536, the 256th chunk only equals
                            // the limit and the 257th asks.
                            if (sinceCheck > limits.spaceCheckEvery) {
                                // The stream is not read meanwhile: its buffer is bounded, so
                                // the server waits.
                                auto ask = freeBytes(folder);
                                const qint64 free = co_await std::move(ask);
                                // A negative answer means the figure is unknown and the recording
                                // goes on. Cancelling the job, rather than just leaving this loop,
                                // also keeps the outer loop from reconnecting.
                                if (free >= 0 && free < limits.stopBelow)
                                    job->cancelled = true;
                                sinceCheck = 0;
                            }
                            if (over())
                                break;
                        }
                    }
                } catch (const HttpError &) {
                    failed = true;
                }
                // Cleared before the stream is released, and the stream is released before the
                // client that opened it.
                open->stream = nullptr;
                stream.reset();
                client.reset();
            }
            if (failed && !over())
                co_await timers->sleep(limits.failurePause);
        }
    } catch (...) {
        forget();
        try {
            output->close();
        } catch (const RecordFileError &) {
            // The failure that ended the download is the one passed on.
        }
        throw;
    }
    // The engine went while the download ran: it closed the file.
    if (alive.cancelled())
        co_return written;
    // Taken off the list first, because close() may raise and the entry would then stay in m_open.
    forget();
    output->close();
    co_return written;
}
