// Reminders of coming programmes, smart recordings from the catch-up archive, and the file
// recordings the series rules ask for.
#include "state/catalogues.h"
#include "state/reminders.h"

#include "state/app_state.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/fnv.h"
#include "platform/timers.h"
#include "services/guide/epg_service.h"
#include "services/guide/guide_index.h"
#include "services/recording/desktop_recorder.h"
#include "services/settings/settings_store.h"
#include "services/storage/kv_store.h"
#include "state/playables.h"
#include "state/sources.h"

#include <QJsonObject>

#include <algorithm>
#include <map>

namespace {

// Epoch milliseconds are the unit of the stored "s" and "e" numbers and of the candidate keys in
// refreshSeriesRecordings, so a time zone plays no part in them.
qint64 ms(const QDateTime &time)
{
    return time.toMSecsSinceEpoch();
}

// Reminder ids, smart recording ids and the taken marks of the series refresh share this format.
// The ids are also store keys, so another format would no longer match the entries already saved.
QString markOf(const QString &channelKey, const QDateTime &start)
{
    return RecordingIds::mark(channelKey, start);
}

// JSON numbers arrive as doubles, so the round trip through qint64 shows whether there is a
// fraction: 1500 comes back equal and passes, 1500.5 comes back as 1500 and fails.
bool wholeNumber(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == double(qint64(value.toDouble()));
}

// The id is left out because it is the store key, which smartFromJson gets separately. An optional
// that is not set gets no entry, and optionalText reads a missing entry back as none.
QJsonObject toJson(const SmartRecording &recording)
{
    QJsonObject object{{QStringLiteral("c"), recording.channelKey},
                       {QStringLiteral("t"), recording.title},
                       {QStringLiteral("s"), ms(recording.start)},
                       {QStringLiteral("e"), ms(recording.end)}};
    if (recording.sourceStart)
        object.insert(QStringLiteral("ss"), *recording.sourceStart);
    object.insert(QStringLiteral("ad"), recording.archiveDays);
    if (recording.archiveCommand)
        object.insert(QStringLiteral("ac"), *recording.archiveCommand);
    return object;
}

// A missing or null entry is a valid "none" and leaves ok as it was. Another type clears ok, and
// the empty text returned then must not be used. Since ok is never set to true here, one flag can
// collect the result of several calls.
std::optional<QString> optionalText(const QJsonObject &object, const QString &key, bool &ok)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        ok = false;
    return value.toString();
}

// Refuses the whole entry when one part has the wrong type, and initSmartRecordings then deletes
// it from the store. "ss", "ac" and "ad" may be missing; the other four may not.
std::optional<SmartRecording> smartFromJson(const QString &id, const QJsonValue &json)
{
    const QJsonObject object = json.toObject();
    const QJsonValue c = object.value(QStringLiteral("c"));
    const QJsonValue t = object.value(QStringLiteral("t"));
    const QJsonValue s = object.value(QStringLiteral("s"));
    const QJsonValue e = object.value(QStringLiteral("e"));
    // A value that is not an object gave an empty object above, so the reads before this test were
    // harmless.
    if (!json.isObject() || !c.isString() || !t.isString() || !wholeNumber(s) || !wholeNumber(e))
        return std::nullopt;
    bool ok = true;
    SmartRecording recording{.id = id,
                             .channelKey = c.toString(),
                             .title = t.toString(),
                             .start = QDateTime::fromMSecsSinceEpoch(qint64(s.toDouble())),
                             .end = QDateTime::fromMSecsSinceEpoch(qint64(e.toDouble())),
                             .sourceStart = optionalText(object, QStringLiteral("ss"), ok),
                             .archiveDays = 0,
                             .archiveCommand = optionalText(object, QStringLiteral("ac"), ok)};
    // A missing "ad" leaves 0 days, which availableUntil counts as one day. Unlike "ss" and "ac",
    // a null here is refused, because null is neither a number nor undefined.
    const QJsonValue days = object.value(QStringLiteral("ad"));
    if (days.isDouble())
        recording.archiveDays = int(days.toDouble());
    else if (!days.isUndefined())
        ok = false;
    // Tested after the initialiser has run, since both optionalText calls and the day count can
    // clear the flag.
    if (!ok)
        return std::nullopt;
    return recording;
}

