/*
 * Runs a short-lived web page through which a phone on the home network hands over sign-in
 * details, and answers what the page posts back. start() finds a home address, draws a random
 * token and opens a listener; a request then goes through the static serve() to handle(), which
 * compares its first path segment with the token and picks the page, an asset or one of three post
 * handlers. Those handlers copy what they need before they suspend, as the server may be gone when
 * they resume. m_run lets a sleeping life timer see that its run is over.
 */
#include "services/signin/local_setup_server.h"

#include "platform/app_paths.h"
#include "platform/detach.h"
#include "platform/json_writer.h"
#include "platform/seal/seal_crypto.h"
#include "platform/timers.h"
#include "services/signin/login_details.h"
#include "services/signin/picture_reader.h"
#include "services/sources/source_errors.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace {

constexpr QByteArrayView kJson = "application/json; charset=utf-8";
constexpr QByteArrayView kPlain = "text/plain";

// Adapters that are no home network of their own: virtual switches, containers, tunnels.
const QRegularExpression &virtualAdapter()
{
    // Built once and searched for anywhere in the interface name, except where a part is anchored:
    // "^lo$" takes "lo" but not "Local Area Connection".
    static const QRegularExpression pattern(
        QStringLiteral("vethernet|hyper-v|default switch|wsl|virtualbox|vmware|vmnet|docker|podman|tailscale|"
                       "zerotier|wireguard|openvpn|vpn|loopback|bluetooth|bridge|^tap|^tun|^utun|^br-|^veth|"
                       "^virbr|^docker|^lo$|^wg"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The lowest number wins in pickHomeAddress(). As that filters with isHomeAddress() first, the 2
// at the end stands for 172.16 to 172.31.
int preference(const QString &address)
{
    if (address.startsWith(QLatin1String("192.168.")))
        return 0;
    if (address.startsWith(QLatin1String("10.")))
        return 1;
    return 2;
}

void plain(HttpExchange &exchange, int status, const QByteArray &body)
{
    exchange.respond(status, kPlain.toByteArray(), body);
}

void writeDetails(JsonWriter &json, const LoginDetails &details)
{
    json.raw("{\"server\":");
    json.string(details.server);
    json.raw(",\"username\":");
    json.string(details.username);
    json.raw(",\"password\":");
    json.string(details.password);
    json.raw('}');
}

void answer(HttpExchange &exchange, int status, bool ok, const QString &message)
{
    JsonWriter json;
    json.raw(ok ? "{\"ok\":true,\"message\":" : "{\"ok\":false,\"message\":");
    json.string(message);
    json.raw('}');
    exchange.respond(status, kJson.toByteArray(), json.take());
}

// The status stays 200 even when ok is false. ok does not tell whether details were found:
// picture() sends found details with ok false, because they still need a look.
void answerDetails(HttpExchange &exchange, bool ok, const LoginDetails &details, const QString &message)
{
    JsonWriter json;
    json.raw(ok ? "{\"ok\":true,\"details\":" : "{\"ok\":false,\"details\":");
    writeDetails(json, details);
    json.raw(",\"message\":");
    json.string(message);
    json.raw('}');
    exchange.respond(200, kJson.toByteArray(), json.take());
}

bool anyDetail(const LoginDetails &details)
{
    return !details.server.isEmpty() || !details.username.isEmpty() || !details.password.isEmpty();
}

// A missing key, a number or a null gives an empty string, so details() can treat absent and blank
// fields alike.
QString trimmedText(const QJsonObject &object, QLatin1String key)
{
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString().trimmed() : QString();
}

QString escaped(const QString &text)
{
    // Working character by character keeps the "&" of a replacement from being escaped again.
    // Quotes are covered too, so the result also fits inside an attribute.
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        case '/': out += QLatin1String("&#47;"); break;
        default: out += c;
        }
    }
    return out;
}

// A JSON string for an inline script: "<" written escaped, so no text can end the script.
QString scriptString(const QString &text)
{
    JsonWriter json;
    json.string(text);
    return QString::fromUtf8(json.take()).replace(QLatin1Char('<'), QLatin1String("\\u003c"));
}

} // namespace

LoginDetails extractSetupDetails(const QString &text, const QList<ReadWord> &words)
{
    return readLoginDetails(text, words);
}

