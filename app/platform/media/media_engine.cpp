/*
 * Runs an mpv core behind a Qt object. startCore() makes the core, on a worker when called through
 * start(), and adopt() then observes its properties and sets the wakeup callback. Engine threads
 * only queue drainEvents() onto the UI thread, which turns events into member state and signals.
 * Requests go out asynchronously under a reply id, and finishReply() completes the promise that
 * the calling coroutine awaits. startRelease() clears m_ctx, fails what is pending and destroys
 * the core on a worker; later requests throw through ensureLive().
 */
#include "platform/media/media_engine.h"

#include "platform/media/mpv_api.h"
#include "platform/media/mpv_library.h"

#include <QCoreApplication>
#include <QCoro/QCoroFuture>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <clocale>
#include <cmath>
#include <cstring>
#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

Q_LOGGING_CATEGORY(lcMediaEngine, "luro.media.engine")

namespace {

using std::chrono::milliseconds;

// Ids of the observed properties, handed back in reply_userdata.
enum class Observed : uint64_t {
    // The values run from 1 to 12 and must stay below kLoadReplyFloor, which keeps them apart from
    // the ids of awaited replies.
    pause = 1,
    timePos,
    duration,
    pausedForCache,
    cacheTime,
    trackList,
    width,
    height,
    subText,
    aid,
    sid,
    volume,
};

// finishReply() ignores ids below this number, so an id meant for an awaited request has to start
// here or above.
constexpr quint64 kLoadReplyFloor = 1000;

// The engine reads numbers the C way; the toolkit may have switched LC_NUMERIC to the user's.
void ensureCNumericLocale()
{
    // A null second argument only asks for the setting. The locale belongs to the whole process,
    // so it is written only when it differs; mpv refuses to create a core under another numeric
    // locale.
    const char *current = std::setlocale(LC_NUMERIC, nullptr);
    if (!current || std::strcmp(current, "C") != 0)
        std::setlocale(LC_NUMERIC, "C");
}

// Released cores are destroyed here, off the UI thread.
QThreadPool &releasePool()
{
    // At most four cores are torn down at once, and further ones wait in the pool's queue until
    // waitForReleases() or a free thread.
    static QThreadPool pool;
    static std::once_flag once;
    std::call_once(once, [] { pool.setMaxThreadCount(4); });
    return pool;
}

// Cores are made and started here, off the UI thread (MediaEngine::start).
QThreadPool &startPool()
{
    // A pool apart from the release pool, so slow teardowns never take the threads that new cores
    // need.
    static QThreadPool pool;
    static std::once_flag once;
    std::call_once(once, [] { pool.setMaxThreadCount(4); });
    return pool;
}

// Cores being destroyed on the release workers.
std::atomic<int> &releasesUnderway()
{
    static std::atomic<int> count{0};
    return count;
}

// Gives the freed memory of the destroyed cores back to the system once the last release under
// way is done (several engines often go together). A core's threads free their pictures and
// buffers into the allocator's heaps, which keep them resident until trimmed. The release waits
// for the trim: a trim that ran on beside the next engines' start would hold their heaps' locks.
void giveBackFreedMemory()
{
    // fetch_sub gives the count before the subtraction, so 1 means the last release. Three
    // releases ending together see 3, 2 and 1, and only the third trims.
    if (releasesUnderway().fetch_sub(1) != 1)
        return;
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// libav sends its log lines to the engine that first set it up; once that engine is gone, the
// lines of every later engine (stream addresses and their logins included) go to standard
// error. An idle core kept while engines exist holds that place, and its lines are dropped.
// The core is made on any thread, before the first engine's core; the count is the UI thread's.
struct LibavLogHolder
{
    std::mutex lock;
    mpv_handle *core = nullptr;
    int liveEngines = 0;
};

LibavLogHolder &libavLogHolder()
{
    static LibavLogHolder holder;
    return holder;
}

void ensureLibavLogHolder()
{
    LibavLogHolder &holder = libavLogHolder();
    // The lock is held until the core is initialized. A second start worker therefore waits here
    // and makes its own engine core only after the holder exists, and two holders cannot arise.
    const std::lock_guard<std::mutex> locked(holder.lock);
    if (holder.core)
        return;
    holder.core = Mpv::create();
    if (!holder.core)
        return;
    for (const char *name : {"config", "terminal", "video", "audio", "load-scripts", "ytdl", "load-stats-overlay",
                             "load-osd-console", "load-auto-profiles"})
        Mpv::set_option_string(holder.core, name, "no");
    // Without a file to play the core would otherwise quit; idle keeps it alive.
    Mpv::set_option_string(holder.core, "idle", "yes");
    // A core that does not start is destroyed and the pointer cleared, so the next engine tries
    // again.
    if (Mpv::initialize(holder.core) < 0)
        Mpv::terminate_destroy(std::exchange(holder.core, nullptr));
}

void letGoOfLibavLog()
{
    LibavLogHolder &holder = libavLogHolder();
    // The holder core stays even at 0; waitForReleases() destroys it. The floor is there because
    // an engine without the library was never counted, yet its destructor comes here too.
    holder.liveEngines = std::max(0, holder.liveEngines - 1);
}

// Rounds to the nearest millisecond: 12.3456 becomes 12346. NaN, infinities and negative values
// become 0, so they never reach the integer conversion.
milliseconds secondsToMs(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0)
        return milliseconds{0};
    return milliseconds(static_cast<qint64>(std::llround(seconds * 1000.0)));
}

QString nodeString(const mpv_node &node)
{
    if (node.format == MPV_FORMAT_STRING && node.u.string)
        return QString::fromUtf8(node.u.string);
    return {};
}

// The result points into the map's own memory and lives no longer than the event that carries it.
const mpv_node *mapValue(const mpv_node &map, const char *key)
{
    if (map.format != MPV_FORMAT_NODE_MAP || !map.u.list)
        return nullptr;
    for (int i = 0; i < map.u.list->num; ++i) {
        if (std::strcmp(map.u.list->keys[i], key) == 0)
            return &map.u.list->values[i];
    }
    return nullptr;
}

QString mapString(const mpv_node &map, const char *key)
{
    const mpv_node *v = mapValue(map, key);
    return v ? nodeString(*v) : QString();
}

// A double is cut towards zero. A missing key and a value of another format both give 0, so
// callers can't tell them from a real 0.
qint64 mapInt(const mpv_node &map, const char *key)
{
    const mpv_node *v = mapValue(map, key);
    if (!v)
        return 0;
    if (v->format == MPV_FORMAT_INT64)
        return v->u.int64;
    if (v->format == MPV_FORMAT_DOUBLE)
        return static_cast<qint64>(v->u.double_);
    return 0;
}

bool mapFlag(const mpv_node &map, const char *key)
{
    const mpv_node *v = mapValue(map, key);
    return v && v->format == MPV_FORMAT_FLAG && v->u.flag;
}

// Copies everything out of the core's memory into Qt types, so the result outlives the event.
// Entries whose type is not video, audio or sub are dropped; the core's order is kept within each
// list.
MediaTracks parseTracks(const mpv_node &list)
{
    MediaTracks tracks;
    if (list.format != MPV_FORMAT_NODE_ARRAY || !list.u.list)
        return tracks;
    for (int i = 0; i < list.u.list->num; ++i) {
        const mpv_node &entry = list.u.list->values[i];
        MediaTrack t;
        t.id = QString::number(mapInt(entry, "id"));
        t.type = mapString(entry, "type");
        t.title = mapString(entry, "title");
        t.language = mapString(entry, "lang");
        t.codec = mapString(entry, "codec");
        t.isDefault = mapFlag(entry, "default");
        t.external = mapFlag(entry, "external");
        t.selected = mapFlag(entry, "selected");
        t.width = static_cast<int>(mapInt(entry, "demux-w"));
        t.height = static_cast<int>(mapInt(entry, "demux-h"));
        t.channels = static_cast<int>(mapInt(entry, "demux-channel-count"));
        if (t.type == QLatin1String("video"))
            tracks.video.append(t);
        else if (t.type == QLatin1String("audio"))
            tracks.audio.append(t);
        else if (t.type == QLatin1String("sub"))
            tracks.subtitle.append(t);
    }
    return tracks;
}

// A line break in either part would begin another header line, and a null would cut the text short
// where it is passed on as a C string. The name is held to more: a colon or space in it would move
// the point where "name: value" divides.
bool headerIsClean(const QString &name, const QString &value)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name + value) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return false;
    }
    for (QChar c : name) {
        if (c == QLatin1Char(':') || c.isSpace())
            return false;
    }
    return true;
}

