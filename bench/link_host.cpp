// luro-bench-link-host
//
// The receiving link host's "remote-status" over 200,000 channels, 50,000 films and 10,000
// series with 40 favourites, in Kids mode with 2,000 kid channels picked by category, six Top
// picks and 300 reviewed children's videos; then, outside Kids mode, a "play" of a channel of a
// 10,000-channel group (its playlist built; the 300 ms settling wait takes no time here and the
// player is not opened). Prints one JSON line:
//   status_p50_ms, status_p99_ms: 500 status replies, each built to its data;
//   status_bytes:                 the sealed size of the last reply;
//   play_group_10000_ms:          the median of 20 plays, each to its reply.
#include "bench_page.h"

#include "platform/secure/memory_secure_store.h"
#include "platform/timers.h"
#include "services/kids/kids_discovery.h"
#include "services/settings/browse_preferences.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/look_preferences.h"
#include "services/settings/settings_store.h"
#include "services/storage/library_store.h"
#include "services/storage/profile_store.h"
#include "i18n.h"
#include "services/region.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/remote_status.h"
#include "state/sources.h"
#include "support/live_test_source.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/screens/link/link_commands.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kChannels = 200'000;
constexpr int kFilms = 50'000;
constexpr int kSeries = 10'000;
constexpr int kLiveGroups = 1'000; // 190 channels each, and one group of 10,000
constexpr int kBigGroup = 10'000;

// Waits that end on the next turn of the event loop.
class NoWaits final : public Timers
{
public:
    // Drops the asked duration but still sleeps for zero on the system timers, so the caller
    // resumes through the event loop as it would after a real wait.
    QCoro::Task<void> sleep(std::chrono::milliseconds) override
    {
        auto turn = Timers::system().sleep(std::chrono::milliseconds(0));
        co_await std::move(turn);
    }
};

// Makes a catalogue of one kind with ids "0" to count - 1, spread over the groups in turn, and
// applies it. Ids restart for each kind, which is why the keys used later carry the kind, as in
// "live:0" and "movie:0".
void fill(AppState &state, MediaKind kind, int count, int groups, const QString &prefix)
{
    QList<Category> categories;
    for (int c = 0; c < groups; ++c)
        categories << Category{prefix + QString::number(c), QStringLiteral("Group %1").arg(c), kind};
    QList<MediaItem> items;
    items.reserve(count);
    const bool live = kind == MediaKind::live;
    if (live)
        categories << Category{QStringLiteral("big"), QStringLiteral("Big"), kind};
    for (int n = 0; n < count; ++n) {
        // For live, the last 10,000 channels go to "big" and the others go round the groups:
        // 189,999 falls in "l999", 190,000 in "big". Films and series have no big group, so the
        // remainder alone decides.
        const QString category = live && n >= count - kBigGroup ? QStringLiteral("big") : prefix + QString::number(n % groups);
        items << MediaItem({.id = QString::number(n), .kind = kind, .name = QStringLiteral("Item %1").arg(n),
                            .categoryId = category});
    }
    state.catalogues().applyCatalog(kind, categories, items);
}

// Expects sorted values and gives 0 for none. Of the 500 status times, 0.99 picks index 495; of
// the 20 plays, 0.5 picks index 10.
double at(const std::vector<double> &sorted, double share)
{
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * share))];
}

