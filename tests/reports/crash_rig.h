#pragma once

#include "support/await.h"
#include "support/manual_timers.h"
#include "support/scripted_http_server.h"
#include "support/test_authority.h"

#include "platform/clock.h"
#include "platform/prefs/preferences_store.h"
#include "services/updates/maker_crash_reporter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

// The crash reporter over a loopback TLS maker's site (its own test authority), the real
// preferences store in a temporary folder, a manual clock and manual timers.
struct CrashRig
{
    ManualClock clock;
    ManualTimers timers{clock};
    TestAuthority authority = TestAuthority::make();
    ScriptedHttpServer server{authority.server, authority.serverKey};
    QTemporaryDir folder;
    std::shared_ptr<PreferencesStore> prefs;
    std::unique_ptr<MakerCrashReporter> reporter;
    QStringList secrets;

    explicit CrashRig(std::chrono::milliseconds timeout = std::chrono::milliseconds(20'000))
    {
        prefs = *awaitTask(PreferencesStore::open(folder.filePath(QStringLiteral("preferences.json")))).value;
        remake(timeout);
        answer(202);
    }

    // The writes of the reporter reach the folder before it goes.
    ~CrashRig()
    {
        reporter.reset();
        awaitTask(prefs->remove(QStringLiteral("rig-flush")), 30'000);
    }

    // A new reporter over the same site and preferences, as in a new run; not started.
    void remake(std::chrono::milliseconds timeout = std::chrono::milliseconds(20'000))
    {
        CrashReporterOptions options;
        options.endpoint = server.url(QStringLiteral("/api/crash"));
        options.authorities = {authority.authority};
        options.timeout = timeout;
        reporter = std::make_unique<MakerCrashReporter>(options);
        reporter->setSecrets([this] { return QList<QStringList>{secrets}; });
    }

    void start() { QVERIFY(awaitTask(reporter->start({prefs, &clock, &timers})).ok()); }

    void answer(int status, std::chrono::milliseconds delay = std::chrono::milliseconds(0))
    {
        ScriptedHttpServer::Reply reply;
        reply.status = status;
        reply.headDelay = delay;
        server.script("/api/crash", reply);
        server.script("/api/feedback", reply);
    }

    void error(const QString &text, const QString &kind = QStringLiteral("async"))
    {
        reporter->record(std::make_exception_ptr(std::runtime_error(text.toStdString())), QStringLiteral("at main"), kind);
    }

    void send() { QVERIFY(awaitTask(reporter->send(), 30'000).ok()); }

    QStringList queuedMessages() const
    {
        QStringList out;
        for (const CrashReport &report : reporter->queued())
            out << report.message;
        return out;
    }

    // The reports of the last upload.
    QJsonArray uploaded() const
    {
        return QJsonDocument::fromJson(server.requests().last().body).object().value(QLatin1String("reports")).toArray();
    }

    // A stored report of the given age with the message.
    CrashReport stored(const QString &message, qint64 ageSeconds) const
    {
        CrashReport report;
        report.app = QStringLiteral("luro");
        report.time = clock.now().toUTC().addSecs(-ageSeconds).toString(Qt::ISODateWithMs);
        report.kind = QStringLiteral("async");
        report.message = message;
        return report;
    }

    void store(const QList<CrashReport> &reports)
    {
        QVERIFY(awaitTask(prefs->setString(QStringLiteral("crashQueue"), QString::fromUtf8(crashQueueText(reports)))).ok());
    }
};
