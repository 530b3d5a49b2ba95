#pragma once

#include "support/fake_stalker_server.h"

#include "platform/clock.h"
#include "services/sources/provider_config.h"
#include "services/sources/stalker_provider.h"

#include <QStringList>

#include <memory>

inline const QString kTestMac = QStringLiteral("02:00:00:00:00:01");

// A fake portal and a source signed in to it, on a clock the test moves.
struct StalkerFixture
{
    FakeStalkerServer portal;
    ManualClock clock;
    std::unique_ptr<StalkerProvider> source;

    explicit StalkerFixture(StalkerLimits limits = {})
    {
        source = std::make_unique<StalkerProvider>(ProviderConfig::stalker(kTestMac, portal.address()), clock, limits);
    }

    // The "p" of every listing page asked, in order.
    QStringList pagesAsked() const
    {
        QStringList pages;
        for (const FakeStalkerServer::Request &r : portal.requests()) {
            if (r.action() == u"get_ordered_list")
                pages << r.value("p");
        }
        return pages;
    }
};

inline MediaItem stalkerChannel(const QString &id, bool catchup = true, std::optional<QString> url = std::nullopt)
{
    return MediaItem({.id = id, .kind = MediaKind::live, .name = QStringLiteral("Channel"), .url = std::move(url),
                      .hasCatchup = catchup, .catchupDays = catchup ? 3 : 0});
}

// Rows {"id": "<prefix><n>", "name": "Row <n>"} for n in [from, to).
inline QList<QByteArray> stalkerRows(int from, int to, const char *prefix = "r")
{
    QList<QByteArray> rows;
    for (int i = from; i < to; ++i)
        rows << "{\"id\":\"" + QByteArray(prefix) + QByteArray::number(i) + "\",\"name\":\"Row " + QByteArray::number(i) + "\"}";
    return rows;
}
