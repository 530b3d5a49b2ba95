/*
 * Turns the https address of a JSON login file into its first login. The address passes a pattern
 * and then a strict URL parse, the client gets it within the size and time limits, and the reply
 * bytes become text by the charset the server names. That text is parsed, on a worker when long,
 * and the coroutine ends with the first entry or with none.
 */
#include "services/signin/login_file_fetch.h"

#include "platform/background.h"
#include "platform/ecma_regex.h"
#include "platform/http/http_client.h"
#include "services/sources/json_source.h"

#include <QStringDecoder>

namespace {

// Replies longer than this are read on a worker.
constexpr qsizetype kParseOnWorker = 200'000;

QString decodeBody(const QByteArray &body, const QByteArray &contentType)
{
    const qsizetype at = contentType.toLower().indexOf("charset=");
    if (at >= 0) {
        // The 8 skips "charset=" itself: from application/json; charset="utf-8"; x=1 the cut at
        // ";" and the removal of the quotes leave utf-8.
        QByteArray name = contentType.mid(at + 8);
        const qsizetype end = name.indexOf(';');
        if (end >= 0)
            name.truncate(end);
        name = name.trimmed();
        if (name.size() > 1 && name.startsWith('"') && name.endsWith('"'))
            name = name.mid(1, name.size() - 2);
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(body);
    }
    // A missing or unknown charset ends here.
    return QStringDecoder(QStringDecoder::Utf8).decode(body);
}

} // namespace

// m_own is declared before m_client and so is built first, which lets m_client take its pointer.
LoginFileFetch::LoginFileFetch(HttpClient *client)
    : m_own(client ? nullptr : std::make_unique<HttpClient>()), m_client(client ? client : m_own.get())
{
}

LoginFileFetch::~LoginFileFetch() = default;

bool LoginFileFetch::isLoginFileAddress(const QString &text)
{
    static const QRegularExpression pattern = Ecma::regex(uR"(^https://\S+\.json(?:$|[?#]))", Ecma::IgnoreCase);
    return Ecma::checkedMatch(pattern, text).hasMatch();
}

QCoro::Task<std::optional<ProviderConfig>> LoginFileFetch::fetch(QString text)
{
    if (!isLoginFileAddress(text))
        co_return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        co_return std::nullopt;

    HttpRequest request;
    request.url = url;
    request.limits.maxBytes = kMaxBytes;
    request.limits.connectTimeout = kTimeLimit;
    request.limits.headTimeout = kTimeLimit;
    request.limits.idleTimeout = kTimeLimit;
    request.limits.totalTimeout = kTimeLimit;
    HttpResponse reply;
    try {
        auto get = m_client->get(std::move(request));
        reply = co_await std::move(get);
    } catch (const LuroError &) {
        co_return std::nullopt; // time-out, refused, certificate, too large
    }
    if (reply.head.status != 200)
        co_return std::nullopt;

    const QString body = decodeBody(reply.body, reply.head.header("content-type"));
    // Parsing stays outside the try block, so that an error the parser throws reaches the caller
    // instead of becoming "none".
    QList<ProviderConfig> logins;
    if (body.size() > kParseOnWorker) {
        auto parse = runInBackground([body] { return parseLoginFile(body); });
        logins = co_await std::move(parse);
    } else {
        logins = parseLoginFile(body);
    }
    if (logins.isEmpty())
        co_return std::nullopt;
    co_return logins.first();
}
