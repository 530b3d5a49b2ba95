#pragma once

// The whole load of one source as the player does it, for the benchmark programs: the account
// (where the kind has one), then categories and items of live, films and series, while a 1 ms
// timer on the UI thread measures the longest time the loop was kept from its events. On request
// a digest of everything loaded, so that two builds can show that they load the same catalogue.
#include "luro_error.h"
#include "services/sources/catalog_provider.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <type_traits>

namespace BenchSource {

struct Figures
{
    qsizetype live = 0;
    qsizetype films = 0;
    qsizetype series = 0;
    qsizetype categories = 0;
    double seconds = 0;
    double peakMb = 0;
    double uiBlockMs = 0;
    bool failed = false;
    QByteArray digest; // hex SHA-256 of what was loaded, when asked for
};

// Whether the program was started with --digest.
inline bool digestAsked(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--digest") == 0)
            return true;
    }
    return false;
}

// Every category and item in order with all their fields, and what the source plays each item
// by without asking anyone (its plain address, its recording command).
inline void addToDigest(QCryptographicHash &hash, const CatalogProvider &source, const QList<Category> &categories,
                        const QList<MediaItem> &items)
{
    for (const Category &c : categories)
        hash.addData(QByteArray("c|") + c.id.toUtf8() + '|' + c.name.toUtf8() + '|' + mediaKindName(c.kind).toUtf8() + '\n');
    for (const MediaItem &item : items) {
        hash.addData(QJsonDocument(item.toJson()).toJson(QJsonDocument::Compact));
        hash.addData(QByteArray(item.hasCatchup() ? "|C" : "|c") + QByteArray::number(item.catchupDays()) + '|');
        const QString url = item.kind() == MediaKind::live ? source.liveUrl(item) : source.movieUrl(item);
        const auto recording = item.kind() == MediaKind::live ? source.recordingResolver(item) : std::nullopt;
        hash.addData(url.toUtf8() + '|' + (recording ? recording->value(QStringLiteral("cmd")).toUtf8() : QByteArray()) + '\n');
    }
}

// A memory figure of this process from /proc/self/status ("VmHWM:", "VmRSS:") in MiB.
inline double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const qsizetype length = qsizetype(qstrlen(field));
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(length).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

// The process's peak resident memory (VmHWM) in MiB.
inline double peakMb()
{
    return statusMb("VmHWM:");
}

// The longest gap between two ticks of a 1 ms timer on the thread it lives on.
class LoopWatch
{
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longestMs = std::max(m_longestMs, double(m_sinceTick.nsecsElapsed()) / 1e6);
            m_sinceTick.restart();
        });
        m_sinceTick.start();
        m_timer.start();
    }
    double longestMs() const { return m_longestMs; }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    double m_longestMs = 0;
};

inline void report(const char *what, const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const LuroError &e) {
        std::fprintf(stderr, "%s failed: %s\n", what, qPrintable(e.message()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s failed: %s\n", what, e.what());
    }
}

// Tasks are named locals: GCC 12 destroys temporaries of a co_await expression twice.
inline QCoro::Task<void> load(CatalogProvider &source, Figures &out, bool digest)
{
    QElapsedTimer clock;
    clock.start();
    QList<MediaItem> kept[3]; // the catalogues stay, as in the player: freeing them is no part of the load
    QList<Category> groups[3];
    LoopWatch watch;
    try {
        QCoro::Task<std::optional<AccountInfo>> account = source.account();
        co_await std::move(account);
    } catch (...) {
        report("account", std::current_exception());
        out.failed = true;
    }
    for (const MediaKind kind : {MediaKind::live, MediaKind::movie, MediaKind::series}) {
        try {
            QCoro::Task<QList<Category>> categories = source.categories(kind);
            QList<Category> &listed = groups[mediaKindPosition(kind)];
            listed = co_await std::move(categories);
            out.categories += listed.size();
            QCoro::Task<QList<MediaItem>> items = source.items(kind);
            QList<MediaItem> &list = kept[mediaKindPosition(kind)];
            list = co_await std::move(items);
            (kind == MediaKind::live ? out.live : kind == MediaKind::movie ? out.films : out.series) = list.size();
        } catch (...) {
            report(qPrintable(mediaKindName(kind)), std::current_exception());
            out.failed = true;
        }
    }
    out.seconds = double(clock.nsecsElapsed()) / 1e9;
    out.uiBlockMs = watch.longestMs();
    out.peakMb = peakMb();
    if (digest) {
        QCryptographicHash hash(QCryptographicHash::Sha256);
        for (int i = 0; i < 3; ++i)
            addToDigest(hash, source, groups[i], kept[i]);
        out.digest = hash.result().toHex();
    }
}

// Runs a task on the application's loop until it ends; its value, or its error raised here.
template<typename T>
T wait(QCoro::Task<T> task)
{
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    auto whole = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await std::move(task);
            else
                value.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        QCoreApplication::quit();
    };
    QCoro::Task<void> running = whole();
    if (!done)
        QCoreApplication::exec();
    if (error)
        std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*value);
}

// Loads the source whole on the application's loop; with digest, also the digest of the load.
inline Figures run(CatalogProvider &source, bool digest = false)
{
    Figures figures;
    wait(load(source, figures, digest));
    return figures;
}

// A fake server of tests/support made, used and destroyed on a thread of its own, so that
// serving is not counted against the loop the load runs on. Made and used on one thread.
template<typename Server>
class ServedElsewhere
{
public:
    ServedElsewhere()
    {
        m_thread.start();
        m_anchor.moveToThread(&m_thread);
        onServerThread([this] { m_server = new Server; });
    }
    ~ServedElsewhere()
    {
        onServerThread([this] { delete m_server; });
        m_thread.quit();
        m_thread.wait();
    }
    ServedElsewhere(const ServedElsewhere &) = delete;
    ServedElsewhere &operator=(const ServedElsewhere &) = delete;

    // Runs job(server) on the server's thread and waits for it.
    template<typename F>
    void run(F job)
    {
        onServerThread([&] { job(*m_server); });
    }

private:
    template<typename F>
    void onServerThread(F job)
    {
        QMetaObject::invokeMethod(&m_anchor, job, Qt::BlockingQueuedConnection);
    }

    QThread m_thread;
    QObject m_anchor;
    Server *m_server = nullptr;
};

// The JSON line of the figures, with extra fields (",\"name\":value" each) before the end.
inline void print(const Figures &f, const QByteArray &extra = {})
{
    if (!f.digest.isEmpty())
        std::fprintf(stderr, "digest %s\n", f.digest.constData());
    std::printf("{\"live\":%lld,\"films\":%lld,\"series\":%lld,\"categories\":%lld,\"seconds\":%.3f,"
                "\"peak_mb\":%.1f,\"ui_block_ms\":%.1f%s}\n",
                qlonglong(f.live), qlonglong(f.films), qlonglong(f.series), qlonglong(f.categories), f.seconds,
                f.peakMb, f.uiBlockMs, extra.constData());
}

} // namespace BenchSource
