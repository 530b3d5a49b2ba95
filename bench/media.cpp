// luro-bench-media [jellyfin|emby]: serves a generated library of 20,000 films and 2,000 series
// from the fake media server on loopback (on a thread of its own), signs in by name and loads it
// whole as the player does, printing the figures of luro-bench-source plus "pages", the item
// pages asked.
#include "source_load.h"

#include "support/fake_media_server.h"

#include "services/sources/media_server_provider.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1 || (args.size() == 1 && args.first() != u"jellyfin" && args.first() != u"emby")) {
        std::fprintf(stderr, "usage: luro-bench-media [jellyfin|emby]\n");
        return 2;
    }
    const ProviderKind kind = args.value(0) == u"emby" ? ProviderKind::emby : ProviderKind::jellyfin;

    BenchSource::Figures figures;
    int pages = 0;
    {
        BenchSource::ServedElsewhere<FakeMediaServer> served;
        QString address;
        QString username;
        QString password;
        served.run([&](FakeMediaServer &server) {
            server.setItems(QStringLiteral("Movie"), FakeMediaServer::generated(QStringLiteral("Movie"), 20'000));
            server.setItems(QStringLiteral("Series"), FakeMediaServer::generated(QStringLiteral("Series"), 2'000));
            address = server.address();
            username = server.username();
            password = server.password();
        });
        try {
            JellyfinProvider source(BenchSource::wait(JellyfinProvider::signIn(kind, address, username, password)));
            figures = BenchSource::run(source);
        } catch (const LuroError &e) {
            std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(e.message()));
            figures.failed = true;
        }
        served.run([&](FakeMediaServer &server) { pages = server.countOf(QStringLiteral("/Items")); });
    }
    BenchSource::print(figures, ",\"pages\":" + QByteArray::number(pages));
    return figures.failed ? 1 : 0;
}