// Fixed notation with a point and three decimals, whatever the user's locale: 1.5 gives "1.500",
// and a tiny value gives "0.000" instead of an exponent.
QString formatNumber(double value)
{
    return QString::number(value, 'f', 3);
}

// Whether an error line of the engine is about this machine's sound or picture output or its
// video decoding hardware rather than the media, as where there is no sound device or no driver
// for the graphics chip: the media plays on without that output, decoded in software, so the
// line is no error of the stream. The outputs log under "ao" and "vo" (their drivers as
// "ao/alsa", ...), the hardware decoding interfaces under their own names (libva's complaints
// while the OpenGL output probes it come as "vaapi"), and the player core adds one line for
// each output that could not start.
bool aboutThisMachine(const QString &prefix, const QString &text)
{
    for (const QLatin1String module :
         {QLatin1String("ao"), QLatin1String("vo"), QLatin1String("vaapi"), QLatin1String("vdpau")}) {
        // The slash keeps longer names apart: "vo" and "vo/gpu" match, "vorbis" does not.
        if (prefix == module || (prefix.startsWith(module) && prefix.mid(module.size()).startsWith(QLatin1Char('/'))))
            return true;
    }
    return prefix == QLatin1String("cplayer")
        && (text.startsWith(QLatin1String("Could not open/initialize audio device"))
            || text.startsWith(QLatin1String("Error opening/initializing the selected video_out")));
}

} // namespace

// Makes the core in place, so the calling thread waits for its start. When the library or the core
// fails, the object still exists with m_ctx null, and its requests throw.
MediaEngine::MediaEngine(MediaEngineConfig config, QObject *parent) : QObject(parent), m_config(std::move(config))
{
    ensureCNumericLocale();
    if (!MpvLibrary::load()) {
        qCWarning(lcMediaEngine) << "the media engine library is not available:" << MpvLibrary::loadError();
        return;
    }
    ++libavLogHolder().liveEngines;
    // Must come before startCore(), or libav would take this engine's core as the place for its
    // log lines.
    ensureLibavLogHolder();
    adopt(startCore(m_config));
}

// The second half of start(), on the thread that awaited it. The engine gets no parent, so whoever
// receives it from start() owns it.
MediaEngine::MediaEngine(MediaEngineConfig config, StartedCore core) : m_config(std::move(config))
{
    if (!MpvLibrary::isLoaded()) {
        qCWarning(lcMediaEngine) << "the media engine library is not available:" << MpvLibrary::loadError();
        return;
    }
    ++libavLogHolder().liveEngines;
    adopt(core.handle);
}

