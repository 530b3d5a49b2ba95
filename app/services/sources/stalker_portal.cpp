/*
 * Talks to a Stalker portal: builds the request address and headers, obtains a token by handshake,
 * and reads paged lists within a shared budget of bytes and time. Requests go through requestBody,
 * which shakes hands first when needed, applies the limits and repeats a refused request once with
 * a new token. orderedRows asks pages 0 and 1 in turn to learn how the portal counts, then fetches
 * the rest in batches of up to six at once. The token in m_token is shared by the requests in
 * flight, so a forced handshake for one page can make another page's token stale; batch allows for
 * that.
 */
#include "services/sources/stalker_portal.h"

#include "platform/background.h"
#include "platform/ecma_regex.h"
#include "platform/http/http_client.h"
#include "services/sources/lenient_json.h"
#include "services/sources/source_errors.h"
#include "services/sources/stalker_auth_exception.h"
#include "services/sources/stalker_reply.h"

#include <QUrl>

#include <algorithm>
#include <exception>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Also serves as a mark: pageBody recognises a reply over its cap by comparing the error's message
// with this text.
const QString kPortalTooLarge = QStringLiteral("Portal response is larger than Luro can safely open.");
const QString kCatalogueTooLarge = QStringLiteral("Portal catalogue is larger than Luro can safely open.");

