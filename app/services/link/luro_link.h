#pragma once

#include "platform/cancel_token.h"
#include "services/async_lane.h"
#include "services/link/link_replay.h"
#include "services/link/link_types.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class HttpClient;
class HttpExchange;
class HttpServer;
class MonotonicClock;
class QUdpSocket;
class SettingsStore;
class Timers;
namespace SealCrypto {
struct X25519Keys;
}

// What the link reaches outside itself; empty members take the program's own (the system clocks
// and timers, all IPv4 interfaces, the link's fixed ports, the broadcasts of the home network).
// Tests bind two links to loopback addresses with ports the system picks and name the discovery
// targets themselves.
struct LinkPlatform
{
    const Clock *clock = nullptr;
    const MonotonicClock *uptime = nullptr;
    Timers *timers = nullptr;
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    quint16 httpPort = 47820;      // 0: one the system picks
    quint16 discoveryPort = 47821; // 0: one the system picks
    // Where a discovery sends its queries, in every pass; none: the broadcasts and, in the last
    // pass, every host of the own subnets, at the discovery port.
    std::optional<QList<QPair<QHostAddress, quint16>>> discoveryTargets;
    // The caller's address as the link judges it, from the connection's or the datagram's;
    // none: that address itself.
    std::function<QHostAddress(const QHostAddress &)> callerAddress;
};