// The stable sort keeps recordings with the same start in the order they had, so an entry appended
// by toggleSmartRecording lands behind older entries of the same start.
void newestFirst(QList<SmartRecording> &recordings)
{
    std::stable_sort(recordings.begin(), recordings.end(),
                     [](const SmartRecording &a, const SmartRecording &b) { return a.start > b.start; });
}

} // namespace

// Two values count as the same when their ids match, or when both are none. The new value is
// stored in either case, but changed() goes out just for a different id, and after the assignment,
// so a listener reads the new value.
void DueReminder::setValue(std::optional<Reminder> value)
{
    const bool same = (!value && !m_value) || (value && m_value && value->id == m_value->id);
    m_value = std::move(value);
    if (!same)
        Q_EMIT changed();
}

// The stores are created but not loaded here; initReminders and initSmartRecordings load them and
// fill the lists.
Reminders::Reminders(AppState &state)
    : m_state(state),
      m_reminderStore(std::make_unique<KvStore>(QStringLiteral("reminders_v1"))),
      m_dueReminder(std::make_unique<DueReminder>()),
      m_smartRecordingStore(std::make_unique<KvStore>(QStringLiteral("smart_rec_v1")))
{
}

// Defined where kv_store.h is included, since deleting a store through its unique_ptr needs the
// complete type.
Reminders::~Reminders() = default;

// ---- Programme ids ---------------------------------------------------------------------------

std::chrono::minutes Reminders::guideCorrection() const
{
    // The shift from the source's time to the time shown: shown = source + correction. The
    // reminder code below subtracts it to store a start and adds it to find when a reminder goes
    // off.
    return m_state.epg().offset();
}

QString Reminders::programmeId(const MediaItem &channel, const EpgProgramme &programme)
{
    return markOf(channel.key(), programme.start);
}

// Takes the correction back out, so the id survives a change of it. With +60 minutes a programme
// shown at 20:00 gets the id of 19:00; with +120 the same programme is shown at 21:00 and still
// gets 19:00.
QString Reminders::reminderId(const MediaItem &channel, const EpgProgramme &programme) const
{
    return markOf(channel.key(), programme.start.addSecs(-std::chrono::seconds(guideCorrection()).count()));
}

// The id that a shownTime reminder of this programme carries. It equals reminderId when the
// correction is zero.
QString Reminders::shownId(const MediaItem &channel, const EpgProgramme &programme) const
{
    return programmeId(channel, programme);
}

QString Reminders::recordingId(const QString &channelKey, const QDateTime &start)
{
    return RecordingIds::recordingId(channelKey, start);
}

// ---- Reminders -------------------------------------------------------------------------------

QCoro::Task<void> Reminders::initReminders()
{
    // Taken before the wait, because the state may be gone when the coroutine resumes; no member
    // may be touched until the token has been tested.
    const CancelToken alive = m_state.life();
    auto load = m_reminderStore->load();
    co_await std::move(load);
    if (alive.cancelled())
        co_return;
    // Cleared after the load and refilled without another wait, so a repeated call replaces the
    // list instead of doubling it, and other code on the thread never meets it half filled.
    m_reminders.clear();
    for (const QString &id : m_reminderStore->keys()) {
        const QJsonObject entry = m_reminderStore->get(id).toObject();
        const QJsonValue start = entry.value(QStringLiteral("s"));
        if (!entry.value(QStringLiteral("c")).isString() || !start.isDouble())
            continue; // never written by this program; left in the store untouched
        // A missing "u" reads as false, so such an entry becomes a shownTime reminder whose start
        // is used without correction. toggleReminder writes "u" as true.
        m_reminders << Reminder{.id = id,
                                .channelKey = entry.value(QStringLiteral("c")).toString(),
                                .title = entry.value(QStringLiteral("t")).toString(),
                                .start = QDateTime::fromMSecsSinceEpoch(qint64(start.toDouble())),
                                .shownTime = !entry.value(QStringLiteral("u")).toBool()};
    }
    // Raising the number retires a loop left from an earlier call: it sees the difference after
    // its current sleep and ends, so two loops do not go on checking side by side.
    detach(reminderLoop(++m_reminderLoops), QStringLiteral("Reminder check"));
}

