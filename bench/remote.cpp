// luro-bench-remote
//
// The phone remote end to end in one process: a phone's state with the remote page and a TV's
// state with its link host and a page of two tiles over a search box, their links paired over
// the real loopback link. Prints one JSON line:
//   key_to_tv_p50_ms, key_to_tv_p99_ms: 200 arrow keys, each from the phone's key to the focus
//                                       moving on the TV;
//   status_apply_ms:                    the median of 20 statuses of the TV (plain and Kids mode
//                                       by turns) applied to the page and drawn (the longest on
//                                       stderr);
//   typing_commands:                    the text commands the TV got for a burst of 20 letters;
//   rss_growth_mb:                      resident memory after 1,000 status polls one after
//                                       another, less before.
#include "bench_memory.h"
#include "bench_page.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/secure/memory_secure_store.h"
#include "platform/timers.h"
#include "services/link/luro_link.h"
#include "services/settings/kids_preferences.h"
#include "services/settings/setup_preferences.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "state/sources.h"
#include "support/fake_link.h"
#include "support/live_test_source.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/widgets/focus_tile.h"
#include "ui/kit/widgets/tv_focus.h"
#include "ui/screens/link/link_host.h"
#include "ui/screens/remote/remote_screen.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kKeys = 200;
constexpr int kStatuses = 20;
constexpr int kLetters = 20;
constexpr int kPolls = 1'000;

double at(const std::vector<double> &sorted, double share)
{
    return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, size_t(double(sorted.size()) * share))];
}

