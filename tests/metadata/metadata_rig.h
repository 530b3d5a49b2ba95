/*
 * Puts a TmdbClient on a fake server and on time that moves only by hand, so metadata tests need
 * neither the network nor real waits. client() builds on options(), whose clock and timer pointers
 * lead back into the rig, so the rig must outlive its clients.
 */
#pragma once

#include "support/await.h"
#include "support/fake_tmdb_server.h"
#include "support/manual_timers.h"

#include "platform/clock.h"
#include "services/metadata/tmdb_client.h"

#include <QTest>

#include <chrono>
#include <memory>

// The fake service, a manual clock and timers, and clients on them.
struct MetadataRig
{
    static inline const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

    FakeTmdbServer server;
    ManualClock clock{QDateTime(QDate(2026, 5, 10), QTime(12, 0))};
    // Members are built in declaration order, so clock has to stay above timers.
    ManualTimers timers{clock};

    TmdbClient::Options options(std::chrono::milliseconds exchangeLimit = std::chrono::seconds(15))
    {
        TmdbClient::Options o;
        o.apiBase = server.apiBase();
        o.imageBase = server.imageBase();
        o.clock = &clock;
        o.timers = &timers;
        o.exchangeLimit = exchangeLimit;
        return o;
    }
    std::shared_ptr<TmdbClient> client(const QString &credential = kKey,
                                       std::chrono::milliseconds exchangeLimit = std::chrono::seconds(15))
    {
        return std::make_shared<TmdbClient>(credential, options(exchangeLimit));
    }

    // Awaits a task, moving the manual timers on whenever a wait is pending.
    template<typename T>
    Awaited<T> drive(QCoro::Task<T> task, int timeoutMs = 10000)
    {
        const std::shared_ptr<Awaited<T>> out = startTask(std::move(task));
        QTest::qWaitFor(
            [&] {
                // Each poll moves time by 100 ms, so a 15 s limit runs out after 150 polls.
                if (!out->finished && timers.pending() > 0)
                    timers.advance(std::chrono::milliseconds(100));
                return out->finished;
            },
            timeoutMs);
        // After a real timeout this returns with finished still false.
        return *out;
    }
};