// Sleeps before the first check, so a reminder already due at loading waits one kReminderCheck
// interval.
QCoro::Task<void> Reminders::reminderLoop(quint64 generation)
{
    const CancelToken alive = m_state.life();
    Timers *timers = &m_state.timers();
    for (;;) {
        auto pause = timers->sleep(kReminderCheck);
        co_await std::move(pause);
        // The token comes first because m_reminderLoops is a member and may no longer exist once
        // the token is cancelled.
        if (alive.cancelled() || generation != m_reminderLoops)
            co_return;
        checkReminders();
    }
}

// With a correction of +60 minutes, a reminder stored at 19:00 source time is due for 20:00, while
// a shownTime one stored at 20:00 stays at 20:00. The correction is read on each call, so a change
// moves waiting reminders too.
QDateTime Reminders::reminderTime(const Reminder &reminder) const
{
    if (reminder.shownTime)
        return reminder.start;
    return reminder.start.addSecs(std::chrono::seconds(guideCorrection()).count());
}

void Reminders::checkReminders()
{
    const QDateTime now = m_state.clock().now();
    // The loop removes entries from m_reminders, so it walks a copy.
    const QList<Reminder> all = m_reminders;
    for (const Reminder &reminder : all) {
        const QDateTime start = reminderTime(reminder);
        // The distance is negative once the start has passed, so overdue reminders go on to the
        // removal below, as do those within the lead time.
        if (now.msecsTo(start) > std::chrono::milliseconds(kReminderLead).count())
            continue;
        m_reminders.removeIf([&](const Reminder &r) { return r.id == reminder.id; });
        m_reminderStore->remove(reminder.id);
        // Withdraws the scheduler's notice for this id without holding up the check. The values
        // are parameters, not captures: parameters live in the coroutine's frame, while captures
        // would die with the temporary lambda at its first suspension.
        detach([](ReminderScheduler &scheduler, QString id) -> QCoro::Task<void> {
            auto cancel = scheduler.cancel(id);
            co_await std::move(cancel);
        }(m_state.reminderScheduler(), reminder.id), QStringLiteral("Reminder notice"));
        // A reminder overdue by kReminderLate or more, say after the program was closed for a
        // while, has been removed above and is not shown. If several are due in one pass, the last
        // in list order stays as the value.
        if (start.msecsTo(now) < std::chrono::milliseconds(kReminderLate).count())
            m_dueReminder->setValue(reminder);
    }
}

// The shownTime test keeps the two kinds of id apart. With +60 minutes, a reminder for 20:00
// source time (shown at 21:00) has the same id as the shownId of the programme shown at 20:00, and
// would otherwise match it.
bool Reminders::hasReminder(const MediaItem &channel, const EpgProgramme &programme) const
{
    const QString id = reminderId(channel, programme);
    const QString shown = shownId(channel, programme);
    return std::any_of(m_reminders.cbegin(), m_reminders.cend(), [&](const Reminder &reminder) {
        return reminder.id == id || (reminder.shownTime && reminder.id == shown);
    });
}

