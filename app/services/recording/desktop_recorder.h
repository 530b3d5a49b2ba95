#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

// A recording to a file at a set time. An immutable value; any thread.
struct ScheduledRecording
{
    QString id{};
    QString channelKey{};
    QString title{};
    QDateTime start{};
    QDateTime end{};
    QString file{};
    QString folder{};
    std::optional<QString> series{}; // the id of the series rule that made it
};

// A rule that records every coming programme of one series on one channel. Any thread.
struct SeriesRecordingRule
{
    QString id{};
    QString channelKey{};
    QString key{}; // the normalised series title
    QString folder{};

    // The title lower-cased, each run of characters other than letters and digits one space,
    // trimmed.
    static QString normalizeSeriesTitle(const QString &title);
};

enum class RecordOutcome { scheduled, conflict, noSpace };

// The one recorder of the process, as the state object drives it. UI thread only.
class DesktopRecorder
{
public:
    using Resolver = std::optional<QMap<QString, QString>>;

    // The stream address to record for a channel key; none when the channel cannot be resolved.
    using UrlFor = std::function<QCoro::Task<std::optional<QString>>(QString channelKey)>;

    virtual ~DesktopRecorder() = default;
    virtual void setUrlFor(UrlFor urlFor) = 0;
    // Re-arms the timers of every stored scheduled recording.
    virtual QCoro::Task<void> restore() = 0;
    // The scheduled recordings that have not ended, by start.
    virtual QCoro::Task<QList<ScheduledRecording>> scheduled() = 0;
    // The series rules in the recorder's order.
    virtual QCoro::Task<QList<SeriesRecordingRule>> seriesRules() = 0;
    // Stores and arms a recording unless more than allowedAtOnce would overlap it or its folder
    // lacks the space.
    virtual QCoro::Task<RecordOutcome> schedule(ScheduledRecording recording, int allowedAtOnce, Resolver resolver,
                                                QString url) = 0;

    // A file name from the text (apostrophes dropped, other runs outside A-Z, a-z and 0-9 one
    // "-" between words, at most 40 characters, "recording" when empty), "-", the start as
    // yyyyMMddHHmm, ".ts".
    static QString fileName(const QString &text, const QDateTime &start);
};

// Notifications of the operating system before a reminded programme; answers no where the
// platform has none. UI thread only.
class ReminderScheduler
{
public:
    virtual ~ReminderScheduler() = default;
    virtual QCoro::Task<bool> schedule(QString channelKey, QString id, QDateTime start, QString title) = 0;
    virtual QCoro::Task<bool> cancel(QString id) = 0;
};
