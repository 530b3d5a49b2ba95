// luro-bench-media [jellyfin|emby]: serves a generated library of 20,000 films and 2,000 series
// from the fake media server on loopback (on a thread of its own), signs in by name and loads it
// whole as the player does, printing the figures of luro-bench-source plus "pages", the item
// pages asked.
#include "source_load.h"

#include "support/fake_media_server.h"

#include "services/sources/media_server_provider.h"

#include <QThread>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1 || (args.size() == 1 && args.first() != u"jellyfin" && args.first() != u"emby")) {
        std::fprintf(stderr, "usage: luro-bench-media [jellyfin|emby]\n");
        return 2;
    }
    const ProviderKind kind = args.value(0) == u"emby" ? ProviderKind::emby : ProviderKind::jellyfin;

    QThread serverThread;
    serverThread.start();
    QObject anchor;
    anchor.moveToThread(&serverThread);
    FakeMediaServer *server = nullptr;
    QString address;
    QString username;
    QString password;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            server = new FakeMediaServer;
            server->setItems(QStringLiteral("Movie"), FakeMediaServer::generated(QStringLiteral("Movie"), 20'000));
            server->setItems(QStringLiteral("Series"), FakeMediaServer::generated(QStringLiteral("Series"), 2'000));
            address = server->address();
            username = server->username();
            password = server->password();
        },
        Qt::BlockingQueuedConnection);

    BenchSource::Figures figures;
    try {
        JellyfinProvider source(BenchSource::wait(JellyfinProvider::signIn(kind, address, username, password)));
        figures = BenchSource::run(source);
    } catch (const LuroError &e) {
        std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(e.message()));
        figures.failed = true;
    }
    int pages = 0;
    QMetaObject::invokeMethod(
        &anchor,
        [&] {
            pages = server->countOf(QStringLiteral("/Items"));
            delete server;
        },
        Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    BenchSource::print(figures, ",\"pages\":" + QByteArray::number(pages));
    return figures.failed ? 1 : 0;
}