void Reminders::toggleReminder(const MediaItem &channel, const EpgProgramme &programme)
{
    const QString id = reminderId(channel, programme);
    const QString shown = shownId(channel, programme);
    // One programme can have both a source-time and a shownTime entry; both go in one toggle. The
    // ids are collected without repeats, so the store removal and the cancel run once for each.
    QStringList removed;
    m_reminders.removeIf([&](const Reminder &reminder) {
        const bool match = reminder.id == id || (reminder.shownTime && reminder.id == shown);
        if (match && !removed.contains(reminder.id))
            removed << reminder.id;
        return match;
    });
    if (!removed.isEmpty()) {
        for (const QString &gone : std::as_const(removed)) {
            m_reminderStore->remove(gone);
            detach([](ReminderScheduler &scheduler, QString reminder) -> QCoro::Task<void> {
                auto cancel = scheduler.cancel(reminder);
                co_await std::move(cancel);
            }(m_state.reminderScheduler(), gone), QStringLiteral("Reminder notice"));
        }
    } else {
        const QDateTime sourceStart = programme.start.addSecs(-std::chrono::seconds(guideCorrection()).count());
        m_reminders << Reminder{.id = id, .channelKey = channel.key(), .title = programme.title, .start = sourceStart};
        // "s" stays the programme's start (older builds read it); "u" marks it as the source's time.
        m_reminderStore->put(id, QJsonObject{{QStringLiteral("c"), channel.key()},
                                             {QStringLiteral("t"), programme.title},
                                             {QStringLiteral("s"), ms(sourceStart)},
                                             {QStringLiteral("u"), true}});
        // The scheduler gets the start as shown now, not the stored source time, because it is
        // given a moment to notify for and no correction to add.
        detach([](ReminderScheduler &scheduler, QString key, QString reminder, QDateTime start,
                  QString title) -> QCoro::Task<void> {
            auto ask = scheduler.schedule(key, reminder, start, title);
            co_await std::move(ask);
        }(m_state.reminderScheduler(), channel.key(), id, programme.start, programme.title), QStringLiteral("Reminder notice"));
    }
    // Sent after the list and the store call are done in either branch, so a listener that asks
    // hasReminder gets the new answer.
    Q_EMIT remindersChanged();
    m_state.notifyListeners();
}

// ---- Smart recordings ------------------------------------------------------------------------

QCoro::Task<void> Reminders::initSmartRecordings()
{
    const CancelToken alive = m_state.life();
    auto load = m_smartRecordingStore->load();
    co_await std::move(load);
    if (alive.cancelled())
        co_return;
    m_smartRecordings.clear();
    const QDateTime now = m_state.clock().now();
    // A copy of the keys, since the loop removes entries from the store while it walks them.
    const QStringList ids = m_smartRecordingStore->keys();
    for (const QString &id : ids) {
        const std::optional<SmartRecording> recording = smartFromJson(id, m_smartRecordingStore->get(id));
        // Unlike initReminders, this deletes what it cannot read, together with what has left the
        // archive: a start on 1 May at 20:00 with 7 archive days is kept until 8 May at 20:00.
        if (!recording || recording->availableUntil() < now)
            m_smartRecordingStore->remove(id);
        else
            m_smartRecordings << *recording;
    }
    newestFirst(m_smartRecordings);
}

bool Reminders::isSmartRecorded(const MediaItem &channel, const EpgProgramme &programme) const
{
    const QString id = programmeId(channel, programme);
    return std::any_of(m_smartRecordings.cbegin(), m_smartRecordings.cend(),
                       [&](const SmartRecording &recording) { return recording.id == id; });
}

// A programme that is still running qualifies, as its end counts and not its start.
// toggleSmartRecording does not test this itself.
bool Reminders::canSmartRecord(const MediaItem &channel, const EpgProgramme &programme) const
{
    return channel.hasCatchup() && programme.end > m_state.clock().now();
}

