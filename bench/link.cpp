// luro-bench-link: two link services over loopback (a TV on 127.0.0.3, a phone on 127.0.0.2,
// ports the system picks). The phone pairs with the TV (approved at once), sends 1,000 "key"
// commands on the phone remote's kept-alive connection and 1,000 ordinary commands, one after
// the other; then the replay check is timed on a table of 4,096 entries. One JSON line:
// {"pair_ms", "remote_p50_ms", "remote_p99_ms", "cmd_p50_ms", "replay_check_us", "rss_growth_mb"}.
#include "bench_memory.h"
#include "platform/clock.h"
#include "platform/secure/memory_secure_store.h"
#include "services/link/link_replay.h"
#include "services/link/luro_link.h"
#include "services/settings/settings_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kCommands = 1000;

// Runs the event loop until the task ends.
template<typename T>
T run(QCoro::Task<T> task)
{
    // Filled by the wrapper, so T needs no default constructor.
    std::optional<T> out;
    bool done = false;
    // The lambda captures nothing: a coroutine copies its parameters into its own frame, while
    // captures would stay in the lambda object. The pointers lead to locals above, which live
    // until the loop below has seen done.
    auto wrapper = [](QCoro::Task<T> task, std::optional<T> *out, bool *done) -> QCoro::Task<void> {
        out->emplace(co_await std::move(task));
        *done = true;
    };
    // A QCoro task starts at once, so a task that never suspends has set done by here and the loop
    // is skipped. Otherwise running holds it while the loop turns.
    auto running = wrapper(std::move(task), &out, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    // done is set after emplace, so out holds a value here.
    return std::move(*out);
}

// The same loop for tasks without a result, as std::optional<void> does not exist.
void run(QCoro::Task<void> task)
{
    bool done = false;
    auto wrapper = [](QCoro::Task<void> task, bool *done) -> QCoro::Task<void> {
        co_await std::move(task);
        *done = true;
    };
    auto running = wrapper(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

// Echoes the "k" of the command as the reply's data, so that the TV's handler adds next to nothing
// to the measured time. The command is taken by value, which lets the coroutine's frame own it.
QCoro::Task<LinkReply> pressed(QJsonObject command)
{
    co_return LinkReply{.ok = true, .why = {}, .data = QJsonObject{{QStringLiteral("k"), command.value(QStringLiteral("k"))}}};
}

struct Side
{
    // Blocks until the settings are loaded, turning the event loop through run(), so the
    // QCoreApplication must exist before a Side is made.
    explicit Side(const QString &address)
        : settings(std::make_shared<MemorySecureStore>(), Clock::system(), dir.filePath(QStringLiteral("prefs.json")))
    {
        run(settings.init());
        LinkPlatform platform;
        platform.bindAddress = QHostAddress(address);
        // With port 0 the system picks a free port; main() reads the real one from httpPort() once
        // the TV is receiving.
        platform.httpPort = 0;
        platform.discoveryPort = 0;
        link = std::make_unique<LuroLink>(&settings, platform);
    }

    // The order of these members matters: settings is built from a path in dir, and link gets the
    // address of settings. Destruction runs the other way, link first and the folder last.
    QTemporaryDir dir;
    SettingsStore settings;
    std::unique_ptr<LuroLink> link;
};

// Sorts its own copy and takes the value at share times the count, rounded down: of 1,000 values,
// 0.5 gives index 500 and 0.99 gives index 990. The cap keeps a share of 1 on the last value. The
// list must not be empty.
double percentile(std::vector<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(share * double(values.size())))];
}

// Each time runs from building the command until its reply is back, in milliseconds, and the next
// command waits for that reply. One refused command ends the process, so no JSON line is printed
// from a partial run.
std::vector<double> timedCommands(LuroLink &phone, const LinkDevice &tv, bool remote)
{
    std::vector<double> times;
    QElapsedTimer clock;
    for (int i = 0; i < kCommands; ++i) {
        clock.restart();
        const LinkReply reply = run(phone.send(tv, QJsonObject{{"do", "key"}, {"k", i % 2 ? "up" : "down"}}, remote));
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
        if (!reply.ok) {
            std::fprintf(stderr, "command %d: %s\n", i, qPrintable(reply.why));
            std::exit(1);
        }
    }
    return times;
}

double replayCheckMicros()
{
    LinkReplayTable table;
    qint64 now = 0;
    // The nonces are 12 digits, "000000000000" up to "000000004095", shared in turn by two device
    // ids, with a time that rises by 50 per entry.
    for (int i = 0; i < LinkReplayTable::kMaxEntries; ++i)
        table.record(i % 2 ? QStringLiteral("phoneaaaaaaaaaaa") : QStringLiteral("tabletbbbbbbbbbb"), QByteArray::number(i).rightJustified(12, '0'), now += 50);
    std::vector<double> checks;
    QElapsedTimer clock;
    for (int i = 0; i < 1000; ++i) {
        // Numbers from 100,000 up were not recorded above, so the refusal has to come from full()
        // and seen() has to search without a match.
        const QByteArray nonce = QByteArray::number(100'000 + i).rightJustified(12, '0');
        clock.restart();
        table.prune(now);
        const bool refused = table.seen(QStringLiteral("phoneaaaaaaaaaaa"), nonce) || table.full(QStringLiteral("phoneaaaaaaaaaaa"));
        checks.push_back(double(clock.nsecsElapsed()) / 1e3);
        // Checked outside the timed part. If prune() had dropped an entry, the later times would
        // belong to a smaller table, so the process ends with code 2.
        if (!refused || table.size() != LinkReplayTable::kMaxEntries)
            std::exit(2);
    }
    return percentile(checks, 0.5);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Side tv(QStringLiteral("127.0.0.3"));
    Side phone(QStringLiteral("127.0.0.2"));
    // Both handlers are in place before startReceiving(), so the first request already finds them.
    tv.link->onPairRequest = [](std::shared_ptr<LinkPairRequest> request) { request->answer(true); };
    tv.link->onCommand = [](LinkPeer, QJsonObject command) { return pressed(std::move(command)); };
    run(tv.link->load(QStringLiteral("Bench TV")));
    run(tv.link->startReceiving());
    run(phone.link->load(QStringLiteral("Bench phone")));
    // Built by hand from the TV's own values, so the phone needs no discovery. It must come after
    // startReceiving(), which precedes the reading of the port.
    const LinkDevice device{tv.link->id(), tv.link->name(), QStringLiteral("127.0.0.3"), tv.link->httpPort()};

    QElapsedTimer pairing;
    pairing.start();
    const std::optional<LinkPairing> started = run(phone.link->pairStart(device));
    if (!started) {
        std::fprintf(stderr, "the pairing did not start\n");
        return 1;
    }
    const LinkReply paired = run(phone.link->pairFinish(*started));
    // Covers both halves of the pairing, the TV's answer included.
    const double pairMs = double(pairing.nsecsElapsed()) / 1e6;
    if (!paired.ok) {
        std::fprintf(stderr, "the pairing failed: %s\n", qPrintable(paired.why));
        return 1;
    }

    // A few commands first, so that the growth counts the steady state.
    for (int i = 0; i < 20; ++i) {
        run(phone.link->send(device, QJsonObject{{"do", "key"}, {"k", "ok"}}, true));
        run(phone.link->send(device, QJsonObject{{"do", "key"}, {"k", "ok"}}, false));
    }
    const double before = BenchMemory::residentMb();
    const std::vector<double> remote = timedCommands(*phone.link, device, true);
    // Splits the growth by kind: with 50 MB before, 51 here and 51.5 at the end, remote is 1 MB
    // and ordinary 0.5.
    const double afterRemote = BenchMemory::residentMb();
    const std::vector<double> ordinary = timedCommands(*phone.link, device, false);
    // Read before replayCheckMicros() runs in the printf below, so its table does not count as
    // growth.
    const double growth = BenchMemory::residentMb() - before;
    std::fprintf(stderr, "growth: remote %.2f MB, ordinary %.2f MB\n", afterRemote - before, growth - (afterRemote - before));

    std::printf("{\"pair_ms\": %.1f, \"remote_p50_ms\": %.3f, \"remote_p99_ms\": %.3f, \"cmd_p50_ms\": %.3f, "
                "\"replay_check_us\": %.2f, \"rss_growth_mb\": %.2f}\n",
                pairMs, percentile(remote, 0.5), percentile(remote, 0.99), percentile(ordinary, 0.5), replayCheckMicros(),
                growth);
    run(tv.link->stopReceiving());
    return 0;
}