// Runs the loop, sleeping until something happens, until the condition holds or 10 s pass.
bool waitFor(const std::function<bool()> &done)
{
    QElapsedTimer waited;
    waited.start();
    QTimer wake; // bounds each sleep, so that the limit is seen
    wake.start(20);
    while (!done()) {
        if (waited.elapsed() > 10'000)
            return false;
        QAbstractEventDispatcher::instance()->processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// One device's link on loopback, with a port the system picks and no discovery.
LinkPlatform loopback(const MonotonicClock *uptime)
{
    LinkPlatform platform = quietLinkPlatform();
    platform.uptime = uptime;
    return platform;
}

// One device: its preferences, secure store and link on loopback, and its state over them.
struct Device
{
    explicit Device(const MonotonicClock *uptime)
    {
        linkSettings = std::make_unique<SettingsStore>(secure, Clock::system(), dir.filePath(QStringLiteral("link.json")));
        AppStateParts parts;
        parts.secure = secure;
        parts.preferencesPath = dir.filePath(QStringLiteral("preferences.json"));
        parts.link = std::make_unique<LuroLink>(linkSettings.get(), loopback(uptime));
        state = std::make_unique<AppState>(std::move(parts));
    }

    QTemporaryDir dir;
    std::shared_ptr<MemorySecureStore> secure = std::make_shared<MemorySecureStore>();
    std::unique_ptr<SettingsStore> linkSettings;
    std::unique_ptr<AppState> state;
};

// The TV's page: two tiles over a search box, in one focus group.
struct TvPage
{
    QWidget *page = new QWidget;
    FocusTile *tiles[2] = {new FocusTile, new FocusTile};
    QLineEdit *search = new QLineEdit;

    TvPage()
    {
        auto *inner = new QWidget;
        auto *column = new QVBoxLayout(inner);
        for (FocusTile *tile : tiles) {
            tile->setMinimumSize(200, 80);
            column->addWidget(tile);
        }
        column->addWidget(search);
        auto *layout = new QVBoxLayout(page);
        layout->addWidget(new TvGroup(inner));
    }
};

QCoro::Task<void> run()
{
    // Both links see an uptime past their start window, as a program running for a while would.
    ManualMonotonicClock uptime;
    uptime.advance(std::chrono::milliseconds(LuroLink::kStartWindowMs + 1000));

    Device tv(&uptime);
    auto linkInit = tv.linkSettings->init();
    co_await std::move(linkInit);
    auto tvInit = tv.state->settings().init();
    co_await std::move(tvInit);
    auto profiles = tv.state->openProfileStores();
    co_await std::move(profiles);
    auto source = std::make_shared<LiveTestSource>(QStringLiteral("bench"));
    for (int n = 0; n < 50; ++n)
        source->channels << MediaItem({.id = QString::number(n), .kind = MediaKind::live,
                                       .name = QStringLiteral("Channel %1").arg(n), .categoryId = QStringLiteral("g")});
    source->groups = {Category{QStringLiteral("g"), QStringLiteral("Group"), MediaKind::live}};
    auto activating = tv.state->sources().activate(source, false);
    co_await std::move(activating);
    tv.state->catalogues().applyCatalog(MediaKind::live, source->groups, source->channels);

    // The TV receives whatever this machine's form factor would choose.
    auto receiveOn = tv.state->settings().setup().setLinkReceive(true);
    co_await std::move(receiveOn);

    // The link host around the page stack, as the root puts it, with the TV's own remote hands.
    AppScope tvScope(*tv.state);
    tvScope.resize(1280, 720);
    auto *tvPages = new Navigator;
    tvPages->setRoot(new QWidget);
    tvScope.layout()->addWidget(new TvGroup(new LinkHost(tvPages, &tvScope), &tvScope));
    TvPage tvPage;
    detach(tvPages->push(tvPage.page), QStringLiteral("TV page"));
    LuroLink &tvLink = tv.state->link();
    tvLink.onPairRequest = [](std::shared_ptr<LinkPairRequest> request) { request->answer(true); };
    int texts = 0;
    LuroLink::CommandHook hostCommand = tvLink.onCommand;
    tvLink.onCommand = [&texts, hostCommand](LinkPeer peer, QJsonObject command) {
        texts += command.value(QStringLiteral("do")).toString() == QLatin1String("text") ? 1 : 0;
        return hostCommand(std::move(peer), std::move(command));
    };
    auto naming = tvLink.load(QStringLiteral("Bench TV"));
    co_await std::move(naming);
    auto receiving = tvLink.startReceiving();
    co_await std::move(receiving);
    const LinkDevice tvDevice{tvLink.id(), tvLink.name(), QStringLiteral("127.0.0.1"), tvLink.httpPort()};

    Device phone(&uptime);
    auto phoneLinkInit = phone.linkSettings->init();
    co_await std::move(phoneLinkInit);
    auto phoneInit = phone.state->settings().init();
    co_await std::move(phoneInit);
    auto phoneNaming = phone.state->link().load(QStringLiteral("Bench phone"));
    co_await std::move(phoneNaming);
    auto starting = phone.state->link().pairStart(tvDevice);
    const std::optional<LinkPairing> pairing = co_await std::move(starting);
    if (!pairing) {
        std::fprintf(stderr, "pairing did not start\n");
        QCoreApplication::exit(1);
        co_return;
    }
    auto finishing = phone.state->link().pairFinish(*pairing);
    const LinkReply paired = co_await std::move(finishing);
    if (!paired.ok) {
        std::fprintf(stderr, "pairing refused: %s\n", qPrintable(paired.why));
        QCoreApplication::exit(1);
        co_return;
    }

    AppScope phoneScope(*phone.state);
    phoneScope.resize(420, 800);
    auto [phoneHost, phonePages] = BenchPage::stackIn(phoneScope);
    Q_UNUSED(phoneHost);
    auto *remote = new RemoteScreen(*phone.state, tvDevice, false);
    detach(phonePages->push(remote), QStringLiteral("Remote page"));
    phoneScope.show();
    if (!waitFor([remote] { return remote->status().contains(QStringLiteral("favouritesTitle")); })) {
        std::fprintf(stderr, "no status: %s\n", qPrintable(remote->reason().value_or(QString())));
        QCoreApplication::exit(1);
        co_return;
    }
    // Both devices share this process: the TV's window holds the focus the keys go to.
    tvScope.show();
    tvScope.activateWindow();
    waitFor([&tvScope] { return QApplication::activeWindow() == &tvScope; });
    tvPage.tiles[0]->setFocus();
    waitFor([&tvPage] { return tvPage.tiles[0]->hasFocus(); });

    std::vector<double> keys;
    for (int n = 0; n < kKeys; ++n) {
        FocusTile *to = tvPage.tiles[(n + 1) % 2];
        QElapsedTimer t;
        t.start();
        remote->key(n % 2 == 0 ? QStringLiteral("down") : QStringLiteral("up"));
        if (!waitFor([to] { return to->hasFocus(); })) {
            std::fprintf(stderr, "key %d did not arrive: %s\n", n, qPrintable(remote->reason().value_or(QString())));
            break;
        }
        keys.push_back(BenchPage::ms(t));
    }
    std::sort(keys.begin(), keys.end());

    // Two real statuses of the TV, outside and in Kids mode, applied and drawn by turns.
    auto asking = remote->request(QJsonObject{{QStringLiteral("do"), QStringLiteral("remote-status")}});
    const LinkReply plain = co_await std::move(asking);
    auto entering = tv.state->settings().kids().setKidsMode(true);
    co_await std::move(entering);
    tv.state->notifyListeners();
    auto askingKids = remote->request(QJsonObject{{QStringLiteral("do"), QStringLiteral("remote-status")}});
    const LinkReply kids = co_await std::move(askingKids);
    auto leaving = tv.state->settings().kids().setKidsMode(false);
    co_await std::move(leaving);
    tv.state->notifyListeners();
    if (!plain.ok || !kids.ok)
        std::fprintf(stderr, "status refused: %s %s\n", qPrintable(plain.why), qPrintable(kids.why));
    std::vector<double> statuses;
    for (int n = 0; n < kStatuses; ++n) {
        QElapsedTimer t;
        t.start();
        remote->setStatus(n % 2 == 0 ? kids.data : plain.data);
        remote->repaint();
        statuses.push_back(BenchPage::ms(t));
    }
    std::sort(statuses.begin(), statuses.end());

    // A burst of letters typed faster than the typing wait, then the wait let run out.
    tvPage.search->setFocus();
    waitFor([&tvPage] { return tvPage.search->hasFocus(); });
    const QString word = QStringLiteral("abcdefghijklmnopqrst");
    texts = 0;
    for (int n = 1; n <= kLetters; ++n)
        remote->typed(word.left(n));
    waitFor([&tvPage, &word] { return tvPage.search->text() == word; });
    QElapsedTimer after;
    after.start();
    waitFor([&after] { return after.elapsed() > 2 * RemoteScreen::kTyping.count(); });

    // Polls one after another, each to its end.
    const double before = BenchMemory::residentMb();
    for (int n = 0; n < kPolls; ++n) {
        auto polling = remote->refreshStatus();
        co_await std::move(polling);
    }
    const double grown = BenchMemory::residentMb() - before;
    if (remote->offline())
        std::fprintf(stderr, "offline after the polls: %s\n", qPrintable(remote->reason().value_or(QString())));

    std::fprintf(stderr, "keys %zu, status apply longest %.2f ms, TV text \"%s\"\n", keys.size(),
                 statuses.empty() ? 0 : statuses.back(), qPrintable(tvPage.search->text()));
    std::printf("{\"key_to_tv_p50_ms\":%.2f,\"key_to_tv_p99_ms\":%.2f,\"status_apply_ms\":%.2f,\"typing_commands\":%d,"
                "\"rss_growth_mb\":%.2f}\n",
                at(keys, 0.5), at(keys, 0.99), at(statuses, 0.5), texts, grown);
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    return BenchPage::main(argc, argv, run);
}
