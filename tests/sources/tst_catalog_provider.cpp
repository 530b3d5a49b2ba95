/*
 * Checks the behaviour a media source inherits from CatalogProvider when it overrides no more than
 * it must. Two small sources and EmptyProvider are created, called directly, and their coroutine
 * results are unwrapped with awaitTask. The first source shows that the resolving defaults end at
 * liveUrl; the second shows that the recording and refresh defaults go through resolveLiveUrl
 * instead of reaching past it. The last test covers the archive row list, which must keep its rows
 * when a copy changes.
 */
#include "support/await.h"
#include "support/test_registry.h"

#include "services/sources/catalog_provider.h"
#include "services/sources/empty_provider.h"

#include <QTest>

namespace {

// A source that gives only the operations every source must give.
class LiveOnlyProvider final : public CatalogProvider
{
public:
    QString label() const override { return QStringLiteral("Live only"); }
    QCoro::Task<std::optional<AccountInfo>> account() override { co_return AccountInfo{.status = QStringLiteral("Active")}; }
    QCoro::Task<QList<Category>> categories(MediaKind) override { co_return QList<Category>{}; }
    QCoro::Task<QList<MediaItem>> items(MediaKind) override { co_return QList<MediaItem>{}; }
    QCoro::Task<QList<Episode>> episodes(MediaItem) override { co_return QList<Episode>{}; }
    // Builds the answer from the channel id, so "7" gives an address ending in 7 and a test can
    // see that the right channel came through the chain of defaults.
    QString liveUrl(const MediaItem &channel) const override { return QStringLiteral("http://tv/") + channel.id(); }
    QString movieUrl(const MediaItem &) const override { return {}; }
    QString episodeUrl(const Episode &) const override { return {}; }
};

// Overrides only resolveLiveUrl: the recording and refresh defaults must follow it.
class ResolvingProvider final : public CatalogProvider
{
public:
    QString label() const override { return QStringLiteral("Resolving"); }
    QCoro::Task<std::optional<AccountInfo>> account() override { co_return std::nullopt; }
    QCoro::Task<QList<Category>> categories(MediaKind) override { co_return QList<Category>{}; }
    QCoro::Task<QList<MediaItem>> items(MediaKind) override { co_return QList<MediaItem>{}; }
    QCoro::Task<QList<Episode>> episodes(MediaItem) override { co_return QList<Episode>{}; }
    // An answer that must not surface: a default that went straight to liveUrl would return
    // "stale" instead of "fresh/" and the id.
    QString liveUrl(const MediaItem &) const override { return QStringLiteral("stale"); }
    QString movieUrl(const MediaItem &) const override { return {}; }
    QString episodeUrl(const Episode &) const override { return {}; }
    QCoro::Task<QString> resolveLiveUrl(MediaItem channel) override
    {
        // Counted inside the coroutine body, so the number stands for resolves that actually ran.
        ++resolves;
        co_return QStringLiteral("fresh/") + channel.id();
    }
    int resolves = 0;
};

MediaItem channel(const char *id)
{
    return MediaItem({.id = QString::fromLatin1(id), .kind = MediaKind::live, .name = QStringLiteral("News")});
}

} // namespace

class TestCatalogProvider : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // One source object answers all the defaults. cacheId falls back to the label, and a
    // Playable's own url comes back unchanged.
    void defaultsChainToLiveUrl()
    {
        LiveOnlyProvider source;
        const MediaItem news = channel("7");
        QCOMPARE(source.cacheId(), QStringLiteral("Live only"));
        QCOMPARE(*awaitTask(source.resolveLiveUrl(news)).value, QStringLiteral("http://tv/7"));
        QCOMPARE(*awaitTask(source.resolveRecordingUrl(news)).value, QStringLiteral("http://tv/7"));
        QCOMPARE(*awaitTask(source.refreshLiveUrl(news)).value, QStringLiteral("http://tv/7"));
        QCOMPARE(*awaitTask(source.resolveVodUrl(Playable{.url = QStringLiteral("http://vod/1")})).value,
                 QStringLiteral("http://vod/1"));

        const EpgProgramme show{.title = QStringLiteral("Show")};
        // Absence shows at two levels: catchupUrl gives no value, while the awaited form must
        // finish without an error and carry an optional that is itself empty.
        QVERIFY(!source.catchupUrl(news, show));
        const auto catchup = awaitTask(source.resolveCatchupUrl(news, show));
        QVERIFY(catchup.ok());
        QVERIFY(!catchup.value->has_value());
        QVERIFY(!source.xmltvUrl());
        QVERIFY(source.playbackHeaders().isEmpty());
        QVERIFY(!source.recordingResolver(news));
        QVERIFY(awaitTask(source.refreshCatalog()).ok());
        QVERIFY(awaitTask(source.shortEpg(news)).value->isEmpty());
        QVERIFY(awaitTask(source.epg(news)).value->isEmpty());
    }

    void recordingAndRefreshFollowResolveLiveUrl()
    {
        ResolvingProvider source;
        QCOMPARE(*awaitTask(source.resolveRecordingUrl(channel("3"))).value, QStringLiteral("fresh/3"));
        QCOMPARE(*awaitTask(source.refreshLiveUrl(channel("4"))).value, QStringLiteral("fresh/4"));
        // One resolve per request: neither default resolves twice or reuses the address made for
        // another channel.
        QCOMPARE(source.resolves, 2);
    }

    void emptyProvider()
    {
        EmptyProvider source;
        QCOMPARE(source.label(), QStringLiteral("No source"));
        QCOMPARE(source.cacheId(), QStringLiteral("No source"));
        const auto account = awaitTask(source.account());
        QVERIFY(account.ok());
        QVERIFY(!account.value->has_value());
        for (MediaKind kind : {MediaKind::movie, MediaKind::series, MediaKind::live}) {
            QVERIFY(awaitTask(source.categories(kind)).value->isEmpty());
            QVERIFY(awaitTask(source.items(kind)).value->isEmpty());
        }
        const MediaItem news = channel("1");
        QVERIFY(awaitTask(source.episodes(news)).value->isEmpty());
        QCOMPARE(source.liveUrl(news), QString());
        QCOMPARE(source.movieUrl(news), QString());
        QCOMPARE(source.episodeUrl(Episode{.id = QStringLiteral("1")}), QString());
        QCOMPARE(*awaitTask(source.resolveLiveUrl(news)).value, QString());
        // Success, emptiness and availability are separate answers. Here the request succeeds, has
        // no rows, and still reports that no archive is available.
        const auto archive = awaitTask(source.archiveEpg(news, QDateTime::currentDateTime()));
        QVERIFY(archive.ok());
        QVERIFY(archive.value->isEmpty());
        QVERIFY(!archive.value->available());
    }

    // A copy taken as a plain programme list can change without touching the rows.
    void archiveRowsStayAsMade()
    {
        const ArchiveGuideRows rows({EpgProgramme{.title = QStringLiteral("A")}, EpgProgramme{.title = QStringLiteral("B")}},
                                    true);
        // QList shares its data until one side writes, so clear() has to detach the copy and leave
        // both rows in place.
        QList<EpgProgramme> list = rows;
        list.clear();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[1].title, QStringLiteral("B"));
        QVERIFY(rows.available());
        QStringList titles;
        for (const EpgProgramme &p : rows)
            titles << p.title;
        QCOMPARE(titles, QStringList({QStringLiteral("A"), QStringLiteral("B")}));
    }
};

// The .moc include has to follow because the Q_OBJECT class is defined in a .cpp file.
LURO_TEST(TestCatalogProvider)
#include "tst_catalog_provider.moc"