LocalSetupServer::LocalSetupServer(DetailsHandler onDetails, LocalSetupWords words, std::chrono::milliseconds life,
                                   LocalSetupPlatform platform, QObject *parent)
    : QObject(parent), m_onDetails(std::move(onDetails)), m_words(std::move(words)), m_life(life),
      m_platform(std::move(platform))
{
}

LocalSetupServer::~LocalSetupServer()
{
    // The listener is a child of this object and is deleted along with it, whether or not the
    // deleteLater() of closeNow() has had its turn.
    closeNow();
}

Timers &LocalSetupServer::timers() const
{
    return m_platform.timers ? *m_platform.timers : Timers::system();
}

const QStringList &LocalSetupServer::assetNames()
{
    // handle() compares the requested name with these entries as a whole, so a new file of the
    // page must be listed here before it is served.
    static const QStringList names{
        QStringLiteral("phone_setup.js"),
        QStringLiteral("tesseract.min.js"),
        QStringLiteral("worker.min.js"),
        QStringLiteral("core/tesseract-core.wasm.js"),
        QStringLiteral("core/tesseract-core-simd.wasm.js"),
        QStringLiteral("core/tesseract-core-lstm.wasm.js"),
        QStringLiteral("core/tesseract-core-simd-lstm.wasm.js"),
        QStringLiteral("lang/eng.traineddata.gz"),
    };
    return names;
}

bool LocalSetupServer::isHomeAddress(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        if (!ok)
            return false;
    }
    return n[0] == 10 || (n[0] == 192 && n[1] == 168) || (n[0] == 172 && n[1] >= 16 && n[1] <= 31);
}

std::optional<QString> LocalSetupServer::pickHomeAddress(const QList<QPair<QString, QString>> &pairs)
{
    QList<QPair<QString, QString>> home;
    for (const auto &pair : pairs)
        if (isHomeAddress(pair.second))
            home.append(pair);
    QList<QPair<QString, QString>> real;
    for (const auto &pair : home)
        if (!virtualAdapter().match(pair.first).hasMatch())
            real.append(pair);
    // When virtual-looking adapters hold the only home addresses, one of those is used rather than
    // none.
    const QList<QPair<QString, QString>> &chosen = real.isEmpty() ? home : real;
    if (chosen.isEmpty())
        return std::nullopt;
    // min_element returns the first of equals, so between two addresses of the same range the
    // system's order decides.
    const auto best = std::min_element(chosen.begin(), chosen.end(), [](const auto &a, const auto &b) {
        return preference(a.second) < preference(b.second);
    });
    return best->second;
}

