#pragma once

#include "fake_guide_source.h"

#include "models/media.h"
#include "platform/clock.h"
#include "services/guide/guide_index.h"
#include "services/guide/guide_index_cache.h"
#include "services/storage/kv_backend_io.h"
#include "support/await.h"
#include "support/test_env.h"

#include <QFile>
#include <QTest>

#include <chrono>

namespace GuideFixtures {

// 2023-11-14 22:13:20 UTC: the start of the small fixture guide's window.
constexpr qint64 kNow = 1'700'000'000;

inline MediaItem channel(const QString &id, const QString &name, std::optional<QString> epgId = std::nullopt,
                         bool catchup = false)
{
    return MediaItem({.id = id, .kind = MediaKind::live, .name = name, .epgChannelId = std::move(epgId),
                      .hasCatchup = catchup});
}

inline QDateTime at(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds);
}

inline EpgProgramme programme(const QString &title, qint64 start, qint64 end,
                              std::optional<QString> description = std::nullopt)
{
    EpgProgramme p;
    p.title = title;
    p.description = std::move(description);
    p.start = at(start);
    p.end = at(end);
    return p;
}

// A guide document with one programme per entry, times as seconds since 1970.
struct XmltvRow
{
    QString channel;
    QString title;
    qint64 start;
    qint64 stop;
};

inline QByteArray xmltv(const QList<XmltvRow> &rows)
{
    QByteArray doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    const auto stamp = [](qint64 s) { return QDateTime::fromSecsSinceEpoch(s, Qt::UTC).toString(u"yyyyMMddHHmmss").toUtf8() + " +0000"; };
    for (const XmltvRow &row : rows) {
        doc += "<programme start=\"" + stamp(row.start) + "\" stop=\"" + stamp(row.stop) + "\" channel=\""
            + row.channel.toUtf8() + "\"><title>" + row.title.toUtf8() + "</title></programme>\n";
    }
    return doc + "</tv>\n";
}

// A fresh home (and so an empty store folder), a clock at kNow and an index with short caps.
struct IndexFixture
{
    QString home = TestEnv::freshHome();
    ManualClock clock{QDateTime::fromSecsSinceEpoch(kNow)};
    GuideIndex index{{}, clock, limits()};

    // A cache write still under way must not land in the next test's folder.
    ~IndexFixture() { QTest::qWait(50); }

    static GuideIndex::Limits limits()
    {
        GuideIndex::Limits l;
        l.download.connect = std::chrono::milliseconds(5000);
        l.download.head = std::chrono::milliseconds(5000);
        l.download.idle = std::chrono::milliseconds(5000);
        l.download.body = std::chrono::milliseconds(10000);
        l.channelGuide = std::chrono::milliseconds(300);
        return l;
    }

    bool ensure(std::shared_ptr<CatalogProvider> source, const QList<MediaItem> &channels, bool force = false)
    {
        return awaitTask(index.ensure(std::move(source), channels, force)).ok();
    }
};

inline QString cacheFile(const QString &cacheId)
{
    return storeFilePath(GuideCache::cacheName(cacheId));
}

// The cache file's text, or none.
inline std::optional<QByteArray> cacheText(const QString &cacheId)
{
    QFile file(cacheFile(cacheId));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

inline bool writeCache(const QString &cacheId, const QByteArray &text)
{
    return awaitTask(writeBackendBytes(GuideCache::cacheName(cacheId), text)).ok();
}

} // namespace GuideFixtures
