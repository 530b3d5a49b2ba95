// What the full-guide benchmarks share: the guide file served on loopback from a thread of its
// own, a live source with nothing but that guide address, the catalogue named by the file's
// <channel> elements, the longest stall of the event loop and a percentile. Header only.
#pragma once

#include "models/media.h"
#include "services/guide/gzip_stream_inflater.h"
#include "services/sources/catalog_provider.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace GuideBench {

// Prints the message after the program's name and exits with status 2. Being noreturn, it lets
// callers go on below a check without a branch for the failure.
[[noreturn]] inline void fail(const char *message)
{
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message);
    std::exit(2);
}

// The arguments every full-guide benchmark takes: [--now EPOCH] [--digest] FILE.
struct Arguments
{
    qint64 now = 0;
    QString file;
    bool digest = false;
};

// Fails with the usage line on anything else.
inline Arguments argumentsOf(QStringList args, qint64 defaultNow)
{
    Arguments out;
    out.now = defaultNow;
    const QByteArray usage = QByteArray("usage: ") + program_invocation_short_name + " [--now EPOCH] [--digest] FILE";
    // Takes the arguments in any order, the last --now winning. A --now with nothing after it
    // falls through to the last branch, as do an unknown option and a second file name, and a
    // value that is not a whole number clears ok.
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        bool ok = true;
        if (a == u"--digest")
            out.digest = true;
        else if (a == u"--now" && !args.isEmpty())
            out.now = args.takeFirst().toLongLong(&ok);
        else if (out.file.isEmpty() && !a.startsWith(u"--"))
            out.file = a;
        else
            ok = false;
        if (!ok)
            fail(usage.constData());
    }
    if (out.file.isEmpty())
        fail(usage.constData());
    return out;
}

