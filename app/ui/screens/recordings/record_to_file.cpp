/*
 * Takes a programme from the user's wish to a scheduled file recording, asking and warning on the
 * way. recordToFile() runs the steps in order: one-stream warning, trial opening of the channel,
 * scheduling, and on a conflict the choice to replace what is in the way. Questions and the
 * no-space message go through askRecording(), which turns a dialog's answer into yes, no or
 * nothing. The steps wait on dialogs and the recorder, so the view and the object are tested again
 * after a wait before they are used.
 */
#include "ui/screens/recordings/record_to_file.h"

#include "i18n.h"
#include "platform/clock.h"
#include "platform/detach.h"
#include "services/recording/program_recorder.h"
#include "services/sources/catalog_provider.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/playables.h"
#include "state/reminders.h"
#include "state/sources.h"
#include "ui/kit/widgets/overlay_dialog.h"
#include "ui/kit/widgets/snack_bar.h"

#include <QPointer>
#include <QStringList>

#include <algorithm>

namespace {

// Unknown account details or an unknown limit count as no: the warning appears only for a limit
// known to be exactly 1.
bool oneStreamAccount(const AppState &state)
{
    const std::optional<AccountInfo> &account = state.sources().accountInfo();
    return account && account->maxConnections && *account->maxConnections == 1;
}

// Opens the channel as the recorder will: through the source's recording address unless the
// source describes a recorder of its own. Raises what the source raises.
QCoro::Task<void> checkChannel(AppState &state, MediaItem channel)
{
    // A source that describes a recorder of its own is recorded from its live address, which
    // needs no wait.
    if (state.playables().recordingResolver(channel))
        co_return;
    // The resolved address is dropped. What counts is whether resolving throws, which
    // recordToFile() takes as a channel that can't be opened.
    auto resolve = state.playables().resolveRecordingUrl(channel);
    co_await std::move(resolve);
}

// One line per recording, such as "• News (20:00–20:30)"; an empty list gives an empty string.
QString conflictLines(const QList<ScheduledRecording> &list)
{
    QStringList lines;
    for (const ScheduledRecording &r : list)
        lines << QStringLiteral("• %1 (%2–%3)").arg(r.title, hhmm(r.start), hhmm(r.end));
    return lines.join(QLatin1Char('\n'));
}

// The no-space message with what the recording needs from its start (now, once started) and
// what the drive holds.
QCoro::Task<void> tellNoSpace(QPointer<QWidget> view, AppState &state, ScheduledRecording recording)
{
    auto asking = state.recorder().freeBytesAt(recording.folder);
    const qint64 free = co_await std::move(asking);
    if (!view)
        co_return;
    // A programme already running needs space just for what is left: one from 20:00 to 21:00,
    // started at 20:15, is counted from 20:15, so 45 minutes.
    const QDateTime now = state.clock().now();
    const QDateTime from = recording.start > now ? recording.start : now;
    const qint64 needed = ProgramRecorder::neededBytes(from, recording.end);
    // Without a yes label the dialog has the single button "OK", and its answer is ignored.
    auto telling = askRecording(
        view, Luro::tr(QStringLiteral("Not enough space to record this")),
        Luro::tr(QStringLiteral("This needs about {0} and there is {1} free. Delete old recordings, or record to a "
                                "USB stick or SD card (Settings, Watching & playback, Record to)."),
                 {recordingSize(needed), recordingSize(free)}),
        std::nullopt, Luro::tr(QStringLiteral("OK")));
    co_await std::move(telling);
}

} // namespace

// Three results: true for yes, false for the no button, nothing when the dialog ends without a
// choice. Callers must treat nothing as a refusal. The texts are taken by value so that they last
// while the dialog is open.
QCoro::Task<std::optional<bool>> askRecording(QWidget *context, QString title, QString text,
                                              std::optional<QString> yes, QString no)
{
    QList<DialogChoice> choices;
    // The no button gets the focus only when it stands alone; with a yes beside it, yes has the
    // focus.
    choices << DialogChoice{.id = QStringLiteral("no"),
                            .label = no.isEmpty() ? Luro::tr(QStringLiteral("Cancel")) : no,
                            .key = QStringLiteral("record-ask-no"),
                            .filled = false,
                            .focused = !yes};
    if (yes) {
        choices << DialogChoice{.id = QStringLiteral("yes"),
                                .label = *yes,
                                .key = QStringLiteral("record-ask-yes"),
                                .filled = true,
                                .focused = true};
    }
    auto asking = OverlayDialog::ask(context, std::move(title), std::move(text), choices,
                                     QStringLiteral("record-ask"));
    const std::optional<QString> answer = co_await std::move(asking);
    if (!answer)
        co_return std::nullopt;
    co_return *answer == QLatin1String("yes");
}

// Borrows the size text of Recording through a temporary that has only its bytes set, so sizes in
// messages read like those of recordings.
QString recordingSize(qint64 bytes)
{
    return Recording{.bytes = bytes}.size();
}

RecordToFile::RecordToFile(AppState &state, QObject *parent) : QObject(parent), m_state(state) {}

bool RecordToFile::isScheduled(const QString &channelKey, const QDateTime &start) const
{
    return m_state.recorder().isScheduled(channelKey, start);
}