QCoro::Task<MediaEngine *> MediaEngine::start(MediaEngineConfig config)
{
    // Set before the worker runs, since the core is created there and needs the C numeric locale
    // from the beginning.
    ensureCNumericLocale();
    // The worker has its own copy of the config, which leaves this coroutine free to move its own
    // into the engine afterwards.
    QFuture<mpv_handle *> starting = QtConcurrent::run(&startPool(), [config]() -> mpv_handle * {
        if (!MpvLibrary::load())
            return nullptr;
        ensureLibavLogHolder();
        return startCore(config);
    });
    mpv_handle *handle = co_await starting;
    const StartedCore core{handle};
    // The engine is made even for a null handle, so callers of start() get an object in every
    // outcome and learn of the failure from the first request.
    auto *engine = new MediaEngine(std::move(config), core);
    co_return engine;
}

// Touches no engine object, so it can run on a worker before one exists. The options are set
// between create and initialize because some of them, "config" among them, are only read while the
// core initializes.
mpv_handle *MediaEngine::startCore(const MediaEngineConfig &config)
{
    mpv_handle *ctx = Mpv::create();
    if (!ctx) {
        qCWarning(lcMediaEngine) << "the media engine could not be created";
        return nullptr;
    }
    auto option = [ctx](const char *name, const QString &value) {
        // A refused option is logged and skipped, so a core that lacks one of them still starts.
        if (Mpv::set_option_string(ctx, name, value.toUtf8().constData()) < 0)
            qCWarning(lcMediaEngine) << "engine option refused:" << name;
    };
    option("config", QStringLiteral("no"));
    option("terminal", QStringLiteral("no"));
    option("load-scripts", QStringLiteral("no"));
    option("osc", QStringLiteral("no"));
    option("ytdl", QStringLiteral("no"));
    // The engine's own scripts (statistics overlay, console, automatic profiles) each start a
    // script runtime on a thread of their own; nothing here uses them.
    option("load-stats-overlay", QStringLiteral("no"));
    option("load-osd-console", QStringLiteral("no"));
    option("load-auto-profiles", QStringLiteral("no"));
    option("input-default-bindings", QStringLiteral("no"));
    option("input-vo-keyboard", QStringLiteral("no"));
    // idle keeps the core alive between files, while keep-open off lets a file that ran out send
    // its end event, on which completedChanged depends.
    option("idle", QStringLiteral("yes"));
    option("keep-open", QStringLiteral("no"));
    // This output draws into a render context that the host makes. A file opened before that
    // context exists loses its video track, which rendererReady() picks again.
    option("vo", QStringLiteral("libmpv"));
    // The picture output never waits for a frame's display time on the UI thread.
    option("video-timing-offset", QStringLiteral("0"));
    // Subtitles are drawn by the player's view from "sub-text", never by the engine.
    option("sub-ass", QStringLiteral("no"));
    option("sub-visibility", QStringLiteral("no"));
    option("secondary-sub-visibility", QStringLiteral("no"));
    option("title", config.title);
    // An empty text or a number of 0 or below leaves the core's own default in force, here and in
    // the settings that follow.
    if (!config.audioOutput.isEmpty())
        option("ao", config.audioOutput);
    if (config.bufferBytes > 0)
        option("demuxer-max-bytes", QString::number(config.bufferBytes));
    if (config.decoderThreads > 0)
        option("vd-lavc-threads", QString::number(config.decoderThreads));
    if (!config.protocolWhitelist.isEmpty()) {
        // The list goes over as a map node and not as text: in the text form of this option commas
        // separate the entries, so "http,https" would be cut in two. The byte array, key and nodes
        // are locals that must live until set_option returns.
        const QByteArray list = config.protocolWhitelist.join(QLatin1Char(',')).toUtf8();
        char key[] = "protocol_whitelist";
        char *keys[] = {key};
        mpv_node value;
        value.format = MPV_FORMAT_STRING;
        value.u.string = const_cast<char *>(list.constData());
        mpv_node_list entries{1, &value, keys};
        mpv_node map;
        map.format = MPV_FORMAT_NODE_MAP;
        map.u.list = &entries;
        if (Mpv::set_option(ctx, "demuxer-lavf-o", MPV_FORMAT_NODE, &map) < 0)
            qCWarning(lcMediaEngine) << "engine protocol whitelist refused";
    }
    const QByteArray level = config.logLevel.isEmpty() ? QByteArrayLiteral("error") : config.logLevel.toUtf8();
    // Asked for before initialize, so messages of the start itself are kept for the event queue.
    Mpv::request_log_messages(ctx, level.constData());

    if (Mpv::initialize(ctx) < 0) {
        qCWarning(lcMediaEngine) << "the media engine could not be started";
        // A created handle has to be destroyed even when it never started; the caller sees null,
        // as for a failed creation.
        Mpv::terminate_destroy(ctx);
        return nullptr;
    }
    return ctx;
}

