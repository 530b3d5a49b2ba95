// luro-bench-groups: the group manager over 200,000 channels in 2,000 groups (one of 10,000
// channels) with a saved group order and a saved channel order for every group, offscreen at
// 1920×1080. Times opening it until painted, a move (its store awaited) to the repaint, hiding
// and locking a group, the 10,000-channel order page opened and a move on it, "Provider order",
// the Top picks checklist over every channel opened and 50 searches in it (each to its repaint),
// and the longest stall of the event loop outside the three openings (a 1 ms timer's longest
// gap). Prints one JSON line.

#include "platform/background.h"
#include "platform/detach.h"
#include "platform/secure/memory_secure_store.h"
#include "services/settings/settings_store.h"
#include "state/app_scope.h"
#include "state/app_state.h"
#include "state/catalogues.h"
#include "ui/kit/navigation/navigator.h"
#include "ui/kit/theme/n3.h"
#include "ui/kit/ui_scale.h"
#include "ui/screens/settings/checklist_dialog.h"
#include "ui/screens/settings/group_manager.h"
#include "ui/screens/settings/order_list.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

namespace {

constexpr int kGroups = 2'000;
constexpr int kChannels = 200'000;
constexpr int kBigGroup = 10'000;

double msOf(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

QCoro::Task<void> turn(int msecs = 0)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(msecs);
    co_await timer;
}

// The longest gap between two ticks of a 1 ms timer, left out while paused, and the benchmark's
// marks that fell inside it.
class StallWatch final : public QObject
{
public:
    StallWatch()
    {
        m_timer.setInterval(1);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            const double gap = double(now - m_since) / 1e6;
            if (!m_paused && gap > m_longest) {
                m_longest = gap;
                m_where = m_phase;
                m_from = m_since;
                m_to = now;
            }
            m_since = now;
        });
        m_clock.start();
        m_timer.start();
    }
    void pause() { m_paused = true; }
    void resume()
    {
        m_since = m_clock.nsecsElapsed();
        m_paused = false;
    }
    // What the benchmark does from now on; a mark inside a long gap shows how far it got.
    void mark(const char *what, bool phase = false)
    {
        if (phase)
            m_phase = what;
        m_marks.emplace_back(m_clock.nsecsElapsed(), what);
    }
    double longest() const { return m_longest; }
    const char *where() const { return m_where; }
    // The marks inside the longest gap, each with its time from the gap's start.
    QString marksInLongest() const
    {
        QStringList out;
        for (const auto &[at, what] : m_marks) {
            if (at >= m_from && at <= m_to)
                out << QStringLiteral("%1 at %2 ms").arg(QLatin1String(what)).arg(double(at - m_from) / 1e6, 0, 'f', 1);
        }
        return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral(", "));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_since = 0;
    qint64 m_from = 0;
    qint64 m_to = 0;
    bool m_paused = false;
    double m_longest = 0;
    const char *m_phase = "start";
    const char *m_where = "";
    std::vector<std::pair<qint64, const char *>> m_marks;
};

void fill(AppState &state, QList<Category> &groups, QList<MediaItem> &channels)
{
    groups.reserve(kGroups);
    channels.reserve(kChannels);
    for (int g = 0; g < kGroups; ++g)
        groups << Category{QStringLiteral("g%1").arg(g), QStringLiteral("Group %1 | Sport & News").arg(g), MediaKind::live};
    for (int c = 0; c < kChannels; ++c) {
        // The first group holds 10,000 channels, the others share the rest.
        const int group = c < kBigGroup ? 0 : 1 + (c - kBigGroup) % (kGroups - 1);
        MediaItem::Fields f;
        f.id = QString::number(c);
        f.kind = MediaKind::live;
        f.name = QStringLiteral("Channel %1 HD").arg(c);
        f.categoryId = groups.at(group).id;
        channels << MediaItem(f);
    }
    state.catalogues().applyCatalog(MediaKind::live, groups, channels);
}

QCoro::Task<void> saveOrders(AppState &state, const QList<Category> &groups, const QList<MediaItem> &channels)
{
    BrowsePreferences &browse = state.settings().browse();
    QStringList order;
    for (const Category &group : groups)
        order << group.id;
    std::reverse(order.begin(), order.end());
    QHash<QString, QStringList> perGroup;
    for (const MediaItem &channel : channels)
        perGroup[channel.categoryId().value_or(QString())].prepend(channel.key());
    for (auto it = perGroup.cbegin(); it != perGroup.cend(); ++it)
        detach(browse.setChannelOrder(it.key(), it.value()), QStringLiteral("Channel order"));
    auto last = browse.setGroupOrder(order);
    co_await std::move(last);
}

