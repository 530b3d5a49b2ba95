#pragma once

#include "platform/cancel_token.h"

#include <functional>

#include "platform/clock.h"
#include "services/sources/bounded_provider_response.h"
#include "services/sources/provider_config.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class HttpClient;

// The caps of portal requests; tests lower them.
struct StalkerLimits
{
    qint64 maxBytes = 16'777'216;                  // one reply, 16 MiB
    std::chrono::milliseconds requestTime{35'000}; // one exchange
    qint64 listingBytes = PortalResponseBudget::kListingBytes; // all replies of one listing
    std::chrono::milliseconds listingTime{180'000};             // all requests of one listing
};

// The allowance of one listing made of many requests: its bytes and its deadline. It belongs
// to the one operation that makes the listing; replies are charged to it in page order.
struct PortalListing
{
    PortalListing(const StalkerLimits &limits, const Clock &clock)
        : budget(limits.listingBytes), deadline(clock.now().addMSecs(limits.listingTime.count())),
          timeLimit(limits.listingTime) {}

    PortalResponseBudget budget;
    QDateTime deadline;
    std::chrono::milliseconds timeLimit;
};

// A reply body read by read(): in place when it is short, on a background worker when it is
// longer than 200,000 bytes. Instantiated for QJsonValue, StalkerReply::ItemList and the guide
// of all channels.
template<typename T>
QCoro::Task<T> readPortalReply(QByteArray body, T (*read)(const QByteArray &));

// Request parameters in their order; a later entry with the name of an earlier one replaces it.
using PortalParams = QList<QPair<QString, QString>>;

// How the player talks to a Stalker-style middleware portal: it presents itself as a set-top
// box by its MAC address, gets a token by handshake and sends it with every request; a request
// refused with 401 or 403 is repeated once after a fresh handshake. Paged listings are read
// with their repeat guards, under one byte allowance and one deadline for the whole listing.
//
// Every request is capped at 16 MiB and 35 seconds ("Portal response is larger than Luro can
// safely open.", ProviderTimeoutError); a listing at 64 MiB ("Portal catalogue is larger than
// Luro can safely open." once used up) and about three minutes (ProviderTimeoutError). A
// refusal is StalkerAuthException; another status LuroError "Portal returned <status>."; a
// reply that is not JSON FormatError. Replies over 200,000 bytes are parsed on a background
// worker.
//
// UI thread only. Asynchronous operations use the object until they complete.
class StalkerPortal
{
public:
    // config is of kind stalker with a normalised MAC address. The clock must outlive the portal.
    StalkerPortal(ProviderConfig config, const Clock &clock, StalkerLimits limits = {});
    ~StalkerPortal();

    // Each request is aborted when the token this gives at its start is cancelled.
    void setCancelToken(std::function<CancelToken()> token) { m_cancel = std::move(token); }

    const ProviderConfig &config() const { return m_config; }
    const StalkerLimits &limits() const { return m_limits; }
    const Clock &clock() const { return m_clock; }

    // The address of every request: the configured address without trailing "/", with
    // "/portal.php" added unless it ends in /portal.php or /server/load.php.
    QString portalUrl() const;
    // The host of portalUrl(), the one local host play links may point at.
    QString portalHost() const;
    // The set-top box's "User-Agent", "X-User-Agent" and "Cookie" (MAC, language, time zone).
    QMap<QString, QString> baseHeaders() const;
    // The address of one request: the query made of type, action, "JsHttpRequest" and params.
    QUrl requestUrl(const QString &type, const QString &action, const PortalParams &params) const;

    struct Options
    {
        bool authenticated = true;
        PortalListing *listing = nullptr; // charged and bounded by the listing when given
        bool retryAuthentication = true;
        // With a listing: the most bytes this reply may take of the listing's remainder, for a
        // page asked together with others; such a reply is not charged here but by its caller.
        // 0: the whole remainder, charged here.
        qint64 share = 0;
    };

    // The body of one request that the portal answered with 200.
    QCoro::Task<QByteArray> requestBody(QString type, QString action, PortalParams params, Options options);
    // The same, parsed and unwrapped (StalkerReply::parse).
    QCoro::Task<QJsonValue> request(QString type, QString action, PortalParams params, Options options);
    QCoro::Task<QJsonValue> request(QString type, QString action, PortalParams params = {});

    // A token from the handshake unless one is held (or always, when forced).
    QCoro::Task<void> handshake(bool force = false);
    bool hasToken() const { return m_token.has_value(); }

    // Every row of a paged "get_ordered_list" listing, in order and without repeated ids, counted
    // from 0 or from 1 as the portal does. Pages 0 and 1 are asked one after the other, then the
    // pages of each batch of six together; their replies are charged and read in page order, so
    // the rows and the errors are those of asking every page in turn.
    QCoro::Task<QList<QJsonObject>> orderedRows(QString type, PortalParams params, PortalListing *listing);

private:
    struct PageReply;

    QCoro::Task<QList<QJsonObject>> page(const QString &type, const PortalParams &params, int number,
                                         PortalListing *listing, QJsonValue *reply);
    // The rows of count pages from first, asked together, each in its own list.
    QCoro::Task<QList<QList<QJsonObject>>> batch(const QString &type, const PortalParams &params, int first, int count,
                                                 PortalListing *listing);
    QCoro::Task<PageReply> pageBody(QString type, PortalParams params, int number, PortalListing *listing, qint64 share);

    const ProviderConfig m_config;
    const Clock &m_clock;
    const StalkerLimits m_limits;
    std::unique_ptr<HttpClient> m_http;
    std::function<CancelToken()> m_cancel = [] { return CancelToken(); };
    std::optional<QString> m_token;
};