void MediaEngine::adopt(mpv_handle *core)
{
    m_ctx = core;
    if (!m_ctx)
        return;
    // The format asked for here must match the reader used in handlePropertyChange(); with another
    // format the value reads there as 0, false or empty. The core also reports each property once
    // after it is observed, which fills the initial state.
    auto observe = [this](Observed id, const char *name, mpv_format format) {
        Mpv::observe_property(m_ctx, static_cast<uint64_t>(id), name, format);
    };
    observe(Observed::pause, "pause", MPV_FORMAT_FLAG);
    observe(Observed::timePos, "time-pos", MPV_FORMAT_DOUBLE);
    observe(Observed::duration, "duration", MPV_FORMAT_DOUBLE);
    observe(Observed::pausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    observe(Observed::cacheTime, "demuxer-cache-time", MPV_FORMAT_DOUBLE);
    observe(Observed::trackList, "track-list", MPV_FORMAT_NODE);
    observe(Observed::width, "width", MPV_FORMAT_INT64);
    observe(Observed::height, "height", MPV_FORMAT_INT64);
    observe(Observed::subText, "sub-text", MPV_FORMAT_STRING);
    observe(Observed::aid, "aid", MPV_FORMAT_STRING);
    observe(Observed::sid, "sid", MPV_FORMAT_STRING);
    observe(Observed::volume, "volume", MPV_FORMAT_DOUBLE);
    Mpv::set_wakeup_callback(m_ctx, &MediaEngine::onWakeup, this);

    // One connection serves the whole process, since waitForReleases() covers the shared pools and
    // not a single engine.
    static std::once_flag exitHook;
    std::call_once(exitHook, [] {
        if (auto *app = QCoreApplication::instance())
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { MediaEngine::waitForReleases(); });
    });
}

MediaEngine::~MediaEngine()
{
    // Does not wait for the core: it is torn down on the release pool after this object is gone.
    // If release() was called earlier, this does nothing.
    startRelease();
    letGoOfLibavLog();
}

void MediaEngine::onWakeup(void *self)
{
    // Runs on an engine thread: only queue the drain onto the UI thread.
    auto *engine = static_cast<MediaEngine *>(self);
    // Wakeups that come while a drain is queued fold into that one, so a burst of events doesn't
    // flood the UI thread's queue.
    if (engine->m_wakeQueued.exchange(true))
        return;
    // With the engine as the context object, a queued call is dropped if the engine is deleted
    // first.
    QMetaObject::invokeMethod(engine, [engine] { engine->drainEvents(); }, Qt::QueuedConnection);
}