void Reminders::toggleSmartRecording(const MediaItem &channel, const EpgProgramme &programme)
{
    const QString id = programmeId(channel, programme);
    if (isSmartRecorded(channel, programme)) {
        removeSmartRecording(id);
        return;
    }
    // Keeps everything smartPlayable needs to rebuild the programme later, when the guide may no
    // longer list it, including the source's own start and archive command.
    SmartRecording recording{.id = id,
                             .channelKey = channel.key(),
                             .title = programme.title,
                             .start = programme.start,
                             .end = programme.end,
                             .sourceStart = programme.sourceStart,
                             .archiveDays = channel.catchupDays(),
                             .archiveCommand = programme.archiveCommand};
    m_smartRecordings << recording;
    newestFirst(m_smartRecordings);
    m_smartRecordingStore->put(id, toJson(recording));
    Q_EMIT smartRecordingsChanged();
    m_state.notifyListeners();
}

void Reminders::removeSmartRecording(const QString &id)
{
    m_smartRecordings.removeIf([&](const SmartRecording &recording) { return recording.id == id; });
    m_smartRecordingStore->remove(id);
    Q_EMIT smartRecordingsChanged();
    m_state.notifyListeners();
}

// Gives none while the programme is still running or when its channel is not in the catalogue.
// Otherwise it prefers the guide's entry with exactly the same start and falls back on the stored
// copy.
QCoro::Task<std::optional<Playable>> Reminders::smartPlayable(SmartRecording recording)
{
    const std::optional<MediaItem> channel = m_state.catalogues().byKey(recording.channelKey);
    if (!channel || recording.end > m_state.clock().now())
        co_return std::nullopt;
    std::optional<EpgProgramme> programme;
    if (const std::optional<QList<EpgProgramme>> known = m_state.epg().peek(*channel)) {
        for (const EpgProgramme &candidate : *known) {
            if (candidate.start == recording.start) {
                programme = candidate;
                break;
            }
        }
    }
    if (!programme) {
        programme = EpgProgramme{.title = recording.title,
                                 .description = std::nullopt,
                                 .start = recording.start,
                                 .end = recording.end,
                                 .hasArchive = true,
                                 .sourceStart = recording.sourceStart,
                                 .archiveCommand = recording.archiveCommand};
    }
    auto resolve = m_state.playables().resolveCatchupPlayable(*channel, *programme);
    co_return co_await std::move(resolve);
}

// ---- Series recordings -----------------------------------------------------------------------

ScheduledRecording Reminders::fileRecording(const MediaItem &channel, const EpgProgramme &programme,
                                            const QString &folder, std::optional<QString> series)
{
    // The id depends on the channel key and the start alone, so asking for the same programme
    // again gives the same id, even under another title.
    return ScheduledRecording{
        .id = recordingId(channel.key(), programme.start),
        .channelKey = channel.key(),
        .title = programme.title + QStringLiteral(" · ") + channel.name(),
        .start = programme.start,
        .end = programme.end,
        .file = DesktopRecorder::fileName(programme.title + QLatin1Char(' ') + channel.name(), programme.start),
        .folder = folder,
        .series = std::move(series)};
}

