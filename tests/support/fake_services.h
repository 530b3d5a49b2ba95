#pragma once

#include "services/kids/kids_catalogue.h"
#include "services/link/family_services.h"
#include "services/link/luro_link.h"
#include "services/recording/desktop_recorder.h"
#include "services/updates/crash_reporter.h"
#include "services/updates/update_service.h"
#include "state/absent_services.h"

#include <QStringList>

// Fakes of the services whose subsystems are absent from the program: each does nothing beyond
// keeping what it is given, and writes every call it gets into `calls` ("start",
// "request:<id>", ...), so that the state's use of them can be followed. The metadata fake is
// the absent metadata service with its calls written down. UI thread only.

class FakeMetadata final : public AbsentMetadata
{
public:
    QStringList calls;

    QCoro::Task<void> init(std::shared_ptr<TmdbClient> client) override;
    void save(const MediaItem &item, const TmdbInfo &info) override;
    QCoro::Task<void> clear() override;
};

class FakeFamilyPush final : public FamilyPush
{
public:
    QStringList calls;
    QCoro::Task<bool> registerRoute(QString peerId, QJsonObject) override
    {
        calls << QStringLiteral("register:") + peerId;
        co_return true;
    }
    void request(const QString &requestId) override { calls << QStringLiteral("request:") + requestId; }
};

// Each check writes "check" and ends as scripted: with an offer of `next` (when set), with no
// newer build, or unanswered.
class FakeUpdates final : public UpdateService
{
public:
    enum class Outcome { offer, nothingNew, unanswered };
    QStringList calls;
    Outcome outcome = Outcome::nothingNew;
    QString next = QStringLiteral("1.0.76");
    QCoro::Task<void> start(Host host) override;
    QCoro::Task<void> check() override;
    std::optional<UpdateInfo> offer() const override { return m_offer; }
    bool lastCheckAnswered() const override { return m_answered; }

private:
    std::optional<UpdateInfo> m_offer;
    bool m_answered = false;
};

class FakeCrashReporter final : public CrashReporter
{
public:
    // One feedback message as it was handed over.
    struct Feedback
    {
        QString type;
        QString message;
        QString email;
    };
    QStringList calls;
    bool on = true;
    bool secure = true;
    QList<Feedback> feedback;
    // What sendFeedback answers; answered true at once when empty.
    std::function<QCoro::Task<bool>()> answer;

    void setSecrets(Secrets secrets) override { m_secrets = std::move(secrets); }
    const Secrets &secrets() const { return m_secrets; }
    QCoro::Task<void> start(Host host) override;
    void record(std::exception_ptr error, QString stack, QString kind) override;
    bool enabled() const override { return on && secure; }
    QCoro::Task<void> setEnabled(bool enable) override;
    bool isSecureEndpoint() const override { return secure; }
    QCoro::Task<bool> sendFeedback(QString type, QString message, QString email) override;

private:
    Secrets m_secrets;
};

class FakeRecorder final : public DesktopRecorder
{
public:
    QStringList calls; // "schedule:<id>" for each schedule
    QList<ScheduledRecording> recordings; // what scheduled() answers; schedule adds to it
    QList<SeriesRecordingRule> rules;
    QList<RecordOutcome> outcomes; // the answers of the next schedule calls; scheduled when empty

    void setUrlFor(UrlFor urlFor) override { m_urlFor = std::move(urlFor); }
    const UrlFor &urlFor() const { return m_urlFor; }
    QCoro::Task<void> restore() override;
    QCoro::Task<QList<ScheduledRecording>> scheduled() override;
    QCoro::Task<QList<SeriesRecordingRule>> seriesRules() override;
    QCoro::Task<RecordOutcome> schedule(ScheduledRecording recording, int allowedAtOnce) override;

private:
    UrlFor m_urlFor;
};

class FakeReminderScheduler final : public ReminderScheduler
{
public:
    QStringList calls;
    QCoro::Task<bool> schedule(QString channelKey, QString id, QDateTime start, QString title) override;
    QCoro::Task<bool> cancel(QString id) override;
};

class FakeKidsCatalogue final : public KidsCatalogue
{
public:
    QStringList calls;
    QCoro::Task<void> start(Host host) override;
};