QCoro::Task<std::optional<QString>> LocalSetupServer::homeAddress()
{
    try {
        QList<QPair<QString, QString>> pairs;
        const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
        for (const QNetworkInterface &adapter : interfaces) {
            for (const QNetworkAddressEntry &entry : adapter.addressEntries()) {
                const QHostAddress ip = entry.ip();
                // A phone cannot reach this device's loopback address, and link-local ones are
                // left out as well. Other IPv6 addresses get into the list, but pickHomeAddress()
                // drops them.
                if (ip.isLoopback() || ip.isLinkLocal())
                    continue;
                QHostAddress plainIp = ip;
                plainIp.setScopeId(QString());
                pairs.append({adapter.humanReadableName(), plainIp.toString()});
            }
        }
        co_return pickHomeAddress(pairs);
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QString>> LocalSetupServer::start()
{
    closeNow();
    QPointer<LocalSetupServer> self(this);
    std::optional<QString> address;
    if (m_platform.homeAddress) {
        auto asking = m_platform.homeAddress();
        address = co_await std::move(asking);
    } else {
        auto asking = homeAddress();
        address = co_await std::move(asking);
    }
    // The object may have been deleted while the address was being found, so self is tested before
    // a member is touched again.
    if (!self || !address)
        co_return std::nullopt;
    // Another start() may have finished during the wait above. Its listener has to be closed here,
    // or m_http would be overwritten while that listener still answers.
    closeNow();
    const QByteArray random = SealCrypto::randomBytes(16);
    if (random.size() != 16)
        co_return std::nullopt;
    QPointer<LocalSetupServer> guard(this);
    // The callback holds a guarded pointer and calls a static function, so a request that arrives
    // late does not reach into a deleted server.
    m_http = new HttpServer(
        m_platform.caps, timers(), [guard](std::shared_ptr<HttpExchange> exchange) { return serve(guard, std::move(exchange)); },
        this);
    if (!m_http->listen(m_platform.bindAddress, m_platform.port)) {
        closeNow();
        co_return std::nullopt;
    }
    // 16 bytes are 128 bits, which at 6 bits a character make 22 characters without the padding.
    // The URL alphabet has no "/", so the token stays one path segment. It is set after listen()
    // has succeeded, so isRunning() stays false on the failures above.
    m_token = QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_posts = 0;
    // The number the life timer must find unchanged. In a first start() the two closeNow() calls
    // raise m_run to 1 and 2 and this makes it 3; a later close makes it 4, and the timer holding
    // 3 does nothing.
    const quint64 run = ++m_run;
    detach(endOfLife(this, run, timers(), m_life), QStringLiteral("Set-up page life"));
    // The port is read back from the listener because the configured one may be 0, which leaves
    // the choice to the system.
    co_return QStringLiteral("http://%1:%2/%3").arg(*address).arg(m_http->port()).arg(m_token);
}

QCoro::Task<void> LocalSetupServer::serve(QPointer<LocalSetupServer> self, std::shared_ptr<HttpExchange> exchange)
{
    // A server that is gone answers like a wrong token does in handle().
    if (!self) {
        plain(*exchange, 404, "Not found");
        co_return;
    }
    auto handling = self->handle(std::move(exchange));
    co_await std::move(handling);
}

QCoro::Task<void> LocalSetupServer::endOfLife(QPointer<LocalSetupServer> self, quint64 run, Timers &timers,
                                              std::chrono::milliseconds life)
{
    auto sleeping = timers.sleep(life);
    co_await std::move(sleeping);
    // Both tests are needed: the server may be deleted during the sleep, or it may be serving a
    // newer run that this timer must not end.
    if (self && self->m_run == run)
        self->closeNow();
}

QCoro::Task<void> LocalSetupServer::close()
{
    closeNow();
    co_return;
}

// Usable at any time, also with nothing open. m_posts is left as it is, so postCount() still tells
// the count of the ended run until the next start().
void LocalSetupServer::closeNow()
{
    ++m_run; // the life timer of the run ends with nothing to do
    m_token.clear();
    // m_http is emptied before close() runs, so a nested call finds nothing to close twice.
    // deleteLater() lets a listener whose request led here finish its current work before it is
    // destroyed.
    if (HttpServer *http = std::exchange(m_http, nullptr)) {
        http->close();
        http->deleteLater();
    }
}

void LocalSetupServer::handOver(SetupCode code)
{
    // An empty handler is allowed and drops the code. The code is moved away here, so callers must
    // read what they need from it first.
    if (!m_onDetails)
        return;
    detach(m_onDetails(std::move(code)), QStringLiteral("Set-up details"));
}

QCoro::Task<void> LocalSetupServer::handle(std::shared_ptr<HttpExchange> exchange)
{
    HttpExchange &x = *exchange;
    // The headers are set before the first possible reply, so the 404 and 500 answers carry them
    // too.
    x.setHeader("Cache-Control", "no-store");
    x.setHeader("X-Content-Type-Options", "nosniff");
    x.setHeader("Referrer-Policy", "no-referrer");
    // Everything is forbidden first, then opened for what the page uses: its inline style and word
    // table, scripts and workers from this address, WebAssembly, and requests back to this
    // address. Another kind of resource on the page needs its own entry here, or the browser
    // refuses it.
    x.setHeader("Content-Security-Policy",
                "default-src 'none'; style-src 'unsafe-inline'; script-src 'self' 'unsafe-inline' "
                "'wasm-unsafe-eval'; worker-src 'self'; connect-src 'self'; form-action 'none'; base-uri 'none'");
    try {
        QList<QByteArray> segments = x.request().path.split('/');
        segments.removeFirst(); // before the leading "/"
        // The test for an empty token matters once a run has ended: the path "/" leaves one empty
        // segment, which would equal a cleared token.
        if (m_token.isEmpty() || segments.isEmpty() || segments.first() != m_token.toLatin1()) {
            plain(x, 404, "Not found");
            co_return;
        }
        const QByteArray &method = x.request().method;
        // Asset names may contain a slash themselves, so "core" and "tesseract-core.wasm.js" are
        // joined again before the name is looked up.
        if (method == "GET" && segments.size() >= 3 && segments[1] == "ocr") {
            const QString name = QString::fromUtf8(segments.mid(2).join('/'));
            if (!assetNames().contains(name)) {
                plain(x, 404, "Not found");
                co_return;
            }
            QFile file(AppPaths::asset(QStringLiteral("ocr/") + name));
            // The exception ends in the catch below, so the phone gets a plain 500 without this
            // message.
            if (!file.open(QIODevice::ReadOnly))
                throw LuroError(QStringLiteral("A page file is missing."));
            const QByteArray bytes = file.readAll();
            x.respond(200, name.endsWith(QLatin1String(".js")) ? "text/javascript; charset=utf-8" : "application/octet-stream",
                      bytes);
            co_return;
        }
        // Matches the bare token path. With a slash after the token there is a second, empty
        // segment, and a GET ends at the 405 below.
        if (method == "GET" && segments.size() == 1) {
            x.respond(200, "text/html; charset=utf-8", page(m_words, m_token).toUtf8());
            co_return;
        }
        if (method == "POST" && segments.size() == 2) {
            // Counted before the kind of post is looked at, so unknown ones use up the allowance
            // too. Posts 1 to 40 of a run go on and the 41st gets 429.
            if (++m_posts > kMaxPosts) {
                answer(x, 429, false, m_words.failed);
                co_return;
            }
            // The handlers get a copy of the shared pointer, so exchange stays usable in the catch
            // below. After these awaits no member may be touched, since the server may be gone by
            // then.
            if (segments[1] == "extract") {
                auto step = extract(exchange);
                co_await std::move(step);
            } else if (segments[1] == "details") {
                auto step = details(exchange);
                co_await std::move(step);
            } else if (segments[1] == "picture") {
                auto step = picture(exchange);
                co_await std::move(step);
            } else {
                plain(x, 404, "Not found");
            }
            co_return;
        }
        plain(x, 405, "Not allowed");
    } catch (...) {
        // The failure may come after a reply went out, and an exchange is answered once. The inner
        // try keeps a failing reply from leaving the coroutine as an exception.
        if (!x.responded()) {
            try {
                plain(x, 500, "Error");
            } catch (...) {
            }
        }
    }
}

QCoro::Task<void> LocalSetupServer::extract(std::shared_ptr<HttpExchange> exchange)
{
    // Copied because m_words goes away with the server, which may be deleted while the body is
    // read. Nothing else of the object is used after the wait, so no guarded pointer is needed.
    const LocalSetupWords words = m_words;
    auto reading = exchange->readBody(kMaxTextBytes);
    const std::optional<QByteArray> body = co_await std::move(reading);
    if (!body) {
        answer(*exchange, 413, false, words.noText);
        co_return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*body, &error);
    // object() gives an empty object for a failed parse or an array, so this line needs no check
    // of its own before the test below.
    const QJsonValue text = document.object().value(QLatin1String("text"));
    if (error.error != QJsonParseError::NoError || !document.isObject() || !text.isString()) {
        answer(*exchange, 400, false, words.noText);
        co_return;
    }
    const LoginDetails found = extractSetupDetails(text.toString());
    // ok says whether at least one field was found. The details go back to the phone for checking,
    // and nothing is handed to onDetails here.
    answerDetails(*exchange, anyDetail(found), found, words.review);
}

QCoro::Task<void> LocalSetupServer::details(std::shared_ptr<HttpExchange> exchange)
{
    QPointer<LocalSetupServer> self(this);
    const LocalSetupWords words = m_words;
    auto reading = exchange->readBody(kMaxTextBytes);
    const std::optional<QByteArray> body = co_await std::move(reading);
    if (!body) {
        answer(*exchange, 413, false, words.failed);
        co_return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(*body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        answer(*exchange, 400, false, words.needAll);
        co_return;
    }
    const QJsonObject sent = document.object();
    const QString server = trimmedText(sent, QLatin1String("server"));
    const QString username = trimmedText(sent, QLatin1String("username"));
    const QString password = trimmedText(sent, QLatin1String("password"));
    if (server.isEmpty() || username.isEmpty() || password.isEmpty()) {
        answer(*exchange, 400, false, words.needAll);
        co_return;
    }
    // The typed fields are put into the JSON form of a set-up code, so they pass the same parser
    // as a scanned code. QJsonDocument does the quoting, so a quote or backslash in a password
    // survives.
    const QJsonObject login{{QStringLiteral("type"), QStringLiteral("xtream")},
                            {QStringLiteral("server"), server},
                            {QStringLiteral("username"), username},
                            {QStringLiteral("password"), password}};
    std::optional<SetupCode> parsed;
    try {
        parsed = parseSetupCode(QString::fromUtf8(QJsonDocument(login).toJson(QJsonDocument::Compact)));
    } catch (const FormatError &) {
        parsed.reset();
    }
    // A result without a config is refused too, although picture() accepts one, because this form
    // asks for the full login.
    if (!parsed || !parsed->config) {
        answer(*exchange, 400, false, words.needAll);
        co_return;
    }
    // A fresh value that takes only the config from the parsed code; the further logins and the
    // name come from the posted object itself.
    SetupCode code;
    code.config = parsed->config;
    code.more = parseExtraLogins(sent.value(QLatin1String("more")));
    code.name = sentUserName(sent.value(QLatin1String("name")));
    // Counted before the code is moved away below. The 1 is the first login, so two entries in
    // more give 3.
    const qsizetype taken = code.more.size() + 1;
    if (self)
        self->handOver(std::move(code));
    JsonWriter json;
    json.raw("{\"ok\":true,\"message\":");
    json.string(words.sent);
    json.raw(",\"taken\":");
    json.integer(taken);
    json.raw('}');
    exchange->respond(200, kJson.toByteArray(), json.take());
}

QCoro::Task<void> LocalSetupServer::picture(std::shared_ptr<HttpExchange> exchange)
{
    QPointer<LocalSetupServer> self(this);
    const LocalSetupWords words = m_words;
    // The shared pointer keeps the recogniser alive through the waits below, even if the server is
    // deleted meanwhile.
    const std::shared_ptr<TextRecognizer> recognizer = m_platform.recognizer;
    auto reading = exchange->readBody(kMaxPictureBytes);
    const std::optional<QByteArray> body = co_await std::move(reading);
    if (!body) {
        answer(*exchange, 413, false, words.nothingFound);
        co_return;
    }
    auto looking = readPicture(*body, recognizer);
    const PictureReading found = co_await std::move(looking);
    std::optional<QString> formatMessage;
    // The first code that parses is handed over and ends the request. A code that is no set-up
    // code is passed over, and so is a malformed one, though the message of the first malformed
    // one is kept for the last reply.
    for (const QString &text : found.codes) {
        std::optional<SetupCode> code;
        try {
            code = parseSetupCode(text);
        } catch (const FormatError &error) {
            if (!formatMessage)
                formatMessage = error.message();
            continue;
        }
        if (!code)
            continue;
        // Read before the move below empties the code. Without a config the code gave just an
        // address, and the phone is told so.
        const bool full = code->config.has_value();
        if (self)
            self->handOver(std::move(*code));
        answer(*exchange, 200, true, full ? words.sent : words.addressTaken);
        co_return;
    }
    // Reached when no code was usable. Details read from the picture's text may be misread, so
    // they go back for review instead of to onDetails.
    const LoginDetails details = readLoginDetails(found.text, found.words);
    if (anyDetail(details)) {
        answerDetails(*exchange, false, details, words.review);
        co_return;
    }
    // The most specific reason wins: a malformed set-up code's own message, then that there was no
    // code at all, then that the codes found were something else.
    answer(*exchange, 200, false,
           formatMessage ? *formatMessage : (found.codes.isEmpty() ? words.nothingFound : words.notSetupCode));
}

QString LocalSetupServer::page(const LocalSetupWords &words, const QString &token)
{
    // Words placed in the markup go through this, those in the script through scriptString(). The
    // token needs neither, as its alphabet has no character special to HTML.
    const auto e = [](const QString &text) { return escaped(text); };
    QString html;
    html += QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                           "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"><title>");
    html += e(words.title);
    html += QStringLiteral(
        "</title><style>"
        "body{margin:0;background:#101418;color:#eef2f6;font:18px/1.45 system-ui,sans-serif}"
        "main{max-width:460px;margin:0 auto;padding:24px 18px 48px}"
        "h1{font-size:26px;margin:8px 0 12px}"
        ".btn{display:flex;align-items:center;justify-content:center;box-sizing:border-box;width:100%;min-height:64px;"
        "margin:12px 0;padding:12px 16px;border-radius:18px;border:0;font:600 19px system-ui,sans-serif;cursor:pointer}"
        ".main{background:#3d8bfd;color:#fff}.second{background:#232a32;color:#eef2f6;border:1px solid #3a444f}"
        "#msg{padding:12px 14px;border-radius:12px;margin:12px 0;background:#232a32}#msg:empty{display:none}"
        "#msg.ok{background:#17432a}#msg.bad{background:#4a1c1c}"
        "label.f{display:block;margin:14px 0 4px;font-size:16px}"
        "input.f{box-sizing:border-box;width:100%;min-height:52px;padding:10px 12px;border-radius:12px;"
        "border:1px solid #3a444f;background:#0b0e11;color:#eef2f6;font-size:18px}"
        "input[type=file]{display:none}"
        "</style></head><body><main><h1>");
    html += e(words.title);
    html += QStringLiteral("</h1><p>");
    html += e(words.intro);
    html += QStringLiteral("</p><div id=\"msg\" role=\"status\" aria-live=\"polite\"></div>"
                           "<label class=\"btn main\" for=\"cam\">");
    html += e(words.takePhoto);
    html += QStringLiteral("</label><input id=\"cam\" type=\"file\" accept=\"image/*\" capture=\"environment\">"
                           "<label class=\"btn second\" for=\"pic\">");
    html += e(words.chooseFile);
    html += QStringLiteral("</label><input id=\"pic\" type=\"file\" "
                           "accept=\"image/*,.txt,.json,text/plain,application/json\">"
                           "<button id=\"show\" class=\"btn second\" type=\"button\">");
    html += e(words.typeDetails);
    // The form has no action and the policy set in handle() forbids form submission, so sending is
    // left to the page's script.
    html += QStringLiteral("</button><form id=\"form\" hidden novalidate>");
    // A labelled text input that the phone neither capitalises, corrects nor spell-checks.
    const auto field = [&html, &e](QLatin1String id, const QString &label, QLatin1String kind) {
        // The label is appended after arg() has run, so a "%1" inside a translated text is not
        // taken for a place to fill.
        html += QStringLiteral("<label class=\"f\" for=\"%1\">").arg(id) + e(label)
            + QStringLiteral("</label><input class=\"f\" id=\"%1\" name=\"%1\" %2 autocapitalize=\"off\" "
                             "autocorrect=\"off\" spellcheck=\"false\">")
                  .arg(id, kind);
    };
    // The ids "user" and "pass" differ from the keys "username" and "password" that details()
    // reads, so whatever posts the fields has to rename them.
    field(QLatin1String("server"), words.addressLabel, QLatin1String("type=\"url\" inputmode=\"url\""));
    field(QLatin1String("user"), words.usernameLabel, QLatin1String("type=\"text\""));
    field(QLatin1String("pass"), words.passwordLabel, QLatin1String("type=\"text\""));
    html += QStringLiteral("<button class=\"btn main\" type=\"submit\">");
    html += e(words.send);
    html += QStringLiteral("</button></form></main><script>window.LURO_SETUP_WORDS={");
    const QList<QPair<QLatin1String, QString>> keyed{
        {QLatin1String("sending"), words.sending}, {QLatin1String("failed"), words.failed},
        {QLatin1String("needAll"), words.needAll}, {QLatin1String("reading"), words.reading},
        {QLatin1String("review"), words.review},   {QLatin1String("noText"), words.noText},
    };
    for (qsizetype i = 0; i < keyed.size(); ++i) {
        if (i)
            html += QLatin1Char(',');
        html += QLatin1Char('"') + keyed[i].first + QLatin1String("\":") + scriptString(keyed[i].second);
    }
    // This script comes after the inline one so that the word table exists when it runs. The path
    // starts at the root because the page's address has no slash after the token: a relative
    // "ocr/" would replace the token instead of following it.
    html += QStringLiteral("};</script><script src=\"/");
    html += token;
    html += QStringLiteral("/ocr/phone_setup.js\"></script></body></html>");
    return html;
}