void MediaEngine::drainEvents()
{
    // Cleared before the queue is read: an event that arrives during the loop then queues another
    // drain. Cleared afterwards, a wakeup between the last read and the clearing would be lost and
    // its event left lying.
    m_wakeQueued.store(false);
    QPointer<MediaEngine> self(this);
    // Both are looked at before every read, because the event just handled may have led a slot to
    // delete or release the engine.
    while (self && m_ctx) {
        // A timeout of 0 never blocks and gives MPV_EVENT_NONE when the queue is empty. The
        // event's memory is good only until the next call.
        mpv_event *event = Mpv::wait_event(m_ctx, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

void MediaEngine::handleEvent(const mpv_event &event)
{
    // A slot may delete or release this engine: after each signal, go on only while it runs.
    const QPointer<MediaEngine> self(this);
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event);
        break;
    case MPV_EVENT_SET_PROPERTY_REPLY:
    case MPV_EVENT_COMMAND_REPLY:
        // Property and command replies carry no text here, only the error code.
        finishReply(event.reply_userdata, Reply{event.error, {}, false});
        break;
    case MPV_EVENT_GET_PROPERTY_REPLY: {
        Reply reply{event.error, {}, false};
        const auto *prop = static_cast<const mpv_event_property *>(event.data);
        if (event.error >= 0 && prop && prop->format == MPV_FORMAT_STRING && prop->data) {
            // For a string property data points to a char pointer, not to the characters.
            const char *text = *static_cast<char **>(prop->data);
            reply.text = QString::fromUtf8(text ? text : "");
            // Tells an empty value apart from one that could not be read, which property() reports
            // as no value.
            reply.hasText = true;
        }
        finishReply(event.reply_userdata, reply);
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *msg = static_cast<const mpv_event_log_message *>(event.data);
        if (!msg)
            break;
        const QString level = QString::fromUtf8(msg->level);
        const QString prefix = QString::fromUtf8(msg->prefix);
        // Log lines leave the engine only with their logins blotted out.
        const QString text = redactMediaText(QString::fromUtf8(msg->text).trimmed());
        const QString line = prefix.isEmpty() ? text : prefix + QStringLiteral(": ") + text;
        // Lower numbers are graver in mpv's levels, so this takes in fatal lines too. Lines about
        // the machine's outputs are still sent as logLine, but raise no error.
        const bool isError = msg->log_level <= MPV_LOG_LEVEL_ERROR && !aboutThisMachine(prefix, text);
        Q_EMIT logLine(level, line);
        if (isError && stillRunning(self))
            Q_EMIT errorOccurred(text);
        break;
    }
    case MPV_EVENT_START_FILE:
        // A new file first takes back the completion of the one before, then shows loading, then
        // playing, then fileStarted, so slots of the later signals see the earlier state settled.
        if (m_completed) {
            m_completed = false;
            Q_EMIT completedChanged(false);
            if (!stillRunning(self))
                break;
        }
        setLoading(true);
        if (!stillRunning(self))
            break;
        setPlayingState(true, m_paused);
        if (stillRunning(self))
            Q_EMIT fileStarted();
        break;
    // Comes when playback really begins, after a load as well as after a seek, and so ends the
    // loading that the start of the file set.
    case MPV_EVENT_PLAYBACK_RESTART:
        setLoading(false);
        break;
    case MPV_EVENT_END_FILE: {
        // The event's memory belongs to the core, which a slot may release: copy what is needed.
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        const bool known = end != nullptr;
        // An end event without data gets -1, which is no real reason; it stops the loading and
        // playing state but reports neither completion nor error.
        const int reason = known ? static_cast<int>(end->reason) : -1;
        const int error = known ? end->error : 0;
        setLoading(false);
        if (!stillRunning(self))
            break;
        setPlayingState(false, m_paused);
        if (!known || !stillRunning(self))
            break;
        // Only running out and failing are reported. Other reasons, such as a stop or a file
        // replaced by the next, just leave the engine not playing.
        if (reason == MPV_END_FILE_REASON_EOF) {
            if (!m_completed) {
                m_completed = true;
                Q_EMIT completedChanged(true);
            }
        } else if (reason == MPV_END_FILE_REASON_ERROR) {
            Q_EMIT errorOccurred(QString::fromUtf8(Mpv::error_string(error)));
        }
        break;
    }
    case MPV_EVENT_SHUTDOWN:
        // The core is quitting on its own. Releasing it clears m_ctx, which also ends the loop in
        // drainEvents().
        startRelease();
        break;
    default:
        break;
    }
}

bool MediaEngine::stillRunning(const QPointer<MediaEngine> &self)
{
    // The pointer is null once the engine is deleted, and m_ctx is null once it is released; in
    // either case the rest of an event's work is skipped.
    return self && self->m_ctx;
}

void MediaEngine::handlePropertyChange(const mpv_event &event)
{
    const auto *prop = static_cast<const mpv_event_property *>(event.data);
    if (!prop)
        return;
    // A property without a value, such as the duration with no file open, comes with
    // MPV_FORMAT_NONE. The readers below then give 0, false or an empty text, which resets the
    // member.
    const bool has = prop->format != MPV_FORMAT_NONE && prop->data;
    auto asDouble = [&] { return has && prop->format == MPV_FORMAT_DOUBLE ? *static_cast<double *>(prop->data) : 0.0; };
    auto asFlag = [&] { return has && prop->format == MPV_FORMAT_FLAG && *static_cast<int *>(prop->data) != 0; };
    auto asInt = [&] { return has && prop->format == MPV_FORMAT_INT64 ? *static_cast<int64_t *>(prop->data) : 0; };
    auto asString = [&] {
        if (!has || prop->format != MPV_FORMAT_STRING)
            return QString();
        const char *text = *static_cast<char **>(prop->data);
        return QString::fromUtf8(text ? text : "");
    };

    switch (static_cast<Observed>(event.reply_userdata)) {
    case Observed::pause:
        // Only the pause half changes here; without an active file the engine stays not playing
        // whatever the flag says.
        setPlayingState(m_fileActive, asFlag());
        break;
    case Observed::timePos: {
        const milliseconds p = secondsToMs(asDouble());
        if (p != m_position) {
            m_position = p;
            Q_EMIT positionChanged(p);
        }
        break;
    }
    case Observed::duration: {
        const milliseconds d = secondsToMs(asDouble());
        if (d != m_duration) {
            m_duration = d;
            Q_EMIT durationChanged(d);
        }
        break;
    }
    case Observed::pausedForCache: {
        // Measured through buffering() before and after, as in setLoading(), so the signal goes
        // out only when its result really changes.
        const bool before = buffering();
        m_pausedForCache = asFlag();
        if (buffering() != before)
            Q_EMIT bufferingChanged(buffering());
        break;
    }
    case Observed::cacheTime: {
        const milliseconds b = secondsToMs(asDouble());
        if (b != m_bufferedPosition) {
            m_bufferedPosition = b;
            Q_EMIT bufferedPositionChanged(b);
        }
        break;
    }
    case Observed::trackList: {
        MediaTracks tracks = has && prop->format == MPV_FORMAT_NODE ? parseTracks(*static_cast<mpv_node *>(prop->data))
                                                                    : MediaTracks{};
        // The core can report the list again without a change that matters here; comparing first
        // spares the listeners a repeat.
        if (!(tracks == m_tracks)) {
            m_tracks = std::move(tracks);
            Q_EMIT tracksChanged(m_tracks);
        }
        break;
    }
    case Observed::width:
    case Observed::height: {
        const int value = static_cast<int>(asInt());
        // Width and height come as separate events, each with its own signal. Going from 1280x720
        // to 1920x1080 can therefore pass through 1920x720, and listeners must bear that.
        int &slot = static_cast<Observed>(event.reply_userdata) == Observed::width ? m_videoWidth : m_videoHeight;
        if (value != slot) {
            slot = value;
            Q_EMIT videoSizeChanged(m_videoWidth, m_videoHeight);
        }
        break;
    }
    case Observed::subText: {
        const QString text = asString();
        if (text != m_subtitleText) {
            m_subtitleText = text;
            Q_EMIT subtitleTextChanged(text);
        }
        break;
    }
    case Observed::aid:
        m_audioTrack = asString();
        break;
    case Observed::sid:
        m_subtitleTrack = asString();
        break;
    case Observed::volume:
        // Without a value the last volume is kept, where the other properties fall back to zero.
        if (has)
            m_volume = asDouble();
        break;
    }
}

void MediaEngine::setPlayingState(bool fileActive, bool paused)
{
    // Both members are stored before the signal, so a slot that asks the engine sees the new
    // state. The signal is sent only when active and not paused changes as a whole.
    m_fileActive = fileActive;
    m_paused = paused;
    const bool playing = fileActive && !paused;
    if (playing != m_playing) {
        m_playing = playing;
        Q_EMIT playingChanged(playing);
    }
}

void MediaEngine::setLoading(bool loading)
{
    const bool before = buffering();
    m_loading = loading;
    if (buffering() != before)
        Q_EMIT bufferingChanged(buffering());
}

std::pair<quint64, MediaEngine::ReplyFuture> MediaEngine::newReply()
{
    // The promise is entered in m_pending before the request is sent, so a reply event and an
    // immediate refusal find it in the same way.
    const quint64 id = m_nextReply++;
    auto promise = std::make_shared<QPromise<Reply>>();
    promise->start();
    ReplyFuture future = promise->future();
    m_pending.insert(id, std::move(promise));
    return {id, future};
}

void MediaEngine::finishReply(quint64 id, Reply reply)
{
    if (id < kLoadReplyFloor)
        return;
    // take() removes the entry, so a promise is finished once at most, and a reply with an unknown
    // id is ignored.
    auto promise = m_pending.take(id);
    if (!promise)
        return;
    promise->addResult(std::move(reply));
    promise->finish();
}

void MediaEngine::failPendingReplies()
{
    // The map is emptied before anything finishes, so code that reacts to a finished promise
    // doesn't change the map being walked.
    const auto pending = std::exchange(m_pending, {});
    for (const auto &promise : pending) {
        // This error code is what the awaiting methods turn into "The player has been closed.", so
        // it must differ from an ordinary refusal.
        promise->addResult(Reply{MPV_ERROR_UNINITIALIZED, {}, false});
        promise->finish();
    }
}

void MediaEngine::ensureLive() const
{
    if (!m_ctx)
        throw MediaEngineError(QStringLiteral("The player has been closed."));
}

MediaEngine::ReplyFuture MediaEngine::setPropertyAsync(const QString &name, const QString &value)
{
    ensureLive();
    auto [id, future] = newReply();
    const QByteArray n = name.toUtf8();
    QByteArray v = value.toUtf8();
    // mpv takes a string value through a pointer to a char pointer and copies it during the call,
    // so locals suffice.
    char *data = v.data();
    const int rc = Mpv::set_property_async(m_ctx, id, n.constData(), MPV_FORMAT_STRING, &data);
    // A request refused on the spot gets no reply event. Finishing the promise here keeps its
    // awaiter from waiting until the release; the other senders do the same.
    if (rc < 0)
        finishReply(id, Reply{rc, {}, false});
    return future;
}

MediaEngine::ReplyFuture MediaEngine::commandAsync(const QStringList &args)
{
    ensureLive();
    auto [id, future] = newReply();
    // Owns the texts that argv points into, so it must stay unchanged until command_async returns.
    QList<QByteArray> bytes;
    bytes.reserve(args.size());
    for (const QString &a : args)
        bytes.append(a.toUtf8());
    std::vector<const char *> argv;
    argv.reserve(bytes.size() + 1);
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    // The argument array has no length; mpv reads up to this null.
    argv.push_back(nullptr);
    const int rc = Mpv::command_async(m_ctx, id, argv.data());
    if (rc < 0)
        finishReply(id, Reply{rc, {}, false});
    return future;
}

QCoro::Task<MediaEngine::Reply> MediaEngine::replyOf(ReplyFuture future)
{
    // The engine can be deleted during the wait, so after it only this pointer and locals are
    // used. A reply is then marked as closed, even if the request had succeeded.
    QPointer<MediaEngine> self = this;
    Reply reply = co_await future;
    if (!self)
        reply.error = MPV_ERROR_UNINITIALIZED;
    co_return reply;
}

QCoro::Task<void> MediaEngine::awaitSet(ReplyFuture future)
{
    QCoro::Task<Reply> waiting = replyOf(std::move(future));
    const Reply reply = co_await std::move(waiting);
    if (reply.error == MPV_ERROR_UNINITIALIZED)
        throw MediaEngineError(QStringLiteral("The player has been closed."));
    // A value the engine rejects is not a failure of the call.
}

QCoro::Task<void> MediaEngine::setProperty(QString name, QString value)
{
    QCoro::Task<void> set = awaitSet(setPropertyAsync(name, value));
    co_await std::move(set);
}

// Unlike setProperty(), tells the caller whether the core took the value: a rejected one gives
// false, a closed player still throws.
QCoro::Task<bool> MediaEngine::setPropertyChecked(QString name, QString value)
{
    QCoro::Task<Reply> waiting = replyOf(setPropertyAsync(name, value));
    const Reply reply = co_await std::move(waiting);
    if (reply.error == MPV_ERROR_UNINITIALIZED)
        throw MediaEngineError(QStringLiteral("The player has been closed."));
    co_return reply.error >= 0;
}

QCoro::Task<std::optional<QString>> MediaEngine::property(QString name)
{
    ensureLive();
    const std::pair<quint64, ReplyFuture> request = newReply();
    const QByteArray n = name.toUtf8();
    const int rc = Mpv::get_property_async(m_ctx, request.first, n.constData(), MPV_FORMAT_STRING);
    if (rc < 0)
        finishReply(request.first, Reply{rc, {}, false});
    QCoro::Task<Reply> waiting = replyOf(request.second);
    const Reply reply = co_await std::move(waiting);
    // Checked before other errors, or a closed player would look like a property that has no
    // value.
    if (reply.error == MPV_ERROR_UNINITIALIZED)
        throw MediaEngineError(QStringLiteral("The player has been closed."));
    if (reply.error < 0 || !reply.hasText)
        co_return std::nullopt;
    co_return reply.text;
}

// Runs before anything is sent. loadfile and loadlist are refused for both origins, since files
// are loaded through open() and openBuiltIn(), which also set headers and pause state. The
// commands that add a track need an address as their second entry, and it must pass the same check
// as in open().
void MediaEngine::checkCommand(const QStringList &args, MediaOrigin origin)
{
    if (args.isEmpty())
        throw MediaEngineError(QStringLiteral("The player refused the command."));
    const QString &name = args.first();
    static const QStringList loading{QStringLiteral("loadfile"), QStringLiteral("loadlist")};
    static const QStringList adding{QStringLiteral("sub-add"), QStringLiteral("audio-add"), QStringLiteral("video-add")};
    if (loading.contains(name))
        throw MediaEngineError(QStringLiteral("The player refused the command."));
    if (adding.contains(name) && (args.size() < 2 || !mayOpenMediaAddress(args.at(1), origin)))
        throw MediaEngineError(QStringLiteral("This address can't be played."));
}

QCoro::Task<void> MediaEngine::command(QStringList args, MediaOrigin origin)
{
    ensureLive();
    checkCommand(args, origin);
    QCoro::Task<Reply> waiting = replyOf(commandAsync(args));
    const Reply reply = co_await std::move(waiting);
    if (reply.error < 0)
        throw MediaEngineError(QStringLiteral("The player refused the command."));
}

QCoro::Task<void> MediaEngine::open(MediaOpenRequest request)
{
    ensureLive();
    // Refusing before load() leaves the current file, its headers and the pause state as they are.
    if (!mayOpenMediaAddress(request.address, request.origin))
        throw MediaEngineError(QStringLiteral("This address can't be played."));
    QCoro::Task<void> loading = load(request.address, request.headers, request.start, request.play);
    co_await std::move(loading);
}

QCoro::Task<void> MediaEngine::openBuiltIn(BuiltInMedia media, bool play)
{
    // No address check follows, since the caller picks a BuiltInMedia and doesn't pass an address
    // text.
    ensureLive();
    QCoro::Task<void> loading = load(QString::fromUtf8(media.address()), {}, std::nullopt, play);
    co_await std::move(loading);
}

QCoro::Task<void> MediaEngine::load(QString address, QList<QPair<QString, QString>> headers,
                                    std::optional<milliseconds> start, bool play)
{
    // Sent ahead of the load, as the core uses the headers in force when it opens the file. An
    // empty list is sent too and clears those of the file before.
    setHeaders(headers);
    QCoro::Task<Reply> waiting = replyOf(startLoad(address, start, play));
    // The reply tells that the core accepted the load, not that the media opened. A stream that
    // fails later is reported through errorOccurred at its end event.
    const Reply reply = co_await std::move(waiting);
    if (reply.error == MPV_ERROR_UNINITIALIZED)
        throw MediaEngineError(QStringLiteral("The player has been closed."));
    if (reply.error < 0)
        throw MediaEngineError(QString::fromUtf8(Mpv::error_string(reply.error)));
}

MediaEngine::ReplyFuture MediaEngine::startLoad(const QString &address, std::optional<milliseconds> start, bool play)
{
    // Queued before the load, so a file opened with play false is already paused when it begins.
    // Nobody waits for this reply.
    setPropertyAsync(QStringLiteral("pause"), play ? QStringLiteral("no") : QStringLiteral("yes"));
    // The start position is an option of this file alone, so it never carries over to the next.
    QList<QByteArray> keys{"name", "url", "flags"};
    QList<QByteArray> texts{"loadfile", address.toUtf8(), "replace"};
    if (start) {
        keys.append("options");
        // 90500 ms gives "start=90.500", and a negative position starts at 0.
        texts.append("start=" + formatNumber(static_cast<double>(std::max<qint64>(0, start->count())) / 1000.0).toUtf8());
    }
    std::vector<char *> keyPointers;
    std::vector<mpv_node> values(texts.size());
    // The nodes borrow the buffers of keys and texts. Neither list, nor values, may change from
    // here until the command has been sent.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        keyPointers.push_back(keys[i].data());
        values[i].format = MPV_FORMAT_STRING;
        values[i].u.string = texts[i].data();
    }
    mpv_node_list list{static_cast<int>(values.size()), values.data(), keyPointers.data()};
    mpv_node command;
    command.format = MPV_FORMAT_NODE_MAP;
    command.u.list = &list;
    auto [id, future] = newReply();
    const int rc = Mpv::command_node_async(m_ctx, id, &command);
    if (rc < 0)
        finishReply(id, Reply{rc, {}, false});
    return future;
}

