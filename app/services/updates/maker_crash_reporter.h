#pragma once

#include "platform/cancel_token.h"
#include "services/updates/crash_report.h"
#include "services/updates/crash_reporter.h"

#include <QSet>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <memory>

class HttpClient;

// Where reports and feedback go and how long the reporter waits; the defaults are the program's.
struct CrashReporterOptions
{
    QUrl endpoint;                       // the crash endpoint; none: "/api/crash" on the maker's site
    QList<QSslCertificate> authorities;  // trusted besides the system's (a test's own)
    std::chrono::milliseconds sendDelay{20'000};
    std::chrono::milliseconds timeout{20'000};
};

// The reporter of the process: keeps up to ten distinct errors a run, turns each into a
// scrubbed report, keeps the last 20 for 14 days in the preferences and posts them to the
// maker's crash endpoint once, 20 seconds after start. Feedback goes to "/api/feedback" beside
// it, whether or not reports are on. UI thread only.
class MakerCrashReporter final : public CrashReporter
{
public:
    static constexpr int kMaxPerRun = 10;
    static constexpr int kMaxQueued = 20;
    static constexpr qint64 kKeepSeconds = 1'209'600; // 14 days

    explicit MakerCrashReporter(CrashReporterOptions options = {});
    ~MakerCrashReporter() override;

    void setSecrets(Secrets secrets) override { m_secrets = std::move(secrets); }
    QCoro::Task<void> start(Host host) override;
    void record(std::exception_ptr error, QString stack, QString kind) override;
    bool enabled() const override;
    QCoro::Task<void> setEnabled(bool on) override;
    bool isSecureEndpoint() const override { return available(); }
    QCoro::Task<bool> sendFeedback(QString type, QString message, QString email) override;

    // Whether the crash endpoint is a secure one.
    bool available() const;
    // The stored reports not yet expired, oldest first.
    QList<CrashReport> queued() const;
    // Posts the queue once per start; a 202, 400 or 413 removes the reports that were sent.
    QCoro::Task<void> send();

    // An address with the scheme "https" and a host.
    static bool isSecureEndpoint(const QUrl &address);
    QUrl endpoint() const { return m_endpoint; }
    QUrl feedbackEndpoint() const;

    // The stored install number, made (16 lower-case hex digits) and stored when there is none.
    QString _install();

private:
    struct Record
    {
        QString kind;
        QString message;
        QString stack;
    };

    void queue(const Record &record);
    void save(const QList<CrashReport> &reports);
    QStringList loginValues() const;
    QDateTime now() const;
    QCoro::Task<void> sendLater(CancelToken alive);
    // The status of a JSON POST within the time cap, or 0 on any failure.
    QCoro::Task<int> post(QUrl url, QByteArray body);

    const CrashReporterOptions m_options;
    const QUrl m_endpoint;
    std::unique_ptr<HttpClient> m_http;
    Secrets m_secrets;
    std::shared_ptr<PreferencesStore> m_prefs;
    const Clock *m_clock = nullptr;
    Timers *m_timers = nullptr;
    QList<Record> m_pending;
    QSet<QString> m_seen;
    int m_count = 0;
    QString m_os;
    QString m_model;
    bool m_sent = false;
    CancelSource m_life;
};