// The home-network link service, one per process, made by the state object. As a receiver it
// runs a small HTTP server and a discovery socket, takes pairing requests and runs the sealed
// commands of paired devices through the command hook; as a sender it finds devices, pairs with
// them and sends them sealed commands. Making it opens nothing. changed() tells receiving
// starting or stopping and the paired devices or forgottenBy changing.
//
// A command is a JSON object sealed with ChaCha20-Poly1305 under a key of its direction, made
// from the pair's token; the receiver checks its sender, freshness ("ts"), nonce and this run's
// epoch before the hook sees it, and seals the reply with the request's nonce as associated data.
//
// The sending operations are virtual so that tests can script the devices of a home network.
//
// UI thread only.
class LuroLink : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 kHttpPort = 47820;
    static constexpr quint16 kDiscoveryPort = 47821;
    static constexpr std::chrono::milliseconds kRetryDelay{3'000};
    static constexpr std::chrono::milliseconds kServerIdle{20'000};
    static constexpr qint64 kMaxBody = 4096;
    static constexpr std::chrono::milliseconds kBodyDeadline{15'000};
    static constexpr qint64 kFreshMs = 120'000;
    static constexpr qint64 kStartWindowMs = 241'000;
    static constexpr qint64 kMaxReply = 65'536;
    static constexpr std::chrono::milliseconds kRemoteTimeout{4'000};
    static constexpr std::chrono::milliseconds kCommandTimeout{15'000};
    static constexpr std::chrono::milliseconds kPairTimeout{8'000};
    static constexpr std::chrono::milliseconds kFinishTimeout{130'000};
    static constexpr std::chrono::milliseconds kPassPause{500};
    static constexpr qint64 kStartLockMs = 10'000;
    static constexpr qint64 kApprovalMs = 120'000;
    static constexpr qint64 kStartMemoryMs = 600'000;
    static constexpr int kStartsPerAddress = 5;
    static constexpr int kStartsInAll = 30;

    // The hook that runs one verified command of a paired device.
    using CommandHook = std::function<QCoro::Task<LinkReply>(LinkPeer peer, QJsonObject command)>;
    // The hook that asks the person on this device about a pairing.
    using PairRequestHook = std::function<void(std::shared_ptr<LinkPairRequest> request)>;

    // settings: the preferences ("linkId") and the secure store ("link_peers"); none gives a
    // link that is never loaded (tests that script the sending side).
    explicit LuroLink(SettingsStore *settings, LinkPlatform platform = {}, QObject *parent = nullptr);
    ~LuroLink() override;

    // ---- Identity and peers ------------------------------------------------------------------
    const QString &id() const { return m_id; }
    const QString &name() const { return m_name; }
    void setName(QString name) { m_name = std::move(name); }
    const QString &epoch() const { return m_epoch; }
    // The paired devices in the order they were added.
    virtual QList<LinkPeer> peers() const { return m_peers; }
    // Peers whose receiver answered "not_paired" since its last sealed reply.
    const QSet<QString> &forgottenBy() const { return m_forgottenBy; }

    // The first call reads or makes the link id, sets the name and reads the paired devices;
    // later calls change nothing.
    QCoro::Task<void> load(QString name);
    bool loaded() const { return m_loaded; }

    // ---- Receiving ---------------------------------------------------------------------------
    QCoro::Task<void> startReceiving();
    QCoro::Task<void> stopReceiving();
    bool receiving() const;
    // The ports bound now; 0 when not.
    quint16 httpPort() const;
    quint16 discoveryPort() const;

    // Loopback and link-local addresses, 10/8, 172.16/12, 192.168/16 and fc00::/7.
    static bool privateAddress(const QHostAddress &address);

    // Installed once by the link host.
    CommandHook onCommand;
    PairRequestHook onPairRequest;

    // ---- Sending -----------------------------------------------------------------------------
    // Seals the command for the device and gives its reply; remote selects the kept-alive
    // connection and the short time-out of the phone remote. Never throws.
    virtual QCoro::Task<LinkReply> send(LinkDevice device, QJsonObject command, bool remote = false);
    // Closes the kept-alive connection; the next phone-remote command opens another.
    void closeRemote();
    // The peer is known and has not dropped the pairing.
    virtual bool isPaired(const QString &id) const;
    // Removes the peer from the paired devices and their stored list.
    QCoro::Task<void> forget(QString id);

    // ---- Pairing (sender) --------------------------------------------------------------------
    // Starts a pairing with the device; none when it was unreachable, refused or failed.
    QCoro::Task<std::optional<LinkPairing>> pairStart(LinkDevice device);
    // Waits for the person on the device (up to 130 s) and stores the peer once it agrees.
    QCoro::Task<LinkReply> pairFinish(LinkPairing pairing);
    QCoro::Task<LinkReply> cancelPairing(LinkPairing pairing);
    static QString codeFor(const QByteArray &secret);

    // ---- Discovery ---------------------------------------------------------------------------
    // The receiving devices that answer within three passes of 500 ms, by name, one per link id.
    virtual QCoro::Task<QList<LinkDevice>> discover();

Q_SIGNALS:
    void changed();

private:
    // A receiver's answer: a plain JSON object, or sealed bytes.
    struct Answer
    {
        int status = 400;
        QByteArray body;
        bool sealed = false;
    };
    struct Pending;
    struct StartLock
    {
        QString address;
        qint64 endMs = 0;
    };

    static QCoro::Task<void> serve(QPointer<LuroLink> self, std::shared_ptr<HttpExchange> exchange);
    static Answer plain(int status, const QJsonObject &object);
    static Answer plainWhy(int status, const QString &why);

    const Clock &clock() const;
    const MonotonicClock &uptimeClock() const;
    Timers &timers() const;
    qint64 uptimeMs() const;
    QHostAddress judged(const QHostAddress &address) const;

    // Peers and their stored list.
    const LinkPeer *findPeer(const QString &id) const;
    QCoro::Task<void> readPeers();
    QCoro::Task<void> ensurePeersRead();
    QCoro::Task<void> changePeers(std::function<void(QList<LinkPeer> &)> change);
    void setForgotten(const QString &id, bool forgotten);

    // Receiving.
    QCoro::Task<void> startStep(quint64 generation);
    void retryReceiver();
    void lostServer(HttpServer *server);
    void lostDiscovery(QUdpSocket *socket);
    void answerDatagrams(QUdpSocket *socket);
    void endPairing();
    QCoro::Task<void> handle(std::shared_ptr<HttpExchange> exchange);
    QCoro::Task<Answer> command(QString senderId, QByteArray body);
    Answer sealedReply(const LinkPeer &peer, const QByteArray &nonce, int status, const QJsonObject &reply) const;

    // Pairing (receiver).
    QCoro::Task<Answer> answerPairStart(QJsonObject o, QString address);
    QCoro::Task<Answer> answerPairReveal(QJsonObject o, QString address);
    QCoro::Task<Answer> answerPairFinish(QJsonObject o, QString address);
    Answer answerPairCancel(const QJsonObject &o, const QString &address);
    bool stillCurrent(const std::shared_ptr<Pending> &pending, quint64 serverRun) const;

    // Sending.
    QCoro::Task<LinkReply> negotiate(LinkDevice device, bool remote);
    QCoro::Task<LinkReply> sendOnce(LinkDevice device, QJsonObject command, bool keep);
    QCoro::Task<QByteArray> postBytes(LinkDevice device, QString path, QByteArray bytes,
                                      std::chrono::milliseconds timeout, QList<QPair<QByteArray, QByteArray>> headers,
                                      bool keep);
    QCoro::Task<QJsonObject> post(LinkDevice device, QString path, QJsonObject object,
                                  std::chrono::milliseconds timeout = kPairTimeout);
    HttpClient &remoteClient();
    void armRemoteIdle();

    SettingsStore *m_settings;
    LinkPlatform m_platform;
    CancelSource m_life;

    QString m_id;
    QString m_name;
    QList<LinkPeer> m_peers;
    bool m_peersRead = false; // the stored list was read (or found missing)
    QSet<QString> m_forgottenBy;
    const QString m_epoch;
    const qint64 m_uptimeStartMs;
    qint64 m_lastNowMs = 0;
    LinkReplayTable m_seen;
    QHash<QString, QString> m_theirEpochs;
    bool m_loaded = false;
    std::optional<SharedOutcome<>> m_loading;

    HttpServer *m_server = nullptr;
    QUdpSocket *m_udp = nullptr;
    quint64 m_serverRun = 0; // counts the servers bound
    bool m_wantReceiving = false;
    bool m_retryPending = false;
    quint64 m_retryGen = 0;
    quint64 m_receiverGen = 0;
    AsyncLane m_receiverQueue;
    AsyncLane m_peerWrites;

    std::unique_ptr<HttpClient> m_remoteClient;
    int m_remoteInFlight = 0;
    qint64 m_remoteIdleFrom = 0; // uptime of the last phone-remote command's end
    bool m_remoteIdleArmed = false;

    std::shared_ptr<Pending> m_pending;
    QMap<QString, QList<qint64>> m_pairStarts;
    std::optional<StartLock> m_startLock;
    quint64 m_pairGen = 0;
};