void MediaEngine::setHeaders(const QList<QPair<QString, QString>> &headers)
{
    // The headers go over as a list, so a comma inside a value never splits it.
    QList<QByteArray> lines;
    for (const auto &header : headers) {
        // An unfit header is left out by itself; the others still go.
        if (headerIsClean(header.first, header.second))
            lines.append((header.first + QStringLiteral(": ") + header.second).toUtf8());
    }
    std::vector<mpv_node> values(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        values[i].format = MPV_FORMAT_STRING;
        values[i].u.string = const_cast<char *>(lines[i].constData());
    }
    mpv_node_list list{static_cast<int>(values.size()), values.data(), nullptr};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    // The future is not awaited, but the entry is still needed so that the reply has something to
    // finish and remove.
    const auto request = newReply();
    const int rc = Mpv::set_property_async(m_ctx, request.first, "http-header-fields", MPV_FORMAT_NODE, &node);
    if (rc < 0)
        finishReply(request.first, Reply{rc, {}, false});
}

QCoro::Task<void> MediaEngine::play()
{
    QCoro::Task<void> set = setProperty(QStringLiteral("pause"), QStringLiteral("no"));
    co_await std::move(set);
}

QCoro::Task<void> MediaEngine::pause()
{
    QCoro::Task<void> set = setProperty(QStringLiteral("pause"), QStringLiteral("yes"));
    co_await std::move(set);
}

