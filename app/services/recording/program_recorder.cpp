/*
 * Keeps the schedule, the titles and the series rules in three key-value stores and drives the
 * engine that records. A new recording is checked against m_book, put into the store and the book,
 * written, and only then armed in m_engine. m_schedule and m_book describe the same entries, so a
 * change to one needs the matching change to the other. Coroutines that go on using members after
 * a wait take a token from m_life and test it first, which makes them throw once it is cancelled.
 */
#include "services/recording/program_recorder.h"

#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

constexpr auto kScheduleStore = "rec_sched_v1";
constexpr auto kTitleStore = "rec_titles_v1";
constexpr auto kSeriesStore = "rec_series_v1";

KvStore::Options storeOptions(Timers *timers)
{
    KvStore::Options options;
    options.timers = timers;
    return options;
}

// An empty folder stands for the default one, so a recording that names the default folder and one
// that names none compare as equal.
QString resolvedFolder(const QString &folder, const QString &defaultFolder)
{
    return folder.isEmpty() ? defaultFolder : folder;
}

} // namespace

ProgramRecorder::ProgramRecorder() : ProgramRecorder(Options{}) {}

// The stores and the engine are built from m_options, so that member has to stay declared before
// them. The engine's callback goes through cancel(), which takes the recording out of the store
// and the book as well; it captures this object, so it must not be called after the recorder is
// gone.
ProgramRecorder::ProgramRecorder(Options options)
    : m_options(std::move(options)), m_schedule(QString::fromLatin1(kScheduleStore), storeOptions(m_options.storeTimers)),
      m_titles(QString::fromLatin1(kTitleStore), storeOptions(m_options.storeTimers)),
      m_series(QString::fromLatin1(kSeriesStore), storeOptions(m_options.storeTimers)),
      m_engine(m_options.engine, [this](ScheduledRecording recording) { return cancel(std::move(recording)); })
{
}

ProgramRecorder::~ProgramRecorder() = default;

void ProgramRecorder::setUrlFor(UrlFor urlFor)
{
    m_engine.setResolveUrl(std::move(urlFor));
}

QString ProgramRecorder::folderOf(const std::optional<QString> &folder) const
{
    return resolvedFolder(folder.value_or(QString()), m_engine.options().defaultFolder);
}

// scheduled() drops the ended recordings first, so those are not armed again.
QCoro::Task<void> ProgramRecorder::restore()
{
    const CancelToken alive = m_life.token();
    auto read = scheduled();
    const QList<ScheduledRecording> recordings = co_await std::move(read);
    alive.throwIfCancelled();
    for (const ScheduledRecording &recording : recordings)
        m_engine.arm(recording);
}

QCoro::Task<void> ProgramRecorder::loadSchedule()
{
    const CancelToken alive = m_life.token();
    co_await m_schedule.load();
    alive.throwIfCancelled();
    // The book is filled from the store once. Later callers stop here, since both are then kept in
    // step by each change.
    if (m_book.isRead())
        co_return;
    for (const QString &key : m_book.read(m_schedule))
        m_schedule.remove(key);
}

// The book decides which entries have ended and returns their ids; the store then loses the same
// ones. Callers run loadSchedule first, so there is a book to ask.
void ProgramRecorder::dropEnded()
{
    for (const QString &id : m_book.dropEndedBefore(m_engine.options().clock->now().toMSecsSinceEpoch()))
        m_schedule.remove(id);
}

QCoro::Task<QList<ScheduledRecording>> ProgramRecorder::scheduled()
{
    const CancelToken alive = m_life.token();
    auto load = loadSchedule();
    co_await std::move(load);
    alive.throwIfCancelled();
    dropEnded();
    co_return m_book.byStart();
}

qint64 ProgramRecorder::neededBytes(const QDateTime &from, const QDateTime &end)
{
    // The division drops a part of a minute and the added minute makes up for it: 90 seconds give
    // 1, counted as 2 minutes, and a full hour counts as 61. The spare bytes come on top.
    const qint64 minutes = from.msecsTo(end) / 60'000;
    return (minutes + 1) * kBytesPerMinute + kSpareBytes;
}

QString ProgramRecorder::freeFileName(const ScheduledRecording &recording, const QList<ScheduledRecording> &list,
                                      const QString &defaultFolder)
{
    const QString folder = resolvedFolder(recording.folder, defaultFolder);
    QSet<QString> taken;
    for (const ScheduledRecording &other : list) {
        // Names clash only within one folder, and the recording's own entry does not count, so
        // scheduling it again can keep its name.
        if (other.id != recording.id && resolvedFolder(other.folder, defaultFolder) == folder)
            taken.insert(other.file);
    }
    return freeFileName(recording.file, [&taken](const QString &name) { return taken.contains(name); });
}

