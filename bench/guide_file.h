/*
 * Gives a benchmark the two things it needs from one XMLTV file: an HTTP address on loopback and
 * the list of channels at the head of the file. FileServer listens from its constructor on, so
 * port() can go into a URL at once, and it must outlive every download because its destructor ends
 * the thread. channelsOf opens the path by itself, unpacks gzip when it finds it and stops reading
 * at the first programme, using attribute to pick out ids. The two halves share no state.
 */
#pragma once
// What the benchmarks over a guide file share: a loopback server of the file and the channels it
// names. Header only; failures throw std::runtime_error.
#include "models/media.h"
#include "services/guide/gzip_stream_inflater.h"

#include <QFile>
#include <QString>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>

namespace GuideFile {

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
        // Port 0 lets the kernel choose a free one; getsockname below writes the choice back into
        // address.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 4) != 0 || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~FileServer()
    {
        // The flag comes before the shutdown, which wakes a blocked accept, so the loop ends by
        // either route. The join must come last, while the members serve() uses still exist.
        m_stop = true;
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    quint16 port() const { return m_port; }

private:
    // Handles one connection at a time; others wait in the listen backlog.
    void serve()
    {
        while (!m_stop) {
            const int peer = ::accept(m_listener, nullptr, nullptr);
            if (peer < 0)
                return;
            char head[4096];
            [[maybe_unused]] const ssize_t got = ::recv(peer, head, sizeof head, 0);
            QFile file(m_path);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: application/xml\r\nContent-Length: "
                    + QByteArray::number(file.size()) + "\r\nConnection: close\r\n\r\n";
                bool ok = ::send(peer, status.constData(), status.size(), MSG_NOSIGNAL) == status.size();
                QByteArray buffer(256 * 1024, Qt::Uninitialized);
                for (qint64 n; ok && (n = file.read(buffer.data(), buffer.size())) > 0;) {
                    // send may take only part of the buffer, so the rest goes out from sent
                    // onwards; a failed send clears ok and ends both loops.
                    for (qint64 sent = 0; ok && sent < n;) {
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

inline QString attribute(const QString &element, QStringView name)
{
    // The opening quote belongs to the key, so the value starts right after it: a key of 4
    // characters found at 9 puts it at 13, and a closing quote at 17 gives 4 characters.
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
        throw std::runtime_error("cannot open the guide file");
    QByteArray plain;
    const QByteArray first = in.read(256 * 1024);
    if (GzipStreamInflater::looksLikeGzip(first)) {
        GzipStreamInflater inflater;
        const auto sink = [&plain](QByteArrayView slice) {
            plain.append(slice.data(), slice.size());
            // The search runs over all the text so far, so a tag split between two slices is still
            // found.
            return !plain.contains("<programme");
        };
        for (QByteArray bytes = first; !bytes.isEmpty() && inflater.feed(bytes, sink); bytes = in.read(256 * 1024)) {
        }
    } else {
        plain = first;
        while (!plain.contains("<programme") && !in.atEnd())
            plain += in.read(256 * 1024);
    }
    // Cuts off the programmes; when there is no programme tag, indexOf gives -1, the cut falls at
    // 0 and the list comes out empty.
    const QString text = QString::fromUtf8(plain.left(std::max<qsizetype>(plain.indexOf("<programme"), 0)));
    QList<MediaItem> channels;
    for (qsizetype at = text.indexOf(u"<channel "); at >= 0; at = text.indexOf(u"<channel ", at + 1)) {
        const qsizetype end = text.indexOf(u"</channel>", at);
        const QString element = text.mid(at, end - at);
        const QString id = attribute(element, u"id");
        const qsizetype nameAt = element.indexOf(u'>', element.indexOf(u"<display-name")) + 1;
        const QString name = element.mid(nameAt, element.indexOf(u"</display-name>") - nameAt);
        channels.append(MediaItem({.id = QString::number(channels.size() + 1), .kind = MediaKind::live,
                                   .name = name, .epgChannelId = id}));
    }
    return channels;
}

} // namespace GuideFile