QCoro::Task<void> MediaEngine::playOrPause()
{
    QString value = QStringLiteral("yes");
    // m_paused is the state the core last reported, not the last one asked for.
    if (m_paused)
        value = QStringLiteral("no");
    QCoro::Task<void> set = setProperty(QStringLiteral("pause"), value);
    co_await std::move(set);
}

MediaEngine::ReplyFuture MediaEngine::startSeek(milliseconds position)
{
    // A negative position goes to the beginning; 1500 ms is sent as "1.500".
    const double seconds = static_cast<double>(std::max<qint64>(0, position.count())) / 1000.0;
    return commandAsync({QStringLiteral("seek"), formatNumber(seconds), QStringLiteral("absolute")});
}

QCoro::Task<void> MediaEngine::seek(milliseconds position)
{
    QCoro::Task<Reply> waiting = replyOf(startSeek(position));
    const Reply reply = co_await std::move(waiting);
    // Only a closed player throws. A seek that the core refuses, as with no file open, passes
    // silently.
    if (reply.error == MPV_ERROR_UNINITIALIZED)
        throw MediaEngineError(QStringLiteral("The player has been closed."));
}

QCoro::Task<void> MediaEngine::setVolume(double volume)
{
    // 130 becomes 100 and -5 becomes 0. NaN and infinities give 100, since clamp has no sensible
    // answer for NaN.
    const double v = std::isfinite(volume) ? std::clamp(volume, 0.0, 100.0) : 100.0;
    // Stored at once, so a reader sees the new volume before the core reports it back.
    m_volume = v;
    QCoro::Task<void> set = setProperty(QStringLiteral("volume"), formatNumber(v));
    co_await std::move(set);
}