// True means that the recording is scheduled and that view and object are still there. False is no
// proof of the opposite: if either goes away during scheduling, the recording may stand all the
// same.
QCoro::Task<bool> RecordToFile::recordToFile(QWidget *context, MediaItem channel, EpgProgramme programme, bool series)
{
    // Guards for the two things that can vanish during a wait. State and recorder are held as
    // local references, so later steps don't reach them through this object.
    QPointer<QWidget> view = context;
    QPointer<RecordToFile> self = this;
    AppState &state = m_state;
    DesktopRecorder &recorder = state.recorder();

    if (oneStreamAccount(state)) {
        auto asking = askRecording(
            view, Luro::tr(QStringLiteral("Your TV account allows one stream at a time")),
            Luro::tr(QStringLiteral("While Luro records, watching anything on this account, on this or any other device, "
                                    "will stop the recording or the programme you are watching. On channels with "
                                    "catch-up, Record keeps the programme without a second stream.")),
            Luro::tr(QStringLiteral("Record anyway")), Luro::tr(QStringLiteral("Cancel")));
        const std::optional<bool> answer = co_await std::move(asking);
        // Comparing with true also stops on an empty answer, so closing the dialog doesn't start a
        // recording.
        if (!view || !self || answer != true)
            co_return false;
    }

    const QString folder = state.reminders().recordingFolder();
    // The rule is only built here and saved once the recording is scheduled, so a refusal or
    // failure leaves no series rule behind. Its id goes into the recording to tie the two
    // together.
    std::optional<SeriesRecordingRule> rule;
    if (series)
        rule = SeriesRecordingRule::fromProgramme(channel.key(), folder, programme.title);
    const ScheduledRecording recording =
        Reminders::fileRecording(channel, programme, folder, rule ? std::optional<QString>(rule->id) : std::nullopt);

    // The catch block just notes the failure; the message comes after the check that the view
    // still exists. Any exception counts, whatever its type.
    bool opens = true;
    try {
        auto checking = checkChannel(state, channel);
        co_await std::move(checking);
    } catch (...) {
        opens = false;
    }
    if (!view || !self)
        co_return false;
    if (!opens) {
        SnackBar::show(view, Luro::tr(QStringLiteral("Luro couldn't open this channel for recording.")));
        co_return false;
    }

    // The same limit serves the first try, the search for conflicts and the second try, so they
    // judge by one rule even if the setting changes meanwhile.
    const int allowed = state.reminders().parallelRecordings();
    auto scheduling = recorder.schedule(recording, allowed);
    RecordOutcome outcome = co_await std::move(scheduling);
    if (!view || !self)
        co_return false;

    if (outcome == RecordOutcome::conflict) {
        // The outcome doesn't say what is in the way, so the schedule is read and compared with
        // the new recording.
        auto reading = recorder.scheduled();
        const QList<ScheduledRecording> schedule = co_await std::move(reading);
        if (!view || !self)
            co_return false;
        const QList<ScheduledRecording> blocking = DesktopRecorder::conflictsFor(recording, schedule, allowed);
        auto asking = askRecording(view, Luro::tr(QStringLiteral("Recording conflict")),
                                   Luro::tr(QStringLiteral("Your account cannot record these at the same time:"))
                                       + QStringLiteral("\n\n") + conflictLines(blocking),
                                   Luro::tr(QStringLiteral("Replace existing")), Luro::tr(QStringLiteral("Keep existing")));
        const std::optional<bool> replace = co_await std::move(asking);
        if (!view || !self)
            co_return false;
        // Keeping the existing ones, or closing the dialog, leaves the outcome at conflict; the
        // switch below then returns false with nothing changed.
        if (replace == true) {
            // The first try stopped at the conflict, before the space check: the recordings in
            // the way are stopped only once the new one is known to fit the drive.
            auto measuring = recorder.freeBytesAt(recording.folder);
            const qint64 free = co_await std::move(measuring);
            if (!view || !self)
                co_return false;
            // A start in the past is replaced by now: at 20:15 a 20:00 start counts from 20:15.
            const QDateTime from = std::max(recording.start, state.clock().now());
            // A negative figure is not compared; the second scheduling then decides.
            if (free >= 0 && free < ProgramRecorder::neededBytes(from, recording.end)) {
                auto telling = tellNoSpace(view, state, recording);
                co_await std::move(telling);
                co_return false;
            }
            // The replacement is carried through once the user has chosen it, so that nothing
            // is stopped for a recording that is then never scheduled.
            for (const ScheduledRecording &existing : blocking) {
                auto stopping = recorder.cancel(existing);
                co_await std::move(stopping);
            }
            // The second try can fail too. Its outcome goes to the switch, and another conflict is
            // not asked about again.
            auto again = recorder.schedule(recording, allowed);
            outcome = co_await std::move(again);
            if (!view || !self)
                co_return false;
        }
    }

    switch (outcome) {
    case RecordOutcome::scheduled:
        if (rule) {
            auto saving = recorder.saveSeriesRule(*rule);
            co_await std::move(saving);
            // Started without waiting, so the caller gets its answer before the series is worked
            // through. It comes before the guard because the saved rule should take effect even if
            // the view has closed.
            detach(state.reminders().refreshSeriesRecordings(), QStringLiteral("Series recordings"));
            if (!view || !self)
                co_return false;
        }
        co_return true;
    case RecordOutcome::noSpace: {
        auto telling = tellNoSpace(view, state, recording);
        co_await std::move(telling);
        co_return false;
    }
    // Nothing more to tell: the user has already seen the conflict dialog.
    case RecordOutcome::conflict:
        break;
    }
    co_return false;
}
