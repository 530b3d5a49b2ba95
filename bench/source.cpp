// luro-bench-source KIND ADDRESS [USER PASS | MAC]: loads one source whole through the player's
// own source classes (the account where the kind has one, then categories and items of live,
// films and series; a media server is signed in to by name first, outside the figures) and prints {"live", "films", "series", "categories", "seconds", "peak_mb",
// "ui_block_ms"}. It talks to whatever server it is given, so it also serves to try a real one.
#include "source_load.h"

#include "services/sources/m3u_provider.h"
#include "services/sources/media_server_provider.h"
#include "services/sources/provider_config.h"
#include "services/sources/stalker_provider.h"
#include "services/sources/xtream_provider.h"

#include <functional>
#include <memory>

namespace {

using Args = QStringList; // the address, then the kind's own arguments

struct Kind
{
    const char *name;
    const char *usage;
    qsizetype arguments;
    std::function<QCoro::Task<std::unique_ptr<CatalogProvider>>(Args)> make;
};

using Made = QCoro::Task<std::unique_ptr<CatalogProvider>>;

template<ProviderKind server>
Made mediaServer(Args a)
{
    QCoro::Task<ProviderConfig> signIn = JellyfinProvider::signIn(server, a[0], a[1], a[2]);
    co_return std::make_unique<JellyfinProvider>(co_await std::move(signIn));
}

// One line per kind of source.
const Kind kKinds[] = {
    {"xtream", "ADDRESS USER PASS", 3, [](Args a) -> Made { co_return std::make_unique<XtreamProvider>(XtreamCredentials{a[0], a[1], a[2]}); }},
    {"m3u", "ADDRESS", 1, [](Args a) -> Made { co_return std::make_unique<M3uProvider>(ProviderConfig::m3u(a[0]), XtreamProvider::defaultUserAgent()); }},
    {"stalker", "ADDRESS MAC", 2, [](Args a) -> Made { co_return std::make_unique<StalkerProvider>(ProviderConfig::stalker(a[1], a[0])); }},
    {"jellyfin", "ADDRESS USER PASS", 3, mediaServer<ProviderKind::jellyfin>},
    {"emby", "ADDRESS USER PASS", 3, mediaServer<ProviderKind::emby>},
};

int usage()
{
    for (const Kind &kind : kKinds)
        std::fprintf(stderr, "usage: luro-bench-source %s %s\n", kind.name, kind.usage);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    for (const Kind &kind : kKinds) {
        if (args.first() != QLatin1String(kind.name))
            continue;
        if (args.size() - 1 != kind.arguments)
            return usage();
        std::unique_ptr<CatalogProvider> source;
        try {
            source = BenchSource::wait(kind.make(args.mid(1)));
        } catch (const LuroError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 2;
        }
        const BenchSource::Figures figures = BenchSource::run(*source);
        BenchSource::print(figures);
        return figures.failed ? 1 : 0;
    }
    return usage();
}