// A name or value as an HTML form query: letters, digits and -._~ stay, a space is "+", every
// other byte of the UTF-8 form is %XX.
QByteArray formEncoded(const QString &text)
{
    // For example "a b/é" becomes "a+b%2F%C3%A9". The cast to uchar below matters because char may
    // be signed, and a negative value shifted right would index kHex out of range.
    static const char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (const char ch : utf8) {
        const auto c = uchar(ch);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
            || c == '_' || c == '~') {
            out += char(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out;
}

// Replaces the value where the name already stands, so the order is kept and a name occurs once;
// otherwise appends.
void setParam(PortalParams &params, const QString &name, const QString &value)
{
    for (auto &entry : params) {
        if (entry.first == name) {
            entry.second = value;
            return;
        }
    }
    params.append({name, value});
}

QJsonValue parseNow(const QByteArray &body)
{
    return StalkerReply::parse(body);
}

} // namespace

// Small replies are read at once on the calling thread, larger ones on a worker so that parsing
// does not hold that thread up. The body is moved into the job, which therefore owns its bytes for
// as long as the worker needs them.
template<typename T>
QCoro::Task<T> readPortalReply(QByteArray body, T (*read)(const QByteArray &))
{
    if (body.size() <= StalkerReply::kInPlaceParseLimit)
        co_return read(body);
    auto job = [body = std::move(body), read] { return read(body); };
    QCoro::Task<T> onWorker = runInBackground(std::move(job));
    co_return co_await std::move(onWorker);
}

// The template is defined in this source file, so other files can link only against the result
// types instantiated here; a new one needs its own line.
template QCoro::Task<QJsonValue> readPortalReply(QByteArray, QJsonValue (*)(const QByteArray &));
template QCoro::Task<StalkerReply::ItemList> readPortalReply(QByteArray, StalkerReply::ItemList (*)(const QByteArray &));
template QCoro::Task<QHash<QString, QList<QJsonObject>>>
readPortalReply(QByteArray, QHash<QString, QList<QJsonObject>> (*)(const QByteArray &));

StalkerPortal::StalkerPortal(ProviderConfig config, const Clock &clock, StalkerLimits limits)
    : m_config(std::move(config)), m_clock(clock), m_limits(limits), m_http(std::make_unique<HttpClient>())
{
}

StalkerPortal::~StalkerPortal() = default;

// An address ending in "/portal.php" or "/server/load.php", in any letter case, is used as it is.
// Anything else gets "/portal.php" after its trailing slashes are removed, so a path of "/c/"
// becomes "/c/portal.php".
QString StalkerPortal::portalUrl() const
{
    static const QRegularExpression kEndpoint =
        Ecma::regex(u"/(?:portal\\.php|server/load\\.php)$", Ecma::IgnoreCase);
    QString address = m_config.address();
    while (address.endsWith(u'/'))
        address.chop(1);
    if (kEndpoint.match(address).hasMatch())
        return address;
    return address + QStringLiteral("/portal.php");
}

QString StalkerPortal::portalHost() const
{
    return QUrl(portalUrl()).host();
}

QMap<QString, QString> StalkerPortal::baseHeaders() const
{
    // Percent-encoding turns the colons of the MAC into %3A; a configuration without a MAC sends
    // an empty value.
    const QString mac = QString::fromLatin1(QUrl::toPercentEncoding(m_config.mac().value_or(QString()), "!~*'()"));
    return {
        {QStringLiteral("User-Agent"), QStringLiteral("Mozilla/5.0 (QtEmbedded; U; Linux; C) AppleWebKit/533.3 MAG200")},
        {QStringLiteral("X-User-Agent"), QStringLiteral("Model: MAG250; Link: WiFi")},
        {QStringLiteral("Cookie"), QStringLiteral("mac=") + mac + QStringLiteral("; stb_lang=en; timezone=Europe%2FLondon")},
    };
}

QUrl StalkerPortal::requestUrl(const QString &type, const QString &action, const PortalParams &params) const
{
    PortalParams all{{QStringLiteral("type"), type},
                     {QStringLiteral("action"), action},
                     {QStringLiteral("JsHttpRequest"), QStringLiteral("1-xml")}};
    // Applied after the three defaults, so a parameter of the same name overrides one of them
    // instead of appearing twice.
    for (const auto &[name, value] : params)
        setParam(all, name, value);
    QByteArray query;
    for (const auto &[name, value] : all) {
        if (!query.isEmpty())
            query += '&';
        query += formEncoded(name);
        // An empty value leaves the name without "=". The handshake's query is thus
        // "type=stb&action=handshake&JsHttpRequest=1-xml&token&prehash=0".
        if (!value.isEmpty())
            query += '=' + formEncoded(value);
    }
    QUrl url(portalUrl());
    // The query is already encoded by formEncoded, hence strict mode, which does not try to repair
    // it.
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// Tasks are named locals throughout: GCC 12 destroys temporaries of a co_await expression twice.
QCoro::Task<QByteArray> StalkerPortal::requestBody(QString type, QString action, PortalParams params, Options options)
{
    // Returns at once when a token is held. The handshake's own request is unauthenticated, which
    // keeps this from calling itself without end.
    if (options.authenticated) {
        QCoro::Task<void> shake = handshake();
        co_await std::move(shake);
    }
    // Built only after the handshake, because the Authorization header needs the token that it
    // stores.
    QMap<QString, QString> headers = baseHeaders();
    if (options.authenticated)
        headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + m_token.value_or(QString()));

    // The cap ends up as the smallest of the limit for one reply, what the listing has left and,
    // for a page of a batch, its share.
    qint64 cap = m_limits.maxBytes;
    std::chrono::milliseconds timeLimit = m_limits.requestTime;
    bool limitedByListing = false;
    if (PortalListing *listing = options.listing) {
        if (listing->budget.remaining() <= 0)
            throw FormatError(kCatalogueTooLarge);
        cap = std::min(cap, listing->budget.remaining());
        if (options.share > 0)
            cap = std::min(cap, options.share);
        const std::chrono::milliseconds left(m_clock.now().msecsTo(listing->deadline));
        if (left < 1ms)
            throw ProviderTimeoutError(listing->timeLimit);
        // With a request limit of 30 s and 12 s left to the listing, the request gets 12 s, and
        // the flag records that the listing set the limit.
        if (left < timeLimit) {
            timeLimit = left;
            limitedByListing = true;
        }
    }

    ProviderReply reply;
    try {
        QCoro::Task<ProviderReply> get =
            boundedProviderGet(*m_http, requestUrl(type, action, params), headers, cap, timeLimit, kPortalTooLarge, m_cancel());
        reply = co_await std::move(get);
    } catch (const ProviderTimeoutError &) {
        // Reports the limit of the whole listing rather than the remainder that happened to be
        // left for this request.
        if (limitedByListing)
            throw ProviderTimeoutError(options.listing->timeLimit);
        throw;
    }

    if (reply.status == 200) {
        // A reply with a share is not charged here: batch charges those itself, in page order,
        // once all of them are in.
        if (options.listing && options.share == 0)
            options.listing->budget.consume(reply.body.size());
        co_return std::move(reply.body);
    }
    if (reply.status == 401 || reply.status == 403) {
        // A refusal without a token, or the second one in a row, is final. The first leads to a
        // forced handshake and one repeat, which works out the listing's remaining bytes and time
        // afresh.
        if (!options.authenticated || !options.retryAuthentication)
            throw StalkerAuthException();
        QCoro::Task<void> shake = handshake(true);
        co_await std::move(shake);
        options.retryAuthentication = false;
        QCoro::Task<QByteArray> again = requestBody(std::move(type), std::move(action), std::move(params), options);
        co_return co_await std::move(again);
    }
    throw LuroError(QStringLiteral("Portal returned ") + QString::number(reply.status) + u'.');
}

QCoro::Task<QJsonValue> StalkerPortal::request(QString type, QString action, PortalParams params, Options options)
{
    QCoro::Task<QByteArray> get = requestBody(std::move(type), std::move(action), std::move(params), options);
    QByteArray body = co_await std::move(get);
    QCoro::Task<QJsonValue> parse = readPortalReply(std::move(body), &parseNow);
    co_return co_await std::move(parse);
}

QCoro::Task<QJsonValue> StalkerPortal::request(QString type, QString action, PortalParams params)
{
    QCoro::Task<QJsonValue> get = request(std::move(type), std::move(action), std::move(params), Options{});
    co_return co_await std::move(get);
}

QCoro::Task<void> StalkerPortal::handshake(bool force)
{
    if (m_token && !force)
        co_return;
    // Dropped before the request goes out, so a failed handshake leaves no old token behind and
    // the next authenticated request starts a new one.
    m_token.reset();
    QCoro::Task<QJsonValue> get = request(QStringLiteral("stb"), QStringLiteral("handshake"),
                                          {{QStringLiteral("token"), QString()}, {QStringLiteral("prehash"), QStringLiteral("0")}},
                                          Options{.authenticated = false});
    const QJsonValue reply = co_await std::move(get);
    const QString token = reply.isObject() ? LenientJson::text(reply.toObject().value(QLatin1StringView("token"))) : QString();
    if (token.isEmpty())
        throw StalkerAuthException();
    m_token = token;
}

// When reply is given it receives the whole parsed value, from which orderedRows reads the totals
// that the rows alone do not carry.
QCoro::Task<QList<QJsonObject>> StalkerPortal::page(const QString &type, const PortalParams &params, int number,
                                                    PortalListing *listing, QJsonValue *reply)
{
    PortalParams withPage = params;
    setParam(withPage, QStringLiteral("p"), QString::number(number));
    QCoro::Task<QJsonValue> get = request(type, QStringLiteral("get_ordered_list"), std::move(withPage),
                                          Options{.listing = listing});
    QJsonValue value = co_await std::move(get);
    QList<QJsonObject> rows = StalkerReply::rows(value);
    if (reply)
        *reply = std::move(value);
    co_return rows;
}

struct StalkerPortal::PageReply
{
    enum Failure : quint8 {
        None,
        OverShare, // larger than its share of the listing, not necessarily than its own cap
        Refused,   // perhaps only because another page's handshake superseded its token
        Other,
    };
    QByteArray body;
    std::exception_ptr error;
    Failure failure = None;
};

// Turns every failure into a value instead of throwing, so that batch can wait for all its pages
// and then judge them in page order.
QCoro::Task<StalkerPortal::PageReply> StalkerPortal::pageBody(QString type, PortalParams params, int number,
                                                              PortalListing *listing, qint64 share)
{
    setParam(params, QStringLiteral("p"), QString::number(number));
    PageReply out;
    try {
        QCoro::Task<QByteArray> get = requestBody(std::move(type), QStringLiteral("get_ordered_list"), std::move(params),
                                                  Options{.listing = listing, .share = share});
        out.body = co_await std::move(get);
    } catch (const StalkerAuthException &) {
        out.error = std::current_exception();
        out.failure = PageReply::Refused;
    } catch (const LuroError &e) {
        out.error = std::current_exception();
        out.failure = e.message() == kPortalTooLarge ? PageReply::OverShare : PageReply::Other;
    } catch (...) {
        out.error = std::current_exception();
        out.failure = PageReply::Other;
    }
    co_return out;
}

// Uses type and params again after suspending, so the caller has to keep both alive until the task
// ends; orderedRows holds them in its own frame.
QCoro::Task<QList<QList<QJsonObject>>> StalkerPortal::batch(const QString &type, const PortalParams &params, int first,
                                                           int count, PortalListing *listing)
{
    PortalResponseBudget &budget = listing->budget;
    if (budget.remaining() <= 0)
        throw FormatError(kCatalogueTooLarge);
    // The replies in flight together never hold more than the listing has left.
    const qint64 share = std::max<qint64>(budget.remaining() / count, 1);
    std::vector<QCoro::Task<PageReply>> asks;
    asks.reserve(size_t(count));
    // A QCoro task starts running when it is created, so this loop puts all the requests in flight
    // and the next one only collects the results.
    for (int i = 0; i < count; ++i)
        asks.push_back(pageBody(type, params, first + i, listing, share));
    std::vector<PageReply> replies;
    replies.reserve(size_t(count));
    for (QCoro::Task<PageReply> &ask : asks)
        replies.push_back(co_await std::move(ask));

    // In page order, as if each page had been asked after the one before.
    QList<QList<QJsonObject>> pages;
    for (int i = 0; i < count; ++i) {
        PageReply &reply = replies[size_t(i)];
        if (budget.remaining() <= 0)
            throw FormatError(kCatalogueTooLarge);
        QByteArray body;
        // True only if the share was the tighter limit. When the page's own cap or the rest of the
        // budget is no larger than the share, asking again could not help and the error is thrown
        // on below.
        const bool overShareOnly = reply.failure == PageReply::OverShare
            && share < std::min(m_limits.maxBytes, budget.remaining());
        if (reply.failure == PageReply::None) {
            // Possible although each reply kept to its share: an earlier page asked again alone
            // may have used more than its own share of the budget.
            if (reply.body.size() > budget.remaining())
                throw LuroError(kPortalTooLarge);
            budget.consume(reply.body.size());
            body = std::move(reply.body);
        } else if (overShareOnly || reply.failure == PageReply::Refused) {
            // Asked again alone, as in turn: with its whole cap and a handshake of its own.
            PortalParams withPage = params;
            setParam(withPage, QStringLiteral("p"), QString::number(first + i));
            QCoro::Task<QByteArray> again =
                requestBody(type, QStringLiteral("get_ordered_list"), std::move(withPage), Options{.listing = listing});
            // Not charged to the budget here, because requestBody does that for a request without
            // a share.
            body = co_await std::move(again);
        } else {
            std::rethrow_exception(reply.error);
        }
        QCoro::Task<QJsonValue> parse = readPortalReply(std::move(body), &parseNow);
        pages.append(StalkerReply::rows(co_await std::move(parse)));
    }
    co_return pages;
}

// Collects all pages of a list whatever number the portal starts counting from. It stops at the
// announced total, at the computed last page, at a batch that brings nothing new, or at the fixed
// limits below.
QCoro::Task<QList<QJsonObject>> StalkerPortal::orderedRows(QString type, PortalParams params, PortalListing *listing)
{
    using StalkerReply::fingerprint;
    using StalkerReply::metaInteger;
    constexpr qsizetype kRowsWithoutTotal = 100'000;
    constexpr int kLastBatchStart = 999;
    constexpr int kBatchPages = 6;

    std::optional<PortalListing> own;
    // A caller that passes no listing gets one for this call alone; it lives in the coroutine's
    // frame, so the pointer stays valid across every await.
    if (!listing)
        listing = &own.emplace(m_limits, m_clock);

    QJsonValue reply0;
    QCoro::Task<QList<QJsonObject>> get0 = page(type, params, 0, listing, &reply0);
    const QList<QJsonObject> rows0 = co_await std::move(get0);
    std::optional<qint64> total = metaInteger(reply0, QLatin1StringView("total_items"));
    // Falls back to the size of page 0 when the portal does not state a page size; if that is 0,
    // page 1 is consulted below.
    qint64 perPage = metaInteger(reply0, QLatin1StringView("max_page_items")).value_or(rows0.size());
    if (!rows0.isEmpty() && total && rows0.size() >= *total)
        co_return rows0;

    QJsonValue reply1;
    QCoro::Task<QList<QJsonObject>> get1 = page(type, params, 1, listing, &reply1);
    const QList<QJsonObject> rows1 = co_await std::move(get1);
    if (rows0.isEmpty() && rows1.isEmpty())
        co_return QList<QJsonObject>{};
    if (!total)
        total = metaInteger(reply1, QLatin1StringView("total_items"));
    if (perPage < 1)
        perPage = metaInteger(reply1, QLatin1StringView("max_page_items")).value_or(rows1.size());

    // A portal that counts from 1 answers page 0 with nothing or with page 1 again.
    const bool fromOne = rows0.isEmpty() || fingerprint(rows0) == fingerprint(rows1);
    QList<QJsonObject> collected = rows0;
    // Page 1 is left out only when it merely repeats page 0. If page 0 was empty, page 1 holds the
    // first rows and has to be added.
    if (!fromOne || rows0.isEmpty())
        collected += rows1;

    QString last = fingerprint(rows1);
    std::optional<qint64> bound;
    if (total && perPage > 0) {
        // Far above the highest page ever asked; keeps the sum below from overflowing.
        const qint64 pages = *total > 0 ? std::min<qint64>(*total / perPage + (*total % perPage != 0), 1'000'000) : 0;
        // One past the last page to ask. For 45 rows at 14 a page there are 4 pages: counting from
        // 0 the bound is 4 and pages 2 and 3 remain, counting from 1 it is 5 and pages 2 to 4
        // remain.
        bound = pages + (fromOne ? 1 : 0);
    }
    const qint64 wanted = total.value_or(kRowsWithoutTotal);

    int next = 2;
    for (;;) {
        // The page limit applies to the start of a batch. Without a bound, batches start at 2, 8
        // and so on up to 998, so 1003 is the highest page asked.
        if (collected.size() >= wanted || next > kLastBatchStart || (bound && next >= *bound))
            break;
        int count = 0;
        // Trims the last batch to the bound: with next at 2 and a bound of 5 it asks three pages.
        while (count < kBatchPages && !(bound && next + count >= *bound))
            ++count;
        if (count == 0)
            break;
        QCoro::Task<QList<QList<QJsonObject>>> ask = batch(type, params, next, count, listing);
        QList<QList<QJsonObject>> pages = co_await std::move(ask);
        qsizetype appended = 0;
        for (QList<QJsonObject> &rows : pages) {
            // An empty page is passed over without ending the listing; only a whole batch that
            // adds nothing does that.
            if (rows.isEmpty())
                continue;
            QString print = fingerprint(rows);
            if (print == last)
                continue; // the portal repeats its last page for every higher number
            appended += rows.size();
            collected += std::move(rows);
            // Moves on only with a page that was added, so repeats later in this batch and in the
            // next are compared with the last rows really taken.
            last = std::move(print);
        }
        next += count;
        if (appended == 0)
            break;
    }
    // The fingerprints catch only a page equal to the one taken just before it; single rows that
    // turn up again on other pages are left to this step.
    co_return StalkerReply::withoutRepeatedIds(collected);
}
