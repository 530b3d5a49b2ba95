#include "cascade_rig.h"

#include "support/media_fixtures.h"
#include "support/scripted_http_server.h"
#include "support/test_registry.h"

#include "platform/media/media_engine.h"
#include "services/playback/engine_tuning.h"
#include "ui/screens/live/shared/live_preview.h"

#include <QTest>

using namespace std::chrono_literals;

namespace {

// Whether the preview shows the channel's picture: the picture face with drawn frames in its
// view, and the channel's badge hidden.
bool pictureShownIn(LivePreview *preview)
{
    auto *view = preview->findChild<QWidget *>(QStringLiteral("videoView"));
    auto *badge = preview->findChild<QWidget *>(QStringLiteral("preview-badge"));
    return preview->face() == LivePreview::Face::picture && view && view->isVisible() && badge && !badge->isVisible()
        && MediaFixtures::hasPicture(view->grab().toImage());
}

} // namespace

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

    // On a machine whose sound device does not work the preview still shows the picture, not
    // the channel's badge: for the channel focused when the page opens and after moving on to
    // the next one. The sound device's complaints never reach the preview as engine errors
    // (one of them before the first picture puts the badge up for good).
    void previewShowsPictureWithoutSoundDevice()
    {
        const QByteArray channel = MediaFixtures::channelStream();
        if (channel.isEmpty())
            LURO_SKIP_UNLESS_CI("ffmpeg could not make the channel stream");
        QStringList engineErrors;
        ScriptedHttpServer server;
        ScriptedHttpServer::Reply stream;
        stream.body = channel;
        server.script("/live.ts", stream);
        CascadeRig rig;
        rig.activate(cascadeGroups(), cascadeChannels(), server.url("/live.ts").toString());
        LiveCascadeView::Parts parts;
        parts.preview.audioOutput = QStringLiteral("no-such-output");
        parts.preview.trace = [&engineErrors](const QString &line) {
            if (line.startsWith(QLatin1String("preview engine error")))
                engineErrors << line;
        };
        LiveCascadeView *view = rig.open(std::nullopt, parts);
        LivePreview *preview = view->preview();
        QVERIFY(preview);
        QTRY_VERIFY_WITH_TIMEOUT(pictureShownIn(preview), 8000);
        QCOMPARE(preview->shownChannel()->key(), QStringLiteral("live:1"));

        const qsizetype opened = server.requests().size();
        rig.key(Qt::Key_Right);
        rig.key(Qt::Key_Down);
        rig.timers.advance(LiveCascadeView::kChannelRest);
        rig.settle();
        rig.timers.advance(LivePreview::kRest);
        rig.settle();
        QTRY_COMPARE_WITH_TIMEOUT(preview->shownChannel()->key(), QStringLiteral("live:2"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(server.requests().size() > opened, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(preview->engine() && showingPicture(preview->engine()), 8000);
        QVERIFY(pictureShownIn(preview));
        QVERIFY2(engineErrors.isEmpty(), qPrintable(engineErrors.join(QStringLiteral(" | "))));
    }
};

LURO_TEST(CascadePreviewTest)
#include "tst_cascade_preview.moc"
