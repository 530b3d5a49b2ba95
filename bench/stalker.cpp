// luro-bench-stalker: serves a generated portal of 50,000 channels in 300 genres and 10,000
// films from the fake portal on loopback (on a thread of its own) and loads it whole as the
// player does, printing the figures of luro-bench-source plus "pages", the listing pages asked.
// With --digest it also prints the digest of the loaded catalogue on stderr.
#include "source_load.h"

#include "support/fake_stalker_server.h"

#include "services/sources/provider_config.h"
#include "services/sources/stalker_provider.h"

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    BenchSource::Figures figures;
    int pages = 0;
    {
        BenchSource::ServedElsewhere<FakeStalkerServer> served;
        QString address;
        served.run([&](FakeStalkerServer &server) {
            server.setGenerated(50'000, 300, 10'000);
            address = server.address();
        });
        StalkerProvider source(ProviderConfig::stalker(QStringLiteral("00:1A:79:00:00:01"), address));
        figures = BenchSource::run(source, BenchSource::digestAsked(argc, argv));
        served.run([&](FakeStalkerServer &server) {
            pages = server.count(QStringLiteral("vod"), QStringLiteral("get_ordered_list"))
                + server.count(QStringLiteral("series"), QStringLiteral("get_ordered_list"));
        });
    }
    BenchSource::print(figures, ",\"pages\":" + QByteArray::number(pages));
    return figures.failed ? 1 : 0;
}
