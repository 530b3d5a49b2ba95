// The guide's preview on a real libmpv engine over a loopback HLS stream.
#include "guide_rig.h"
#include "support/media_fixtures.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "services/settings/playback_preferences.h"
#include "services/settings/settings_store.h"
#include "ui/screens/live/shared/guide_preview.h"
#include "ui/screens/live/shared/preview_engine.h"

#include <QTest>

// Checks the preview engine's settings, then plays a channel through a real engine against a local
// scripted server. The playback test points the rig's channel at the served playlist, plays it
// until a picture shows, and stops it. Stopping detaches the engine at once but releases it in the
// background, so the release is awaited in the test and again after the last one.
class GuidePreviewEngineTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanupTestCase() { MediaEngine::waitForReleases(); }

    void previewConfig()
    {
        const MediaEngineConfig config = MpvPreviewEngineFactory::previewConfig();
        QCOMPARE(config.title, QStringLiteral("Luro Player preview"));
        QCOMPARE(config.logLevel, QStringLiteral("error"));
        QCOMPARE(config.bufferBytes, 16LL * 1024 * 1024);
        QVERIFY(config.protocolWhitelist.contains(QStringLiteral("crypto")));
        QVERIFY(!config.protocolWhitelist.contains(QStringLiteral("av")));
    }

    void realEngineOpensAndStops()
    {
        LURO_REQUIRE_MEDIA_FIXTURES();
        ScriptedHttpServer server;
        MediaFixtures::serveHls(server, "/hls");
        GuideRig rig;
        rig.addChannels(1);
        rig.source->links[QStringLiteral("1")] = server.url(QStringLiteral("/hls/index.m3u8")).toString();
        rig.activate();
        // The agent is saved before play(), because the first request the server records must
        // already carry it.
        awaitTask(rig.state->settings().playback().setUserAgent(QStringLiteral("LuroGuide/1")));
        MpvPreviewEngineFactory engines(QStringLiteral("null"), false);
        GuidePreview preview(*rig.state, engines);

        QVERIFY(awaitTask(preview.play(rig.source->channels.first())).ok());
        QVERIFY(preview.engine());
        QVERIFY(!preview.failed());
        // A finished play() only means that an engine exists. The picture comes later, once the
        // stream has been fetched and decoded, hence the ten second wait.
        QTRY_VERIFY_WITH_TIMEOUT(preview.engine()->showingPicture(), 10000);
        QVERIFY(!server.requests().isEmpty());
        QCOMPARE(server.requests().first().header("User-Agent"), QByteArray("LuroGuide/1"));

        const SharedOutcome<> release = preview.stop();
        // engine() must be null straight after stop(), while the outcome may still be pending.
        QVERIFY(!preview.engine());
        QTRY_VERIFY_WITH_TIMEOUT(release.done(), 10000);
        QVERIFY(!release.failed());
    }
};

LURO_TEST(GuidePreviewEngineTest)
#include "tst_preview_engine.moc"