// Sets up the app state, measures in Kids mode, leaves it, measures the plays and quits. The steps
// are awaited one by one, since each builds on the settings, stores or catalogues made ready
// before it.
QCoro::Task<void> run()
{
    // The folder and the timers are declared before state, so they outlive it: state gets a bare
    // pointer to timers and a preferences path inside the folder.
    QTemporaryDir folder;
    NoWaits timers;
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = folder.filePath(QStringLiteral("preferences.json"));
    parts.timers = &timers;
    AppState state(std::move(parts));
    auto init = state.settings().init();
    co_await std::move(init);
    auto profiles = state.openProfileStores();
    co_await std::move(profiles);
    auto source = std::make_shared<LiveTestSource>(QStringLiteral("bench"));
    auto activating = state.sources().activate(source, false);
    co_await std::move(activating);
    // The activated source also serves the films and series.
    state.sources().setVodSource(source);
    fill(state, MediaKind::live, kChannels, kLiveGroups, QStringLiteral("l"));
    fill(state, MediaKind::movie, kFilms, 600, QStringLiteral("m"));
    fill(state, MediaKind::series, kSeries, 200, QStringLiteral("s"));

    // 40 favourites: channels of the kid groups, films on My List and films picked from a phone.
    for (int n = 0; n < 20; ++n)
        state.library().toggleFavouriteChannel(QStringLiteral("live:%1").arg(n * kLiveGroups));
    // Films 0, 37, 74 and so on up to 333. The channels above are 0, 1,000 up to 19,000, all in
    // group "l0", which is among the groups picked for Kids below.
    for (int n = 0; n < 10; ++n)
        state.library().toggleMyList(QStringLiteral("movie:%1").arg(n * 37));
    // Read once the sources are set; the film picks and the category picks must both be stored
    // under this same scope.
    const QString scope = state.catalogues().remoteContentScope();
    TextSet picks;
    for (int n = 0; n < 10; ++n)
        picks.insert(QStringLiteral("movie:%1").arg(n * 101));
    auto picking = state.settings().browse().setRemoteVodPicks(scope, picks);
    co_await std::move(picking);
    // 2,000 kid channels: ten groups of about 200 picked by category.
    TextSet groups;
    // Groups "l0" to "l9" hold 190 channels each, so the picks come to 1,900 channels.
    for (int c = 0; c < 10; ++c)
        groups.insert(QStringLiteral("live:l%1").arg(c));
    auto categories = state.settings().browse().setRemoteCategoryPicks(scope, groups);
    co_await std::move(categories);
    // Channels 0, 1 and 2 sit in groups "l0", "l1" and "l2", so these picks point at channels that
    // the category picks also cover.
    auto top = state.settings().kids().setKidsPicks({QStringLiteral("channel:live:0"), QStringLiteral("channel:live:1"),
                                                     QStringLiteral("link:https://video.example/watch?v=abcdefghijk|Cats"),
                                                     QString(), QStringLiteral("channel:live:2"), QString()});
    co_await std::move(top);
    // The videos are marked with the region and language this run itself uses; with no language
    // set, the current one of I18n stands in.
    const QString region = state.settings().looks().regionInfo().code;
    const QString language = state.settings().looks().language().value_or(I18n::current());
    KidsDiscoveryList videos;
    // The number is padded to eight digits, so video 7 gets the id "vid00000007", 11 characters
    // long. The titles of the shows repeat after 12, which gives 25 videos to each.
    for (int n = 0; n < 300; ++n)
        videos << KidsDiscoveryEntry(QStringLiteral("Reviewed video number %1").arg(n), QStringLiteral("vid%1").arg(n, 8, 10, QLatin1Char('0')),
                                     region, language, QStringLiteral("2026-01-01"), QStringLiteral("Show %1").arg(n % 12),
                                     QStringLiteral("3–5"));
    // This list is held outside state, so it is emptied again at the end of the run.
    KidsDiscovery::setRemote(videos);
    auto entering = state.settings().kids().setKidsMode(true);
    co_await std::move(entering);

    Navigator pages;
    pages.setRoot(new QWidget);
    LinkCommandParts commandParts;
    // The lambdas refer to pages and opened, which are declared before commands and so outlive it.
    commandParts.navigator = [&pages] { return &pages; };
    int opened = 0;
    // Stands in for the real player: a page with a playlist adds 1, an empty one adds 0. Twenty
    // plays that each arrive here once with a playlist make 20.
    commandParts.openPlayer = [&opened](QWidget *, PlayerPage page) { opened += int(page.playlist.size() > 0); };
    LinkCommands commands(state, std::move(commandParts));
    // The commands are called directly with this made-up peer, so neither pairing nor the network
    // is part of the times.
    const LinkPeer peer{QStringLiteral("bench-phone"), QStringLiteral("Phone"), QByteArray(32, 'k')};

    std::vector<double> status;
    qsizetype bytes = 0;
    for (int n = 0; n < 500; ++n) {
        QElapsedTimer t;
        t.start();
        // play() takes both kinds of command used here; the "do" field tells them apart.
        auto asking = commands.play(peer, QJsonObject{{QStringLiteral("do"), QStringLiteral("remote-status")}});
        const LinkReply reply = co_await std::move(asking);
        status.push_back(double(t.nsecsElapsed()) / 1e6);
        // Sealed after the time is taken, so sealing does not count. Each round overwrites the
        // size, which leaves that of the last reply.
        bytes = RemoteStatus::sealedBytes(reply.data);
        // A refusal is reported but its time stays in the list, so a run with such lines on stderr
        // has figures that include refused commands.
        if (!reply.ok)
            std::fprintf(stderr, "refused: %s\n", qPrintable(reply.why));
    }
    // at() reads by position and needs this order.
    std::sort(status.begin(), status.end());

    // The plays use the "big" group, which is not among the categories picked for Kids.
    auto leaving = state.settings().kids().setKidsMode(false);
    co_await std::move(leaving);
    std::vector<double> plays;
    for (int n = 0; n < 20; ++n) {
        QElapsedTimer t;
        t.start();
        // Steps down by 321 from channel 199,999 to 193,900, so all 20 plays name different
        // channels and stay within the big group, which starts at 190,000.
        auto playing = commands.play(peer, QJsonObject{{QStringLiteral("do"), QStringLiteral("play")},
                                                       {QStringLiteral("key"), QStringLiteral("live:%1").arg(kChannels - 1 - n * 321)}});
        const LinkReply reply = co_await std::move(playing);
        plays.push_back(double(t.nsecsElapsed()) / 1e6);
        if (!reply.ok)
            std::fprintf(stderr, "refused: %s\n", qPrintable(reply.why));
    }
    std::sort(plays.begin(), plays.end());
    // Shows whether the plays reached the opener; a count below 20 means that some replies came
    // without a player page holding a playlist.
    std::fprintf(stderr, "players opened: %d\n", opened);
    KidsDiscovery::setRemote({});

    std::printf("{\"status_p50_ms\":%.2f,\"status_p99_ms\":%.2f,\"status_bytes\":%lld,\"play_group_10000_ms\":%.2f}\n",
                at(status, 0.5), at(status, 0.99), qint64(bytes), at(plays, 0.5));
    std::fflush(stdout);
    // Only asks the event loop to end; state and the other locals are destroyed as this coroutine
    // returns.
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    // run is passed as a function, not started here, because its widgets and timers need an
    // application object first.
    return BenchPage::main(argc, argv, run);
}
