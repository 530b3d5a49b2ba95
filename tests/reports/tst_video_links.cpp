/*
 * Checks how video-site links, playlist feeds and previews are read, how the lookups combine them,
 * and how links are handed to the platform. The readers are called directly with text; the lookups
 * run against VideoSiteRig, a loopback site whose replies each test scripts and whose recorded
 * requests show what was asked. A lookup tries the playlist feed first and turns to the preview of
 * a single video when the feed has none. The launcher tests register a launcher that notes each
 * address it is given, so they can also show that nothing was opened.
 */
#include "video_site_rig.h"

#include "support/await.h"
#include "support/loopback_port.h"
#include "support/test_registry.h"

#include "platform/voice.h"
#include "services/updates/app_launcher.h"
#include "services/updates/youtube_feed.h"
#include "services/updates/youtube_links.h"
#include "services/updates/youtube_queue.h"

#include <QTest>
#include <QUrlQuery>

namespace {

// An accepted video id, 11 characters long; the playlist id below has 34. The rows build their
// links from these two, so a refused link fails for its host, scheme, port or shape and not for
// its id.
const QString kId = QStringLiteral("dQw4w9WgXcQ");
const QString kList = QStringLiteral("PLx0sYbCqOb8TBPRdmBHs5Iftvv9TPboYG");

// Waits up to 30 s for a lookup. One that yields no value becomes a default result, so callers
// check the videos or the problem and do not rely on the call returning.
YouTubeLinkResult look(const QString &link, const YouTubeSite &site)
{
    Awaited<YouTubeLinkResult> done = awaitTask(lookUpYouTubeLink(link, site), 30'000);
    return done.value.value_or(YouTubeLinkResult{});
}

// Builds a small feed with just an id and a title for each entry. Nothing is escaped, so the ids
// must be plain ASCII without markup characters.
QByteArray feedOf(const QList<QString> &ids)
{
    QByteArray out = "<feed><title>List</title>";
    for (const QString &id : ids)
        out += "<entry><yt:videoId>" + id.toLatin1() + "</yt:videoId><title>T " + id.toLatin1() + "</title></entry>";
    return out + "</feed>";
}

} // namespace

// The readers of video-site links, feeds and previews, the lookups against a loopback site, and
// the outside-app launcher.
class VideoLinksTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // An empty id in a row means that the link must be refused.
    void videoIds_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("id");
        const QString none;
        QTest::newRow("watch") << "https://www.youtube.com/watch?v=" + kId << kId;
        QTest::newRow("watch, spaces around") << "  https://youtube.com/watch?v=" + kId + "  " << kId;
        // Host names are compared without regard to case, so this is the same as m.youtube.com.
        QTest::newRow("mobile host, upper case") << "https://M.YouTube.com/watch?v=" + kId << kId;
        QTest::newRow("children's host") << "https://www.youtubekids.com/watch?v=" + kId << kId;
        // The standard https port may be written out; the next row shows that another port is
        // refused on the same host.
        QTest::newRow("port 443") << "https://www.youtube.com:443/watch?v=" + kId << kId;
        QTest::newRow("port 8080") << "https://www.youtube.com:8080/watch?v=" + kId << none;
        QTest::newRow("user information") << "https://me@www.youtube.com/watch?v=" + kId << none;
        QTest::newRow("http") << "http://www.youtube.com/watch?v=" + kId << none;
        QTest::newRow("short link") << "https://youtu.be/" + kId << kId;
        // A short link may hold the id and nothing after it in its path.
        QTest::newRow("short link, two segments") << "https://youtu.be/" + kId + "/x" << none;
        QTest::newRow("shorts") << "https://www.youtube.com/shorts/" + kId << kId;
        // One character more than the 11 of an id; the extra one must not simply be cut off.
        QTest::newRow("shorts, 12 characters") << "https://www.youtube.com/shorts/" + kId + "x" << none;
        QTest::newRow("embed") << "https://www.youtube.com/embed/" + kId << kId;
        QTest::newRow("live") << "https://www.youtube.com/live/" + kId << kId;
        // The music host counts for playlists but not for single videos; the children's host is
        // the other way round.
        QTest::newRow("music host") << "https://music.youtube.com/watch?v=" + kId << none;
        QTest::newRow("other host") << "https://example.com/watch?v=" + kId << none;
        QTest::newRow("plain words") << "my favourite song" << none;
        // The id is a good one, but the padding brings the link to 32 + 11 + 3 + 2048 = 2094
        // characters.
        QTest::newRow("too long") << "https://www.youtube.com/watch?v=" + kId + "&x=" + QString(2048, 'a') << none;
    }
    void videoIds()
    {
        QFETCH(QString, link);
        QFETCH(QString, id);
        // A refused link gives no value, which is turned into an empty string to match the empty
        // column.
        QCOMPARE(youtubeVideoId(link).value_or(QString()), id);
    }

    void playlistIds_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("id");
        const QString none;
        QTest::newRow("playlist") << "https://www.youtube.com/playlist?list=" + kList << kList;
        QTest::newRow("music host") << "https://music.youtube.com/playlist?list=" + kList << kList;
        // The path names a video, but the list in the query is still found.
        QTest::newRow("short link with a list") << "https://youtu.be/" + kId + "?list=" + kList << kList;
        // Such a link holds both ids. The playlist reader returns the list, and the lookup keeps
        // the video id in case the feed is empty.
        QTest::newRow("watch with v and list") << "https://www.youtube.com/watch?v=" + kId + "&list=" + kList << kList;
        QTest::newRow("children's host") << "https://www.youtubekids.com/playlist?list=" + kList << none;
        // Twelve characters are too few and the 65 of the next row too many; the 34 of the usual
        // id pass.
        QTest::newRow("12 characters") << "https://www.youtube.com/playlist?list=PL0123456789" << none;
        QTest::newRow("65 characters") << "https://www.youtube.com/playlist?list=" + QString(65, 'a') << none;
        QTest::newRow("http") << "http://www.youtube.com/playlist?list=" + kList << none;
    }
    void playlistIds()
    {
        QFETCH(QString, link);
        QFETCH(QString, id);
        QCOMPARE(youtubePlaylistId(link).value_or(QString()), id);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("title");
        // 88 letters, a space and one more letter: exactly 90 characters, the longest title left
        // whole.
        const QString ninety = QString(88, 'a') + QStringLiteral(" b");
        QTest::newRow("90 characters stay") << ninety << ninety;
        // Of 91 characters the first 89 are kept to leave room for the ellipsis. The 89th is the
        // space, which is dropped too, so the result is 88 letters and the ellipsis.
        QTest::newRow("91 characters") << QString(88, 'a') + QStringLiteral(" bc")
                                       << QString(88, 'a') + QChar(0x2026);
        // Nothing is left after cleaning, so the title falls back to a fixed text instead of
        // staying empty.
        QTest::newRow("control characters only") << QStringLiteral("\x01\t\x7f\n") << "YouTube video";
        // The stored form of a video puts a bar between address and title, so a bar inside a title
        // becomes a space. Runs of blanks and tabs shrink to one space and the ends are trimmed.
        QTest::newRow("bars and runs") << QStringLiteral("  a|b \t c ") << "a b c";
    }
    void titles()
    {
        QFETCH(QString, value);
        QFETCH(QString, title);
        QCOMPARE(cleanYouTubeTitle(value), title);
    }

    void feedReadsEachVideoOnceAndDecodesOnce()
    {
        const YouTubeLinkResult feed = parseYouTubePlaylistFeed(QString::fromUtf8(VideoSiteRig::fixture("playlist.xml")));
        QVERIFY(!feed.problem);
        QCOMPARE(feed.title, QStringLiteral("Songs & Stories"));
        QCOMPARE(feed.videos.size(), 3);
        QCOMPARE(feed.videos[0].id, QStringLiteral("aaaaaaaaaaa"));
        // "&amp;amp;" goes last, so it stays an entity; the rest is decoded.
        QCOMPARE(feed.videos[0].title, QStringLiteral("Tom &amp; Jerry <3 \"Live\" 'n' more"));
        QCOMPARE(feed.videos[0].author, QStringLiteral("Kids & Co"));
        QCOMPARE(feed.videos[1].title, QStringLiteral("Second song part two"));
        QCOMPARE(feed.videos[2].id, QStringLiteral("ccccccccccc"));
        QCOMPARE(feed.videos[2].title, QStringLiteral("YouTube video"));
        // The stored form is the full watch address, a bar and the cleaned title.
        QCOMPARE(feed.videos[2].stored(),
                 QStringLiteral("link:https://www.youtube.com/watch?v=ccccccccccc|YouTube video"));
        // Decoding is a single pass with the ampersand last: the text holds no "&lt;" when that
        // entity is looked for, and turning "&amp;" into "&" then yields "&lt;", which is not
        // decoded again.
        QCOMPARE(unescapeFeedText(QStringLiteral("&amp;lt;")), QStringLiteral("&lt;"));

        // The parser itself reports no videos and a fallback title; it is the lookup that makes
        // notFound of an empty feed.
        const YouTubeLinkResult empty = parseYouTubePlaylistFeed(QStringLiteral("<feed>no entries</feed>"));
        QVERIFY(empty.videos.isEmpty());
        QCOMPARE(empty.title, QStringLiteral("YouTube video"));
    }

    void previewReadsTheVideo()
    {
        const std::optional<YouTubeLinkVideo> video = parseYouTubeOembed(kId, VideoSiteRig::fixture("oembed.json"));
        QVERIFY(video);
        QCOMPARE(video->title, QStringLiteral("A song for you"));
        QCOMPARE(video->author, QStringLiteral("Story Time"));
        // Valid JSON, but an array where an object is needed; the next text is not JSON at all.
        // Both give no video instead of one without a title.
        QVERIFY(!parseYouTubeOembed(kId, "[1,2]"));
        QVERIFY(!parseYouTubeOembed(kId, "<html>"));
    }

    void playlistFeedComesFirst()
    {
        VideoSiteRig rig;
        rig.serve("/feeds/videos.xml", VideoSiteRig::fixture("playlist.xml"));
        // The link names a video and a list. The feed answers with videos, so the preview is never
        // asked for and the site sees a single request.
        const YouTubeLinkResult result = look("https://www.youtube.com/watch?v=" + kId + "&list=" + kList, rig.site());
        QVERIFY(!result.problem);
        QCOMPARE(result.videos.size(), 3);
        QCOMPARE(result.title, QStringLiteral("Songs & Stories"));
        QCOMPARE(rig.server.requests().size(), 1);
        QCOMPARE(QUrlQuery(QUrl(QString::fromLatin1(rig.server.requests()[0].target))).queryItemValue("playlist_id"), kList);
    }

    void emptyFeedFallsBackToTheVideo()
    {
        VideoSiteRig rig;
        // A readable feed with no entries, which sends the lookup on to the preview of the video
        // in the link.
        rig.serve("/feeds/videos.xml", "<feed><title>Nothing</title></feed>");
        rig.serve("/oembed", VideoSiteRig::fixture("oembed.json"));
        const YouTubeLinkResult result = look("https://www.youtube.com/watch?v=" + kId + "&list=" + kList, rig.site());
        QVERIFY(!result.problem);
        QCOMPARE(result.videos.size(), 1);
        QCOMPARE(result.videos[0].id, kId);
        QCOMPARE(result.videos[0].title, QStringLiteral("A song for you"));
        // The result describes one video, so the title of the empty feed must not be carried over.
        QCOMPARE(result.title, QString());
        // The last request is the one for the preview. It went to the loopback site, but the
        // address it asks about is the public watch address, without the list. That address is
        // percent-encoded in the query, hence the full decoding.
        const QUrlQuery asked(QUrl(QString::fromLatin1(rig.server.requests().last().target)));
        QCOMPARE(asked.queryItemValue("url", QUrl::FullyDecoded), "https://www.youtube.com/watch?v=" + kId);
        QCOMPARE(asked.queryItemValue("format"), QStringLiteral("json"));
    }

    // The problem is held as an int, so the enum needs no registration with Qt's meta types. Each
    // row must end without videos.
    void problems_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QByteArray>("feed");
        QTest::addColumn<int>("feedStatus");
        QTest::addColumn<QByteArray>("preview");
        QTest::addColumn<int>("problem");
        const QString listOnly = "https://www.youtube.com/playlist?list=" + kList;
        const QString videoOnly = "https://youtu.be/" + kId;
        const int notFound = int(YouTubeLinkProblem::notFound);
        QTest::newRow("not a link") << "hello" << QByteArray() << 200 << QByteArray() << int(YouTubeLinkProblem::notYouTube);
        QTest::newRow("playlist 404") << listOnly << QByteArray("gone") << 404 << QByteArray() << notFound;
        QTest::newRow("playlist without videos") << listOnly << QByteArray("<feed/>") << 200 << QByteArray() << notFound;
        // The padding alone is one byte over the limit, and a good entry follows it. Without the
        // size check this feed would yield a video, so the row cannot pass by accident.
        QTest::newRow("feed past 2 MiB") << listOnly << QByteArray(YouTubeSite::kMaxFeedBytes + 1, ' ') + feedOf({kId})
                                         << 200 << QByteArray() << notFound;
        QTest::newRow("preview not JSON") << videoOnly << QByteArray() << 200 << QByteArray("<html/>") << notFound;
        // The wrapping adds 10 bytes in front and 2 behind, so this well-formed preview is 12
        // bytes over the limit.
        QTest::newRow("preview past 64 KiB")
            << videoOnly << QByteArray() << 200
            << QByteArray("{\"title\":\"") + QByteArray(YouTubeSite::kMaxPreviewBytes, 'a') + "\"}" << notFound;
        QTest::newRow("preview 401") << videoOnly << QByteArray() << 200 << QByteArray() << notFound;
    }
    void problems()
    {
        QFETCH(QString, link);
        QFETCH(QByteArray, feed);
        QFETCH(int, feedStatus);
        QFETCH(QByteArray, preview);
        QFETCH(int, problem);
        VideoSiteRig rig;
        rig.serve("/feeds/videos.xml", feed, feedStatus);
        // An empty preview column stands for a refusal with 401; any other text is served with
        // 200.
        rig.serve("/oembed", preview, preview.isEmpty() ? 401 : 200);
        const YouTubeLinkResult result = look(link, rig.site());
        // A lookup without a problem becomes -1, which no row expects, so an unexpected success
        // fails here.
        QCOMPARE(int(result.problem.value_or(YouTubeLinkProblem(-1))), problem);
        QVERIFY(result.videos.isEmpty());
    }

    void noServerIsOffline()
    {
        YouTubeSite site;
        // Nothing listens on this port, so the connection fails. That has to be told apart from a
        // site that answers with an error, which is notFound.
        site.origin = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(closedLoopbackPort()));
        QCOMPARE(look("https://youtu.be/" + kId, site).problem, std::optional(YouTubeLinkProblem::offline));
        QCOMPARE(look("https://www.youtube.com/playlist?list=" + kList, site).problem,
                 std::optional(YouTubeLinkProblem::offline));
        // "UC" and 22 more characters make a well-formed channel id. A malformed one would end as
        // notFound before any connection was tried.
        Awaited<YouTubeLinkResult> channel = awaitTask(lookUpChannelVideos("UC" + QString(22, 'x'), site), 30'000);
        QCOMPARE(channel.value->problem, std::optional(YouTubeLinkProblem::offline));
    }

    void channelUploads()
    {
        VideoSiteRig rig;
        rig.serve("/feeds/videos.xml", feedOf({"aaaaaaaaaaa", "bbbbbbbbbbb"}));
        // 2 + 21 + 1 = 24 characters. The different last letter shows whether the end of the id
        // survives the change below.
        const QString channel = QStringLiteral("UC") + QString(21, 'k') + QStringLiteral("Z");
        Awaited<YouTubeLinkResult> done = awaitTask(lookUpChannelVideos(channel, rig.site()), 30'000);
        QVERIFY(done.ok());
        QVERIFY(!done.value->problem);
        QCOMPARE(done.value->videos.size(), 2);
        const QUrlQuery asked(QUrl(QString::fromLatin1(rig.server.requests().last().target)));
        // The uploads are read as a playlist: "UC" is replaced by "UULF" and the other 22
        // characters stay as they are.
        QCOMPARE(asked.queryItemValue("playlist_id"), QStringLiteral("UULF") + QString(21, 'k') + QStringLiteral("Z"));

        // A badly shaped id asks nobody; a status other than 200 is notFound.
        done = awaitTask(lookUpChannelVideos(QStringLiteral("UCshort"), rig.site()));
        QCOMPARE(done.value->problem, std::optional(YouTubeLinkProblem::notFound));
        // Still the one request from before, so the malformed id was turned down without asking
        // the site.
        QCOMPARE(rig.server.requests().size(), 1);
        rig.serve("/feeds/videos.xml", "no", 500);
        done = awaitTask(lookUpChannelVideos(channel, rig.site()), 30'000);
        QCOMPARE(done.value->problem, std::optional(YouTubeLinkProblem::notFound));
    }

    // Only http and https addresses may reach the platform, and spaces around them are ignored.
    void links_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << " https://luroplayer.app/help " << true;
        QTest::newRow("http") << "http://example.com/" << true;
        QTest::newRow("ftp") << "ftp://example.com/file" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("plain words") << "open me" << false;
    }
    void links()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        ServiceRegistry services;
        auto launcher = std::make_shared<AnsweringLinkLauncher>();
        // The launcher calls are static and take no launcher, so the registered slot is how they
        // find this one; it has to be filled before the first call.
        services.registerService(PlatformServices::Slot::LinkLauncher, launcher);
        QCOMPARE(AppLauncher::openLink(link), opened);
        // A refused link must not reach the launcher at all; returning false after passing it on
        // would not be enough.
        QCOMPARE(launcher->opened.size(), opened ? 1 : 0);
    }

    // Netflix is opened only when its page opened; any other app cannot be started here.
    void outsideApps()
    {
        ServiceRegistry services;
        auto launcher = std::make_shared<AnsweringLinkLauncher>();
        services.registerService(PlatformServices::Slot::LinkLauncher, launcher);
        // The package name is listed, but what gets opened is the web page checked below.
        const ExternalApp netflix{QStringLiteral("Netflix"), {QStringLiteral("com.netflix.ninja")}, std::nullopt};
        QCOMPARE(AppLauncher::open(netflix), LaunchResult::opened);
        QCOMPARE(launcher->opened, QList<QUrl>{QUrl(QStringLiteral("https://www.netflix.com/browse"))});
        // The same app now counts as unsupported, because the result follows the launcher's
        // answer.
        launcher->answer = false;
        QCOMPARE(AppLauncher::open(netflix), LaunchResult::unsupported);
        QCOMPARE(AppLauncher::open(appFromPackage(QStringLiteral("org.videolan.vlc"))), LaunchResult::unsupported);
        // An app known only by its package uses the package name as its display name and as its
        // single package.
        QCOMPARE(appFromPackage(QStringLiteral("org.videolan.vlc")),
                 (ExternalApp{QStringLiteral("org.videolan.vlc"), {QStringLiteral("org.videolan.vlc")}, std::nullopt}));
        QVERIFY(AppLauncher::installedPlayers().isEmpty());

        // Nothing of the platform's apps channel is here.
        QVERIFY(!awaitTask(Voice::platform()->listen(QStringLiteral("en"), QStringLiteral("Say what to search for"))).value->has_value());
        QVERIFY(!awaitTask(handleActiveYouTubeRemoteKey()).value->has_value());
        // With no queue running, the shared value holds a null pointer, which its readers have to
        // expect.
        QCOMPARE(activeYouTubeQueue().value(), nullptr);
    }
};

LURO_TEST(VideoLinksTest)
#include "tst_video_links.moc"
