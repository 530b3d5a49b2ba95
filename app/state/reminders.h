#pragma once

#include "models/media.h"
#include "services/recording/recording_records.h"
#include "state/programme_marks.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class AppState;
class KvStore;

// The reminder that is due now, or none; the reminder pop-up listens to it. UI thread only.
class DueReminder final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    const std::optional<Reminder> &value() const { return m_value; }
    // Notifies when the value changes.
    void setValue(std::optional<Reminder> value);

Q_SIGNALS:
    void changed();

private:
    std::optional<Reminder> m_value;
};

// Reminders of coming programmes, smart recordings kept from the catch-up archive, and the file
// recordings the series rules ask for. Every change is also told through the state's changed().
//
// UI thread only.
class Reminders final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kReminderCheck{20'000};
    static constexpr auto kReminderLead = std::chrono::seconds(60);
    static constexpr auto kReminderLate = std::chrono::seconds(900);

    explicit Reminders(AppState &state);
    ~Reminders() override;

    KvStore &reminderStore() const { return *m_reminderStore; }
    KvStore &smartRecordingStore() const { return *m_smartRecordingStore; }
    DueReminder &dueReminder() const { return *m_dueReminder; }
    const QList<Reminder> &all() const { return m_reminders; }
    const QList<SmartRecording> &smartRecordings() const { return m_smartRecordings; }
    // Whether the reminder check runs (it is started once per run, at boot).
    bool started() const { return m_reminderLoops != 0; }

    // Loads the reminders and starts the 20-second check (once, at boot).
    QCoro::Task<void> initReminders();
    // Publishes due reminders and removes them; notifies only dueReminder's listeners.
    void checkReminders();
    bool hasReminder(const MediaItem &channel, const EpgProgramme &programme) const;
    void toggleReminder(const MediaItem &channel, const EpgProgramme &programme);
    // When a reminder goes off: its start under the guide correction in force now.
    QDateTime reminderTime(const Reminder &reminder) const;
    // Loads the smart recordings, dropping the expired and unreadable ones (once, at boot).
    QCoro::Task<void> initSmartRecordings();
    bool isSmartRecorded(const MediaItem &channel, const EpgProgramme &programme) const;
    bool canSmartRecord(const MediaItem &channel, const EpgProgramme &programme) const;
    void toggleSmartRecording(const MediaItem &channel, const EpgProgramme &programme);
    void removeSmartRecording(const QString &id);
    // The archive playable of a finished smart recording, or none.
    QCoro::Task<std::optional<Playable>> smartPlayable(SmartRecording recording);
    // Schedules recordings for the series rules from the programmes now known.
    QCoro::Task<void> refreshSeriesRecordings();
    // The recording to a file of a programme, as the record flow and the series refresh both
    // make it; series is the id of the rule that asks for it.
    static ScheduledRecording fileRecording(const MediaItem &channel, const EpgProgramme &programme,
                                            const QString &folder, std::optional<QString> series = std::nullopt);
    // How many recordings may run at once: the main account's most connections, at least 1.
    int parallelRecordings() const;
    // The setting "recordFolder" (none: the recorder's default).
    std::optional<QString> recordFolder() const;
    // The folder new recordings go to: recordFolder(), else the recorder's default.
    QString recordingFolder() const;
    // The id of a programme's smart recording: channel key "@" start in ms (as shown).
    static QString programmeId(const MediaItem &channel, const EpgProgramme &programme);
    // A recording id: "rec-", the channel key's hash, "-", the start in ms.
    static QString recordingId(const QString &channelKey, const QDateTime &start);

Q_SIGNALS:
    void remindersChanged();
    void smartRecordingsChanged();

private:
    QCoro::Task<void> reminderLoop(quint64 generation);
    // The id a programme's reminder is kept under: channel key "@" start before the guide
    // correction, so that changing the correction keeps it.
    QString reminderId(const MediaItem &channel, const EpgProgramme &programme) const;
    // The id older versions kept a reminder under (start as shown).
    QString shownId(const MediaItem &channel, const EpgProgramme &programme) const;
    std::chrono::minutes guideCorrection() const;

    AppState &m_state;
    QList<Reminder> m_reminders;
    std::unique_ptr<KvStore> m_reminderStore;
    std::unique_ptr<DueReminder> m_dueReminder;
    QList<SmartRecording> m_smartRecordings;
    std::unique_ptr<KvStore> m_smartRecordingStore;
    quint64 m_reminderLoops = 0;
};