QCoro::Task<void> MediaEngine::setRate(double rate)
{
    // A speed that makes no sense is ignored without an error, and leaves the current speed alone.
    if (!std::isfinite(rate) || rate <= 0)
        co_return;
    QCoro::Task<void> set = setProperty(QStringLiteral("speed"), formatNumber(rate));
    co_await std::move(set);
}

QCoro::Task<void> MediaEngine::setAudioTrack(QString id)
{
    QCoro::Task<void> set = setProperty(QStringLiteral("aid"), id);
    co_await std::move(set);
}

QCoro::Task<void> MediaEngine::setSubtitleTrack(QString id)
{
    QCoro::Task<void> set = setProperty(QStringLiteral("sid"), id);
    co_await std::move(set);
}

void MediaEngine::attachRenderer(VideoRenderAttachment *renderer)
{
    // The renderer is borrowed, and startRelease() calls it, so it has to detach before it is
    // destroyed.
    m_renderer = renderer;
}

void MediaEngine::detachRenderer(VideoRenderAttachment *renderer)
{
    // A renderer that detaches late, after another took its place, must not remove its successor.
    if (m_renderer == renderer)
        m_renderer = nullptr;
}

void MediaEngine::rendererReady()
{
    if (!m_ctx || !m_fileActive || m_tracks.video.isEmpty())
        return;
    // A video track that could not start for want of a picture output is off now; pick it again.
    const bool anySelected = std::any_of(m_tracks.video.cbegin(), m_tracks.video.cend(),
                                         [](const MediaTrack &t) { return t.selected; });
    // If a video track is already selected nothing is sent, which avoids restarting a picture that
    // works.
    if (!anySelected)
        setPropertyAsync(QStringLiteral("vid"), m_tracks.video.first().id);
}

void MediaEngine::startRelease()
{
    // The destructor, release() and the core's own shutdown all lead here, and only the first may
    // tear down.
    if (m_releaseStarted)
        return;
    m_releaseStarted = true;
    // No event is read once m_ctx is gone, so waiting coroutines would otherwise never continue.
    failPendingReplies();
    mpv_render_context *render = nullptr;
    if (m_renderer) {
        // The picture output must let go of the core before the core goes.
        VideoRenderAttachment *renderer = std::exchange(m_renderer, nullptr);
        render = renderer->releaseRenderContext();
    }
    // Cleared before the teardown is queued, so no further request or event read can touch a core
    // that a worker is destroying.
    mpv_handle *ctx = std::exchange(m_ctx, nullptr);
    if (ctx) {
        // The callback carries this object as its argument, and the object may be gone long before
        // the core is.
        Mpv::set_wakeup_callback(ctx, nullptr, nullptr);
        // Freeing the render context waits for the engine's picture thread: off the UI thread too.
        releasesUnderway().fetch_add(1);
        // Captures only the two handles, never the engine. The render context is freed first, as
        // mpv requires it gone before the core is destroyed.
        m_releaseDone = QtConcurrent::run(&releasePool(), [ctx, render] {
            if (render)
                Mpv::render_context_free(render);
            Mpv::terminate_destroy(ctx);
            giveBackFreedMemory();
        });
    } else {
        // Without a core there is nothing to wait for, and release() returns at once.
        m_releaseDone = QtFuture::makeReadyFuture();
    }
    setPlayingState(false, m_paused);
    Q_EMIT released();
}

QCoro::Task<void> MediaEngine::release()
{
    startRelease();
    // A copy in the coroutine's frame, so the wait outlives the engine if that is deleted
    // meanwhile. A second call waits for the same teardown.
    QFuture<void> done = m_releaseDone;
    co_await done;
}

void MediaEngine::waitForReleases()
{
    // Starts are awaited first, so no worker is still creating a core, or the log holder, when the
    // holder is looked at below.
    startPool().waitForDone();
    releasePool().waitForDone();
    LibavLogHolder &holder = libavLogHolder();
    const std::lock_guard<std::mutex> locked(holder.lock);
    // While an engine is still counted the holder has to stay, to go on catching libav's lines.
    if (holder.liveEngines == 0 && holder.core)
        Mpv::terminate_destroy(std::exchange(holder.core, nullptr));
}