QString ProgramRecorder::freeFileName(const QString &file, const std::function<bool(const QString &)> &taken)
{
    if (!taken(file))
        return file;
    // The counter goes before "-stamp.ts"; a name without a stamp gets it before ".ts".
    static const QRegularExpression stamped(QStringLiteral("^(.*)(-[0-9]{12}\\.ts)$"));
    // "show-123456789012.ts" splits into "show" and "-123456789012.ts", and its next name is
    // "show-2-123456789012.ts". "show.ts" becomes "show-2.ts", and a name with neither ending gets
    // the counter at its end.
    const QRegularExpressionMatch match = stamped.match(file);
    QString stem = file;
    QString tail;
    if (match.hasMatch()) {
        stem = match.captured(1);
        tail = match.captured(2);
    } else if (stem.endsWith(QLatin1String(".ts"))) {
        stem.chop(3);
        tail = QStringLiteral(".ts");
    }
    // Starts at 2 because the plain name counts as the first. The loop ends only when taken
    // answers false, so that function must leave some number free.
    for (int n = 2;; ++n) {
        const QString candidate = stem + QLatin1Char('-') + QString::number(n) + tail;
        if (!taken(candidate))
            return candidate;
    }
}

// Decides while holding the turn, writes after giving it up and arms last. Conflict and lack of
// space are returned as outcomes; a failed write is thrown after the entry has been taken back.
QCoro::Task<RecordOutcome> ProgramRecorder::schedule(ScheduledRecording recording, int allowedAtOnce)
{
    const CancelToken alive = m_life.token();
    // The checks and the change are made one schedule after another, in call order, so each sees
    // the ones before; the writes that follow are shared by the schedules that wait for them.
    AsyncLane::Turn turn = co_await m_deciding.enter();
    alive.throwIfCancelled();
    auto load = loadSchedule();
    co_await std::move(load);
    alive.throwIfCancelled();
    dropEnded();
    if (!m_book.conflictsFor(recording, allowedAtOnce).isEmpty())
        co_return RecordOutcome::conflict;

    const RecordEngine::Options &engine = m_engine.options();
    // A programme that is already running needs room only for what is left: halfway through an
    // hour that is 30 minutes, not 60.
    const QDateTime from = std::max(recording.start, engine.clock->now());
    const QString folder = folderOf(recording.folder);
    auto ask = engine.freeBytes(folder);
    const qint64 free = co_await std::move(ask);
    alive.throwIfCancelled();
    // A negative figure means the free space is unknown, and then the recording is let through.
    if (free >= 0 && free < neededBytes(from, recording.end))
        co_return RecordOutcome::noSpace;

    // Both stores are read before either changes, so an unreadable one leaves both as they were.
    co_await m_titles.load();
    alive.throwIfCancelled();
    // Time has passed during the waits above, so recordings may have ended since; dropping them
    // again keeps their file names from counting as taken.
    dropEnded();
    recording.file = freeFileName(recording.file, [&](const QString &name) {
        return m_book.fileTaken(folder, name, recording.id, engine.defaultFolder);
    });

    // The earlier entry under this id is kept for takeBack, and the new value is kept to recognise
    // later whether the store still holds this call's entry.
    const QJsonValue replaced = m_schedule.get(recording.id);
    const QJsonValue stored = recording.toJson();
    // From here to the release nothing is awaited, so other work on this thread cannot see the
    // store and the book disagree.
    m_schedule.put(recording.id, stored);
    m_book.put(recording);
    // Uses the final file name, after any counter was added, because files() looks titles up by
    // the name on disk.
    m_titles.put(recording.file, recording.title);
    // Given up before the writes, so the next schedule can decide without waiting for the disk. It
    // already sees this entry in the book.
    turn.release();

    std::exception_ptr failure;
    try {
        auto writeSchedule = m_schedule.commit();
        auto writeTitles = m_titles.commit();
        co_await std::move(writeSchedule);
        co_await std::move(writeTitles);
    } catch (...) {
        // Held back so that the life test below runs before the rollback touches any member.
        failure = std::current_exception();
    }
    alive.throwIfCancelled();
    if (failure) {
        // Not on disk: the entry goes back to what it was, unless a later schedule replaced it.
        if (m_schedule.get(recording.id) == stored)
            takeBack(recording.id, replaced);
        std::rethrow_exception(failure);
    }
    // Armed only once the entry is written, so a recording whose write failed is not started.
    m_engine.arm(recording);
    co_return RecordOutcome::scheduled;
}

// Puts back the entry from before a failed write. If the old value does not read as a recording,
// as with a new id, the id is removed instead. Store and book are changed together in both cases.
void ProgramRecorder::takeBack(const QString &id, const QJsonValue &replaced)
{
    const std::optional<ScheduledRecording> before = ScheduledRecording::fromJson(replaced);
    if (before) {
        m_schedule.put(id, replaced);
        m_book.put(*before);
    } else {
        m_schedule.remove(id);
        m_book.remove(id);
    }
}

// Takes the recording by value because the coroutine outlives the call's first step. The entry
// leaves the store and the book, and the store is flushed, before the engine is told to stop.
QCoro::Task<void> ProgramRecorder::cancel(ScheduledRecording recording)
{
    const CancelToken alive = m_life.token();
    auto load = loadSchedule();
    co_await std::move(load);
    alive.throwIfCancelled();
    m_schedule.remove(recording.id);
    m_book.remove(recording.id);
    co_await m_schedule.flush();
    alive.throwIfCancelled();
    m_engine.cancel(recording.id);
}