// Serves one file to every request on 127.0.0.1 from a thread of its own, streamed from disk, so
// that neither the event loop nor the memory figure carries the server.
class FileServer
{
public:
    explicit FileServer(QString path) : m_path(std::move(path))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 has the kernel pick a free port, so runs side by side do not collide; getsockname
        // reads the number back for port().
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            fail("cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    // Waits for a transfer under way, as the thread looks at m_stop only between connections. When
    // it is idle in accept, the shutdown wakes it with an error and serve() returns.
    ~FileServer()
    {
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    void serve()
    {
        while (!m_stop) {
            const int peer = ::accept(m_listener, nullptr, nullptr);
            if (peer < 0)
                return;
            char head[4096];
            // The request is read but not looked at: any path gets the file.
            [[maybe_unused]] const ssize_t got = ::recv(peer, head, sizeof head, 0);
            QFile file(m_path);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: "
                    + QByteArray::number(file.size()) + "\r\nConnection: close\r\n\r\n";
                bool ok = ::send(peer, status.constData(), status.size(), MSG_NOSIGNAL) == status.size();
                QByteArray buffer(256 * 1024, Qt::Uninitialized);
                for (qint64 n; ok && (n = file.read(buffer.data(), buffer.size())) > 0;) {
                    for (qint64 sent = 0; ok && sent < n;) {
                        // MSG_NOSIGNAL turns a client that hangs up into a failed send; without it
                        // SIGPIPE would kill the benchmark.
                        const ssize_t w = ::send(peer, buffer.constData() + sent, size_t(n - sent), MSG_NOSIGNAL);
                        ok = w > 0;
                        sent += std::max<ssize_t>(w, 0);
                    }
                }
            }
            ::close(peer);
        }
    }

    QString m_path;
    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// A live source with nothing but a guide address.
class GuideOnlySource final : public CatalogProvider
{
public:
    explicit GuideOnlySource(QString url) : m_url(std::move(url)) {}
    QString label() const override { return QStringLiteral("Bench"); }
    std::optional<QString> xmltvUrl() const override { return m_url; }
    QCoro::Task<std::optional<AccountInfo>> account() override { co_return std::nullopt; }
    QCoro::Task<QList<Category>> categories(MediaKind) override { co_return {}; }
    QCoro::Task<QList<MediaItem>> items(MediaKind) override { co_return {}; }
    QCoro::Task<QList<Episode>> episodes(MediaItem) override { co_return {}; }
    QString liveUrl(const MediaItem &) const override { return {}; }
    QString movieUrl(const MediaItem &) const override { return {}; }
    QString episodeUrl(const Episode &) const override { return {}; }

private:
    QString m_url;
};

inline QString attribute(const QString &element, QStringView name)
{
    const QString key = name.toString() + QStringLiteral("=\"");
    const qsizetype at = element.indexOf(key);
    if (at < 0)
        return {};
    const qsizetype from = at + key.size();
    return element.mid(from, element.indexOf(u'"', from) - from);
}

// One live channel per <channel> element before the first programme.
inline QList<MediaItem> channelsOf(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        fail("cannot open the guide file");
    QByteArray plain;
    // The block that decides between gzip and plain text is also the first one to be decoded, so
    // nothing is read twice.
    const QByteArray first = in.read(256 * 1024);
    if (GzipStreamInflater::looksLikeGzip(first)) {
        GzipStreamInflater inflater;
        const auto sink = [&plain](QByteArrayView slice) {
            plain.append(slice.data(), slice.size());
            return !plain.contains("<programme");
        };
        for (QByteArray bytes = first; !bytes.isEmpty() && inflater.feed(bytes, sink); bytes = in.read(256 * 1024)) {
        }
    } else {
        plain = first;
        // Reads on until a programme tag is in, testing the whole text so far since a tag may
        // straddle two blocks.
        while (!plain.contains("<programme") && !in.atEnd())
            plain += in.read(256 * 1024);
    }
    const QString text = QString::fromUtf8(plain.left(std::max<qsizetype>(plain.indexOf("<programme"), 0)));
    QList<MediaItem> channels;
    for (qsizetype at = text.indexOf(u"<channel "); at >= 0; at = text.indexOf(u"<channel ", at + 1)) {
        const qsizetype end = text.indexOf(u"</channel>", at);
        const QString element = text.mid(at, end - at);
        const QString id = attribute(element, u"id");
        // The name starts after the > that closes the opening tag, which skips attributes such as
        // lang.
        const qsizetype nameAt = element.indexOf(u'>', element.indexOf(u"<display-name")) + 1;
        const QString name = element.mid(nameAt, element.indexOf(u"</display-name>") - nameAt);
        // The id is the channel's place in the document, from 1; the file's own id goes to
        // epgChannelId.
        channels.append(MediaItem({.id = QString::number(channels.size() + 1), .kind = MediaKind::live,
                                   .name = name, .epgChannelId = id}));
    }
    return channels;
}

// The longest gap between two turns of the event loop while it runs.
class StallMeter
{
public:
    // The timer asks for a turn about every millisecond, so a much longer gap between two timeouts
    // is time the loop was held. Timeouts at 1, 2 and 21 ms leave a worst of 19 ms.
    StallMeter()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_worst = std::max(m_worst, now - m_last);
            m_last = now;
        });
    }
    // Restarts the clock from zero, so m_last must go back to zero with it. m_worst is kept, which
    // makes the figure the longest over every start and stop of one meter; bench/guide.cpp covers
    // both its loads this way.
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    // The time since the last turn counts too: work that ends a stretch stalls as much.
    void stop()
    {
        m_worst = std::max(m_worst, m_clock.nsecsElapsed() - m_last);
        m_timer.stop();
    }
    double worstMs() const { return m_worst / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_worst = 0;
};

template<typename T>
void runUntilDone(QCoro::Task<T> task)
{
    bool done = false;
    // The lambda captures nothing: a coroutine's parameters are moved or copied into its frame,
    // while captures would stay in the closure object. done may be passed by address because this
    // function does not return before it is true. The task's result is dropped.
    auto wrap = [](QCoro::Task<T> inner, bool *flag) -> QCoro::Task<void> {
        co_await std::move(inner);
        *flag = true;
    };
    QCoro::Task<void> running = wrap(std::move(task), &done);
    // A task that completed without suspending has set done already, and the loop is skipped;
    // otherwise each round sleeps until an event comes.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Sorts its own copy and takes the value at index share times size, cut to a whole number, without
// interpolating: 0.5 of 4 values is index 2, the upper middle one. The cap at size - 1 keeps a
// share of 1 in range, and an empty list gives 0.
inline double percentile(QList<double> values, double share)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(std::min<qsizetype>(values.size() - 1, qsizetype(share * values.size())));
}

} // namespace GuideBench
