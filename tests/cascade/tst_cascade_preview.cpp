#include "cascade_rig.h"

#include "support/media_fixtures.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "ui/preview/live_preview.h"

#include <QTest>

using namespace std::chrono_literals;

class CascadePreviewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Engines are released on a worker; the last ones end before the process does.
    void cleanupTestCase() { MediaEngine::waitForReleases(); }
    void init() { LURO_REQUIRE_MEDIA_FIXTURES(); }

    // A real engine plays the preview; the view releases it before the player opens and plays
    // the channel again after the player has closed.
    void previewSuspendedForThePlayerAndResumedAfter()
    {
        ScriptedHttpServer server;
        ScriptedHttpServer::Reply stream;
        stream.body = MediaFixtures::readAll(MediaFixtures::files().transportStream);
        server.script("/live.ts", stream);
        CascadeRig rig;
        rig.activate(cascadeGroups(), cascadeChannels(), server.url("/live.ts").toString());
        LiveCascadeView *view = rig.open();
        LivePreview *preview = view->preview();
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(preview->engine() != nullptr, 10000);
        QCOMPARE(preview->shownChannel()->key(), QStringLiteral("live:1"));

        bool suspendedThen = false;
        bool engineThen = true;
        rig.services.onPlayer = [&] {
            suspendedThen = preview->suspended();
            engineThen = preview->engine() != nullptr;
        };
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Down);
        QVERIFY(awaitTask(view->watch(1), 20000).ok());
        QVERIFY(suspendedThen);
        QVERIFY(!engineThen);
        QCOMPARE(rig.services.played.size(), 1);

        QVERIFY(!preview->suspended());
        QTRY_VERIFY_WITH_TIMEOUT(preview->engine() != nullptr, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(preview->shownChannel()->key(), QStringLiteral("live:2"), 10000);
        QCOMPARE(view->currentChannel(), 1);
    }
};

LURO_TEST(CascadePreviewTest)
#include "tst_cascade_preview.moc"
