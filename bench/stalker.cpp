// luro-bench-stalker: serves a generated portal of 50,000 channels in 300 genres and 10,000
// films from the fake portal on loopback (on a thread of its own) and loads it whole as the
// player does, printing the figures of luro-bench-source plus "pages", the listing pages asked.
#include "source_load.h"

#include "support/fake_stalker_server.h"

#include "services/sources/provider_config.h"
#include "services/sources/stalker_provider.h"

#include <QThread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QThread serverThread;
    serverThread.start();
    QObject anchor;
    anchor.moveToThread(&serverThread);
    FakeStalkerServer *server = nullptr;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            server = new FakeStalkerServer;
            server->setGenerated(50'000, 300, 10'000);
        },
        Qt::BlockingQueuedConnection);

    BenchSource::Figures figures;
    {
        StalkerProvider source(ProviderConfig::stalker(QStringLiteral("00:1A:79:00:00:01"), server->address()));
        figures = BenchSource::run(source);
    }
    int pages = 0;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            pages = server->count(QStringLiteral("vod"), QStringLiteral("get_ordered_list"))
                + server->count(QStringLiteral("series"), QStringLiteral("get_ordered_list"));
            delete server;
        },
        Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    BenchSource::print(figures, ",\"pages\":" + QByteArray::number(pages));
    return figures.failed ? 1 : 0;
}