QCoro::Task<void> run()
{
    QTemporaryDir folder;
    UiScale ui;
    ui.pretend(FormFactor::desktop, 1, QSizeF(1920, 1080));
    ThemeState theme;
    AppStateParts parts;
    parts.secure = std::make_shared<MemorySecureStore>();
    parts.preferencesPath = folder.filePath(QStringLiteral("preferences.json"));
    AppState state(std::move(parts));
    auto init = state.settings().init();
    co_await std::move(init);
    QList<Category> groups;
    QList<MediaItem> channels;
    fill(state, groups, channels);
    auto saving = saveOrders(state, groups, channels);
    co_await std::move(saving);
    // The state's own indexing of the new catalogue (its backup-stream map) keeps the workers
    // busy for most of a second: done before the figures, as in the other benchmarks.
    backgroundPool().waitForDone();
    for (int i = 0; i < 4; ++i)
        QCoreApplication::processEvents();

    AppScope scope(state);
    scope.resize(1920, 1080);
    auto *nav = new Navigator;
    scope.layout()->addWidget(nav);
    nav->setRoot(new QWidget);
    scope.show();
    QCoreApplication::processEvents();
    StallWatch stalls;
    QJsonObject out;

    // Opening the page until its list is painted.
    stalls.pause();
    QElapsedTimer t;
    t.start();
    auto *manager = new GroupManager(true);
    detach(nav->push(manager), QStringLiteral("Groups"));
    QCoreApplication::processEvents();
    manager->repaint();
    out.insert(QStringLiteral("open_ms"), msOf(t));
    stalls.resume();
    OrderList *list = manager->list();

    // Where a move's time goes, on stderr: the store alone, the notice alone.
    {
        QStringList ids;
        for (const OrderRow &row : list->rows())
            ids << row.key;
        QElapsedTimer part;
        part.start();
        auto storing = state.settings().browse().setGroupOrder(ids);
        co_await std::move(storing);
        const double storeMs = msOf(part);
        part.restart();
        state.notifyListeners();
        std::fprintf(stderr, "group order stored %.1f ms, every view told %.1f ms\n", storeMs, msOf(part));
    }

    stalls.mark("move", true);
    // A move: stored, made again, told and painted.
    const QString moved = list->rows().value(5).key;
    t.restart();
    auto moving = manager->move(moved, 1);
    co_await std::move(moving);
    stalls.mark("move stored");
    manager->repaint();
    out.insert(QStringLiteral("move_ms"), msOf(t));

    stalls.mark("hide", true);
    // Hiding, then locking a group, each to its repaint; the writes go on behind.
    t.restart();
    manager->toggleShown(list->rows().value(3).key);
    manager->repaint();
    const double hideMs = msOf(t);
    t.restart();
    manager->toggleLock(list->rows().value(4).key);
    manager->repaint();
    out.insert(QStringLiteral("hide_ms"), std::max(hideMs, msOf(t)));
    auto settling = turn(300);
    co_await std::move(settling);

    stalls.mark("channels", true);
    // The group of 10,000 channels.
    stalls.pause();
    t.restart();
    auto *order = new ChannelOrder(QStringLiteral("g0"), groups.first().name);
    detach(nav->push(order), QStringLiteral("Order"));
    QCoreApplication::processEvents();
    order->repaint();
    out.insert(QStringLiteral("channels_open_ms"), msOf(t));
    stalls.resume();
    t.restart();
    auto channelMove = order->move(order->list()->rows().value(100).key, -1);
    co_await std::move(channelMove);
    stalls.mark("channel move stored");
    order->repaint();
    out.insert(QStringLiteral("channel_move_ms"), msOf(t));
    stalls.mark("channel page painted");
    nav->pop();
    QCoreApplication::processEvents();
    stalls.mark("channel page closed");

    stalls.mark("provider", true);
    t.restart();
    auto resetting = manager->providerOrder();
    co_await std::move(resetting);
    stalls.mark("provider order stored");
    manager->repaint();
    out.insert(QStringLiteral("provider_order_ms"), msOf(t));
    stalls.mark("manager painted");
    nav->pop();
    QCoreApplication::processEvents();
    stalls.mark("manager closed");

    stalls.mark("checklist", true);
    // The Top picks checklist over every channel.
    stalls.pause();
    t.restart();
    QList<ChecklistEntry> entries;
    entries.reserve(channels.size());
    for (const MediaItem &channel : state.catalogues().itemsOf(MediaKind::live))
        entries << ChecklistEntry{channel.key(), channel.name()};
    auto *dialog = new ChecklistDialog(QStringLiteral("Channels for Top picks"), entries, TextSet{entries.at(77).value}, nav);
    dialog->resize(nav->size());
    dialog->show();
    QCoreApplication::processEvents();
    dialog->repaint();
    out.insert(QStringLiteral("checklist_open_ms"), msOf(t));
    stalls.resume();
    QList<double> queries;
    QRandomGenerator random(72);
    for (int i = 0; i < 50; ++i) {
        QString query = QString::number(random.bounded(100, 99'999)).left(1 + i % 5);
        if (i % 7 == 0)
            query = QStringLiteral("hd");
        t.restart();
        dialog->setQuery(query);
        dialog->repaint();
        queries << msOf(t);
        auto between = turn();
        co_await std::move(between);
    }
    std::sort(queries.begin(), queries.end());
    out.insert(QStringLiteral("checklist_query_p99_ms"), queries.at(qMin(queries.size() - 1, int(queries.size() * 0.99))));
    dialog->deleteLater();
    auto ending = turn(300);
    co_await std::move(ending);
    out.insert(QStringLiteral("ui_block_ms"), stalls.longest());
    std::fprintf(stderr, "longest stall (%.1f ms) while: %s; marks inside: %s\n", stalls.longest(), stalls.where(),
                 qPrintable(stalls.marksInLongest()));
    std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir data;
    if (!data.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    qputenv("HOME", data.path().toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::optional<QCoro::Task<void>> task;
    QTimer::singleShot(0, &app, [&task] { task.emplace(run()); });
    return QApplication::exec();
}
