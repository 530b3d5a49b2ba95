#pragma once

#include "services/kids/kids_catalogue.h"
#include "services/metadata/metadata_service.h"
#include "services/recording/desktop_recorder.h"
#include "services/updates/crash_reporter.h"
#include "services/updates/update_service.h"

#include <QHash>
#include <QStringList>

// The services whose subsystems are absent from this build, which the state object takes when
// it is given none: each does nothing beyond keeping what it is given for the run. UI thread
// only.

// No lookups: the client it is given and the records saved during the run, which its
// notifiers hold.
class AbsentMetadata : public MetadataService
{
public:
    QCoro::Task<void> init(std::shared_ptr<TmdbClient> client) override;
    std::shared_ptr<TmdbClient> client() const override { return m_client; }
    void setClient(std::shared_ptr<TmdbClient> client) override { m_client = std::move(client); }
    bool enabled() const override { return false; }
    TmdbInfoPtr peek(const MediaItem &item) const override;
    std::shared_ptr<MetadataNotifier> watch(const MediaItem &item) override;
    QCoro::Task<std::optional<TmdbInfo>> resolve(MediaItem item) override;
    QCoro::Task<std::optional<TmdbInfo>> full(MediaItem item) override;
    QCoro::Task<TmdbClient::Season> seasonDetails(qint64 seriesId, int seasonNumber) override;
    QCoro::Task<std::optional<TmdbInfo>> rematch(MediaItem item, QString title, std::optional<QString> year) override;
    bool forEachRating(const std::function<void(const QString &key, double rating)> &visit) const override;
    void save(const MediaItem &item, const TmdbInfo &info) override;
    QCoro::Task<void> clear() override;

private:
    std::shared_ptr<TmdbClient> m_client;
    QHash<QString, TmdbInfoPtr> m_known;
    QHash<QString, std::shared_ptr<MetadataNotifier>> m_notifiers;
};

// Never checks, so it never offers a version.
class AbsentUpdates final : public UpdateService
{
public:
    QCoro::Task<void> start(Host host) override;
};

// Sends no report and no feedback: it keeps the names of the calls it was asked ("setEnabled:1",
// "sendFeedback:bug") and answers no to each question.
class AbsentCrashReporter final : public CrashReporter
{
public:
    void setSecrets(Secrets) override {}
    QCoro::Task<void> start(Host host) override;
    void record(std::exception_ptr, QString, QString) override {}
    bool enabled() const override { return false; }
    QCoro::Task<void> setEnabled(bool on) override;
    bool isSecureEndpoint() const override { return false; }
    QCoro::Task<bool> sendFeedback(QString type, QString message, QString email) override;
    const QStringList &calls() const { return m_calls; }

private:
    QStringList m_calls;
};

// Records nothing: it keeps the recordings it is asked to schedule for the run and has no series
// rules.
class AbsentRecorder final : public DesktopRecorder
{
public:
    void setUrlFor(UrlFor) override {}
    QCoro::Task<void> restore() override;
    QCoro::Task<QList<ScheduledRecording>> scheduled() override;
    QCoro::Task<QList<SeriesRecordingRule>> seriesRules() override;
    QCoro::Task<RecordOutcome> schedule(ScheduledRecording recording, int allowedAtOnce) override;

private:
    QList<ScheduledRecording> m_recordings;
};

// Loads no Kids list.
class AbsentKidsCatalogue final : public KidsCatalogue
{
public:
    QCoro::Task<void> start(Host host) override;
};