// Answers from the book in memory, so it knows only what loadSchedule has read and what was
// changed since.
bool ProgramRecorder::isScheduled(const QString &channelKey, const QDateTime &start) const
{
    return m_book.isScheduled(channelKey, start);
}

bool ProgramRecorder::busy() const
{
    return m_engine.running();
}

QCoro::Task<QList<SeriesRecordingRule>> ProgramRecorder::seriesRules()
{
    const CancelToken alive = m_life.token();
    co_await m_series.load();
    alive.throwIfCancelled();
    // The keys are taken as a list of their own because the loop removes entries that do not read
    // as a rule.
    const QStringList keys = m_series.keys();
    QList<SeriesRecordingRule> rules;
    for (const QString &key : keys) {
        if (std::optional<SeriesRecordingRule> rule = SeriesRecordingRule::fromJson(m_series.get(key)))
            rules << *rule;
        else
            m_series.remove(key);
    }
    // Compares character codes, so capitals come before small letters: "Zoo" sorts ahead of
    // "apple".
    std::stable_sort(rules.begin(), rules.end(),
                     [](const SeriesRecordingRule &a, const SeriesRecordingRule &b) { return a.title < b.title; });
    co_return rules;
}

QCoro::Task<void> ProgramRecorder::saveSeriesRule(SeriesRecordingRule rule)
{
    const CancelToken alive = m_life.token();
    co_await m_series.load();
    alive.throwIfCancelled();
    // Stored under the rule's id, so saving a rule again replaces it.
    m_series.put(rule.id, rule.toJson());
    co_await m_series.flush();
}

QCoro::Task<void> ProgramRecorder::removeSeriesRule(QString ruleId)
{
    const CancelToken alive = m_life.token();
    co_await m_series.load();
    alive.throwIfCancelled();
    m_series.remove(ruleId);
    co_await m_series.flush();
}

// Works on the list scheduled() returned, so cancelling entries does not disturb the loop. The
// rule goes last: if a cancellation throws, the rule is still there and the call can be repeated.
QCoro::Task<void> ProgramRecorder::cancelSeries(QString ruleId)
{
    const CancelToken alive = m_life.token();
    auto read = scheduled();
    const QList<ScheduledRecording> list = co_await std::move(read);
    alive.throwIfCancelled();
    for (const ScheduledRecording &recording : list) {
        if (recording.series == ruleId) {
            auto stop = cancel(recording);
            co_await std::move(stop);
            alive.throwIfCancelled();
        }
    }
    auto remove = removeSeriesRule(ruleId);
    co_await std::move(remove);
}

QCoro::Task<QList<Recording>> ProgramRecorder::files(std::optional<QString> folder)
{
    const CancelToken alive = m_life.token();
    co_await m_titles.load();
    alive.throwIfCancelled();
    QList<Recording> found;
    try {
        const QDir dir(folderOf(folder));
        // A folder that does not exist yet gives an empty list, not an error.
        if (!dir.exists())
            co_return found;
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
        for (const QFileInfo &entry : entries) {
            if (!entry.fileName().endsWith(QLatin1String(".ts")))
                continue;
            Recording recording{.path = entry.absoluteFilePath(), .bytes = entry.size(), .modified = entry.lastModified()};
            // Titles are kept by file name without the folder. A file with no stored title is
            // still listed, only without storedTitle.
            const QJsonValue title = m_titles.get(Recording::baseName(recording.path));
            if (title.isString())
                recording.storedTitle = title.toString();
            found << recording;
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const Recording &a, const Recording &b) { return a.modified > b.modified; });
    } catch (...) {
        co_return QList<Recording>();
    }
    co_return found;
}

QCoro::Task<bool> ProgramRecorder::deleteFile(Recording recording, std::optional<QString> folder)
{
    const CancelToken alive = m_life.token();
    // Both paths are made absolute and cleaned before they are compared, so ".." parts are
    // resolved first. The file must lie directly in the folder: for "/rec", "/rec/a.ts" passes,
    // while "/rec/sub/a.ts" and "/rec/../a.ts" do not.
    const QString dir = QDir::cleanPath(QFileInfo(folderOf(folder)).absoluteFilePath());
    const QString path = QDir::cleanPath(QFileInfo(recording.path).absoluteFilePath());
    if (QFileInfo(path).path() != dir || !path.endsWith(QLatin1String(".ts")))
        co_return false;
    if (!QFile::remove(path))
        co_return false;
    // The title is removed only after the file is gone, so a failed delete leaves the recording
    // with its title.
    co_await m_titles.load();
    alive.throwIfCancelled();
    m_titles.remove(Recording::baseName(path));
    co_await m_titles.flush();
    co_return true;
}

QCoro::Task<qint64> ProgramRecorder::freeBytesAt(QString folder)
{
    // An empty folder is measured as the default one.
    auto ask = m_engine.options().freeBytes(folderOf(folder));
    co_return co_await std::move(ask);
}

QString ProgramRecorder::defaultFolder() const
{
    return m_engine.options().defaultFolder;
}
