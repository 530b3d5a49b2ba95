/*
 * Builds the served live channels that the page tests run on: a loopback server with its routes, a
 * source whose links point at that server, and a count of engines made and released. The
 * constructor adds the routes first, then activates the source and loads the live catalogue, and a
 * failure there only logs a warning. Teardown closes the pages before it waits for their engines.
 */
#include "multiview_rig.h"

#include "support/media_fixtures.h"

#include "state/catalogues.h"
#include "state/sources.h"

#include <QCoreApplication>
#include <QTest>

QString channelName(const QString &id)
{
    return QStringLiteral("Channel ") + id;
}

QString ServedLiveSource::liveUrl(const MediaItem &c) const
{
    if (c.id() == QLatin1String("bad"))
        return {};
    return m_server.url("/live/" + c.id().toUtf8() + ".ts").toString();
}

QCoro::Task<QString> ServedLiveSource::resolveLiveUrl(MediaItem channel)
{
    ++resolved;
    co_return liveUrl(channel);
}

std::function<void(MediaEngine *)> EngineCount::watch()
{
    return [this](MediaEngine *engine) {
        ++made;
        // The engine is the context object, so the connection ends with it. The lambda holds a
        // bare pointer to this counter, which must therefore outlive each engine it watches.
        QObject::connect(engine, &MediaEngine::released, engine, [this] { ++released; });
    };
}

MultiviewRig::MultiviewRig(QSizeF window) : live(window)
{
    const QByteArray stream = MediaFixtures::channelStream();
    for (const char *id : {"1", "2", "3", "4", "5"})
        server.serve(QByteArray("/live/") + id + ".ts", FakePlayerServer::Route{stream});
    server.serve("/live/stall.ts", FakePlayerServer::Route{stream, 200, true, 4 * 188});
    server.serve("/live/deny.ts", FakePlayerServer::Route{QByteArray("no"), 403});

    static int made = 0;
    source = std::make_shared<ServedLiveSource>(server);
    // The process id and the running count give each rig its own cache name, so two rigs in one
    // process, or two test processes at once, do not share one.
    source->cache = QStringLiteral("multiview-%1-%2").arg(QCoreApplication::applicationPid()).arg(++made);
    source->groups = {liveGroup(QStringLiteral("g"), QStringLiteral("All"))};
    for (const char *id : {"1", "2", "3", "4", "5", "stall", "deny", "bad"})
        source->channels << liveChannel(QString::fromLatin1(id), channelName(QString::fromLatin1(id)), QStringLiteral("g"));
    const auto activated = awaitTask(live.state->sources().activate(source, false));
    const auto loaded = awaitTask(live.state->catalogues().ensureLoaded(MediaKind::live));
    if (!activated.ok() || !loaded.ok())
        qWarning("The served source did not load: %s", qPrintable(activated.errorMessage() + loaded.errorMessage()));
}

MultiviewRig::~MultiviewRig()
{
    // Pages go first because they hold the engines being waited for. The wait belongs in this
    // body: engines is declared after live, so it is destroyed before it.
    live.nav->popToFirst();
    finishReleases();
}

MediaItem MultiviewRig::channel(const QString &id) const
{
    return liveChannel(id, channelName(id), QStringLiteral("g"));
}

QList<MediaItem> MultiviewRig::channels(const QStringList &ids) const
{
    QList<MediaItem> out;
    for (const QString &id : ids)
        out << channel(id);
    return out;
}

bool MultiviewRig::waitFor(const std::function<bool()> &condition, int ms)
{
    return QTest::qWaitFor(
        [&] {
            settle();
            return condition();
        },
        ms);
}

void MultiviewRig::finishReleases()
{
    waitFor([this] { return engines.alive() == 0; }, 8000);
    MediaFixtures::finishReleases();
}

QString readProperty(MediaEngine *engine, const char *name)
{
    if (!engine)
        return QStringLiteral("<no engine>");
    // A failed read and a property without a value both come back as an empty string.
    return awaitTask(engine->property(QString::fromLatin1(name))).value.value_or(std::nullopt).value_or(QString());
}