// The account's connection limit, capped at 1000 before it is narrowed to int: 2 gives 2 and 5000
// gives 1000. No account, no limit, zero or a negative number gives 1.
int Reminders::parallelRecordings() const
{
    const std::optional<AccountInfo> &account = m_state.sources().accountInfo();
    if (account && account->maxConnections && *account->maxConnections >= 1)
        return int(std::min<qint64>(*account->maxConnections, 1'000));
    return 1;
}

// A folder of blanks counts as not set, so recordingFolder falls back on the recorder's default.
// Any other text is returned untrimmed.
std::optional<QString> Reminders::recordFolder() const
{
    std::optional<QString> folder = m_state.settings().playback().recordFolder();
    if (folder && folder->trimmed().isEmpty())
        return std::nullopt;
    return folder;
}

QString Reminders::recordingFolder() const
{
    return recordFolder().value_or(m_state.recorder().defaultFolder());
}

QCoro::Task<void> Reminders::refreshSeriesRecordings()
{
    const CancelToken alive = m_state.life();
    DesktopRecorder *recorder = &m_state.recorder();
    auto readRules = recorder->seriesRules();
    const QList<SeriesRecordingRule> rules = co_await std::move(readRules);
    if (alive.cancelled() || rules.isEmpty())
        co_return;
    auto readScheduled = recorder->scheduled();
    const QList<ScheduledRecording> scheduled = co_await std::move(readScheduled);
    if (alive.cancelled())
        co_return;
    // Holds the channel and start of what the recorder already lists, so a repeated refresh does
    // not ask for it again. Marks added below also stop a second rule that matches the same
    // programme.
    QSet<QString> taken;
    for (const ScheduledRecording &recording : scheduled)
        taken.insert(markOf(recording.channelKey, recording.start));
    const int allowed = parallelRecordings();

    for (const SeriesRecordingRule &rule : rules) {
        const std::optional<MediaItem> channel = m_state.catalogues().byKey(rule.channelKey);
        if (!channel)
            continue;
        // Read anew for each rule, because the waits for the rule before may have taken a while.
        const QDateTime now = m_state.clock().now();
        std::map<qint64, EpgProgramme> candidates; // by start, the later list winning
        const auto consider = [&](const std::optional<QList<EpgProgramme>> &list) {
            if (!list)
                return;
            for (const EpgProgramme &programme : *list) {
                // An episode already running is still a candidate. The title must equal the rule's
                // key after normalising, so a partial match is not enough.
                if (programme.end > now && SeriesRecordingRule::normalizeSeriesTitle(programme.title) == rule.key)
                    candidates[ms(programme.start)] = programme;
            }
        };
        // The order matters: where both lists have a programme with the same start, the entry from
        // epg() replaces the one from guide(). The map also sorts by start, so earlier episodes
        // are asked first.
        consider(m_state.guide().listingsFor(*channel));
        consider(m_state.epg().peek(*channel));
        if (candidates.empty())
            continue;

        // A channel that cannot be resolved now gets no recordings from this refresh; the engine
        // asks for the address again when each one starts.
        try {
            // A channel with a resolver skips the request. For the others the address is asked for
            // as a test and dropped; what counts is whether the call throws.
            if (!m_state.playables().recordingResolver(*channel)) {
                auto resolve = m_state.playables().resolveRecordingUrl(*channel);
                co_await std::move(resolve);
            }
        } catch (...) {
            // The state can also end during a wait that fails, so the token is tested here before
            // the next rule touches members again.
            if (alive.cancelled())
                co_return;
            continue;
        }
        if (alive.cancelled())
            co_return;

        // Every episode's schedule starts at once: the recorder decides them one after another
        // in this order, and the episodes that wait for its store writes share them.
        std::vector<std::pair<QString, QCoro::Task<RecordOutcome>>> asked;
        for (const auto &[startMs, programme] : candidates) {
            const QString mark = markOf(channel->key(), programme.start);
            if (taken.contains(mark))
                continue;
            taken.insert(mark);
            asked.emplace_back(mark, recorder->schedule(fileRecording(*channel, programme, rule.folder, rule.id), allowed));
        }
        for (auto &[mark, schedule] : asked) {
            // A store write that failed is on the storage banner; the episode is asked again
            // on the next refresh.
            RecordOutcome outcome = RecordOutcome::conflict;
            try {
                // If this throws, outcome keeps its starting value of conflict, so a failed write
                // is handled like a refusal.
                outcome = co_await std::move(schedule);
            } catch (...) {
            }
            if (alive.cancelled())
                co_return;
            // Gives the mark back, so a later rule in this same refresh may ask for the programme
            // again, perhaps with another folder.
            if (outcome != RecordOutcome::scheduled)
                taken.remove(mark);
        }
    }
}
