/*
 * Collects errors, turns them into scrubbed reports in the preferences and posts them to the crash
 * endpoint. Errors recorded before start() wait in m_pending, because the preferences and the
 * user's choice are not known yet; start() then queues or discards them and schedules a single
 * delayed send(). Later errors go straight to the stored queue, which is read and rewritten on
 * each change. Feedback shares the scrubbing, the install number and post(), but not the queue or
 * the on/off setting. Work that outlasts a call is tied to m_life, whose token must be checked
 * after a wait before members are used.
 */
#include "services/updates/maker_crash_reporter.h"

#include "platform/clock.h"
#include "platform/detach.h"
#include "platform/http/http_client.h"
#include "platform/json_writer.h"
#include "platform/prefs/preferences_store.h"
#include "platform/seal/seal_crypto.h"
#include "platform/timers.h"
#include "services/maker_site.h"
#include "services/updates/build_identity.h"
#include "services/updates/report_scrubber.h"

namespace {

const QString kEnabledKey = QStringLiteral("crashReports");
const QString kQueueKey = QStringLiteral("crashQueue");
const QString kInstallKey = QStringLiteral("crashInstall");
constexpr qsizetype kMaxMessage = 2000;
constexpr qsizetype kMaxStack = 8000;
constexpr qsizetype kMaxFeedback = 4000;
constexpr qsizetype kMaxEmail = 200;
constexpr bool kBeta = true;

QString cut(const QString &text, qsizetype n)
{
    return text.size() > n ? text.first(n) : text;
}

// A null pointer and a thrown value that is no std::exception both end at the fixed text below.
QString errorText(const std::exception_ptr &error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const LuroError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Unknown error");
}

QUrl defaultEndpoint()
{
    QUrl url = MakerSite::origin();
    url.setPath(QStringLiteral("/api/crash"));
    return url;
}

} // namespace

// The endpoint is read from m_options because the parameter has already been moved from; this
// relies on m_options being declared before m_endpoint.
MakerCrashReporter::MakerCrashReporter(CrashReporterOptions options)
    : m_options(std::move(options)), m_endpoint(m_options.endpoint.isEmpty() ? defaultEndpoint() : m_options.endpoint),
      m_http(std::make_unique<HttpClient>())
{
}

// Defined here, where HttpClient is a complete type; the header only declares it, which is not
// enough for the unique_ptr to delete it.
MakerCrashReporter::~MakerCrashReporter() = default;

bool MakerCrashReporter::isSecureEndpoint(const QUrl &address)
{
    return address.isValid() && address.scheme() == QLatin1String("https") && !address.host().isEmpty();
}

bool MakerCrashReporter::available() const
{
    return isSecureEndpoint(m_endpoint);
}

// Before start() hands over the preferences there is no choice to read, so a secure endpoint alone
// counts as on.
bool MakerCrashReporter::enabled() const
{
    return available() && !(m_prefs && m_prefs->getBool(kEnabledKey) == false);
}

QUrl MakerCrashReporter::feedbackEndpoint() const
{
    return QUrl(m_endpoint.toString().replace(QLatin1String("/api/crash"), QLatin1String("/api/feedback")));
}

QDateTime MakerCrashReporter::now() const
{
    return (m_clock ? *m_clock : Clock::system()).now();
}

// Flattens the hook's groups into one list. An exception from the hook passes through, so the
// caller gives up its text instead of using it unscrubbed.
QStringList MakerCrashReporter::loginValues() const
{
    QStringList out;
    if (m_secrets) {
        for (const QStringList &group : m_secrets())
            out << group;
    }
    return out;
}

void MakerCrashReporter::record(std::exception_ptr error, QString stack, QString kind)
{
    try {
        // Without preferences the setting is unknown, so the error is kept for now and start()
        // decides.
        if (!available() || (m_prefs && !enabled()))
            return;
        const QString message = errorText(error);
        // Errors count as the same when kind and first message line agree; a different stack or
        // later line does not make a new one.
        const QString key = kind + QLatin1Char('|') + message.section(QLatin1Char('\n'), 0, 0);
        if (m_seen.contains(key))
            return;
        m_seen.insert(key);
        // Repeats have returned above and do not count, so it is the eleventh distinct error that
        // is dropped.
        if (++m_count > kMaxPerRun)
            return;
        // Held unscrubbed in memory; queue() removes the secrets before anything is stored.
        const Record made{kind, message, stack};
        if (!m_prefs)
            m_pending << made;
        else
            queue(made);
    } catch (...) {
        // A report that cannot be made is dropped: recording never fails.
    }
}

void MakerCrashReporter::queue(const Record &record)
{
    const QStringList secrets = loginValues();
    // Texts are scrubbed before they are cut. Cutting first could split a password at the limit,
    // and the remaining half would no longer match.
    CrashReport report{QStringLiteral("luro"),
                       QString::fromLatin1(kBuildIdentity.version),
                       kBuildIdentity.build,
                       kBeta,
                       QStringLiteral("windows"),
                       m_os,
                       m_model,
                       _install(),
                       now().toUTC().toString(Qt::ISODateWithMs),
                       record.kind,
                       cut(scrubReport(record.message, secrets), kMaxMessage),
                       cut(scrubReport(record.stack, secrets), kMaxStack)};
    QList<CrashReport> reports = queued();
    reports << std::move(report);
    // The oldest go first: with 20 stored, a new report pushes out the first one.
    if (reports.size() > kMaxQueued)
        reports = reports.last(kMaxQueued);
    save(reports);
}

QList<CrashReport> MakerCrashReporter::queued() const
{
    if (!m_prefs)
        return {};
    try {
        const std::optional<QString> text = m_prefs->getString(kQueueKey);
        if (!text)
            return {};
        // Expiry happens on reading: reports dated 14 days ago or earlier are left out here and
        // leave the store with the next save().
        return readCrashQueue(*text, now().addSecs(-kKeepSeconds));
    } catch (...) {
        return {};
    }
}

// The write is detached, so callers such as record() need not wait for it. An empty list removes
// the key instead of storing "[]".
void MakerCrashReporter::save(const QList<CrashReport> &reports)
{
    if (!m_prefs)
        return;
    if (reports.isEmpty())
        detach(m_prefs->remove(kQueueKey), QStringLiteral("Crash reports"));
    else
        detach(m_prefs->setString(kQueueKey, QString::fromUtf8(crashQueueText(reports))),
               QStringLiteral("Crash reports"));
}

QString MakerCrashReporter::_install()
{
    if (!m_prefs)
        return {};
    if (const std::optional<QString> stored = m_prefs->getString(kInstallKey))
        return *stored;
    static constexpr char kHex[] = "0123456789abcdef";
    const QByteArray random = SealCrypto::randomBytes(16);
    // Throwing keeps a weak or partial number from being stored for good; the report or feedback
    // that asked for it is dropped.
    if (random.size() != 16)
        throw LuroError(QStringLiteral("No random numbers for the install number"));
    QString install;
    // Each byte gives one digit from its low four bits, so 0xA7 becomes "7" and 16 bytes make 16
    // digits.
    for (const char byte : random)
        install += QLatin1Char(kHex[uchar(byte) & 0x0F]);
    detach(m_prefs->setString(kInstallKey, install), QStringLiteral("Crash reports"));
    return install;
}

QCoro::Task<void> MakerCrashReporter::start(Host host)
{
    m_clock = host.clock;
    m_timers = host.timers;
    // Allows one upload for each start.
    m_sent = false;
    if (available()) {
        // Taken only with a secure endpoint; otherwise m_prefs stays as it was and, when null,
        // nothing is stored.
        m_prefs = std::move(host.preferences);
        m_os = QStringLiteral("windows");
        m_model = QString();
    }
    if (!m_prefs || !enabled()) {
        m_pending.clear();
        co_return;
    }
    // The list is emptied before the loop, and each report has its own try, so one that fails does
    // not cost the others.
    const QList<Record> pending = std::exchange(m_pending, {});
    for (const Record &record : pending) {
        try {
            queue(record);
        } catch (...) {
        }
    }
    detach(sendLater(m_life.token()), QStringLiteral("Crash reports"));
}

QCoro::Task<void> MakerCrashReporter::sendLater(CancelToken alive)
{
    Timers &timers = m_timers ? *m_timers : Timers::system();
    co_await timers.sleep(m_options.sendDelay);
    // The reporter may have gone during the delay; the token lives in this coroutine and is
    // checked before send() touches a member.
    alive.throwIfCancelled();
    auto sending = send();
    co_await std::move(sending);
}

QCoro::Task<int> MakerCrashReporter::post(QUrl url, QByteArray body)
{
    HttpRequest request;
    request.url = std::move(url);
    request.method = "POST";
    request.body = std::move(body);
    request.headers = {{"Content-Type", "application/json"}};
    request.extraAuthorities = m_options.authorities;
    request.maxRedirects = 0;
    request.cancel = m_life.token();
    request.limits.maxBytes = 64 * 1024;
    request.limits.connectTimeout = m_options.timeout;
    request.limits.headTimeout = m_options.timeout;
    request.limits.idleTimeout = m_options.timeout;
    request.limits.totalTimeout = m_options.timeout;
    // Only the status of the reply matters. Cancellation also ends as 0, so a caller that goes on
    // to use members must check its token itself.
    try {
        auto exchange = m_http->get(std::move(request));
        const HttpResponse response = co_await std::move(exchange);
        co_return response.head.status;
    } catch (...) {
        co_return 0;
    }
}

QCoro::Task<void> MakerCrashReporter::send()
{
    // The order matters: m_sent is set only once the other two checks pass, so a call made while
    // reports are off does not use up the one upload.
    if (!enabled() || !m_prefs || std::exchange(m_sent, true))
        co_return;
    const CancelToken alive = m_life.token();
    const QList<CrashReport> sent = queued();
    if (sent.isEmpty()) {
        // Removes a stored text in which every report has expired or cannot be read.
        save(sent);
        co_return;
    }
    auto posting = post(m_endpoint, crashUploadBody(sent));
    const int status = co_await std::move(posting);
    alive.throwIfCancelled();
    // 202 means accepted; 400 and 413 refuse the body, and the same reports would likely be
    // refused again. Other results, such as 0 or 503, leave the queue for the next start.
    if (status != 202 && status != 400 && status != 413)
        co_return;
    // Only what went out leaves the queue: reports queued meanwhile stay, and so does any that a
    // trim or an expiry moved while the upload ran.
    QList<CrashReport> rest = queued();
    // Compares whole reports and does nothing for one that is no longer stored. With three sent
    // and one added meanwhile, that one remains.
    for (const CrashReport &report : sent)
        rest.removeOne(report);
    save(rest);
}

QCoro::Task<void> MakerCrashReporter::setEnabled(bool on)
{
    if (!m_prefs)
        co_return;
    // The coroutine holds its own share of the store, so it needs no member after the first wait.
    // Off is stored before the queue is removed, so that record() refuses new reports by then.
    const std::shared_ptr<PreferencesStore> prefs = m_prefs;
    auto storing = prefs->setBool(kEnabledKey, on);
    co_await std::move(storing);
    if (!on) {
        auto removing = prefs->remove(kQueueKey);
        co_await std::move(removing);
    }
}

QCoro::Task<bool> MakerCrashReporter::sendFeedback(QString type, QString message, QString email)
{
    const QUrl url = feedbackEndpoint();
    if (!isSecureEndpoint(url))
        co_return false;
    QByteArray body;
    // Everything that can throw while the text is built, such as the secrets hook or the install
    // number, ends in false with nothing sent.
    try {
        JsonWriter out;
        out.raw("{\"type\":");
        out.string(type);
        out.raw(",\"message\":");
        out.string(cut(scrubReport(message, loginValues()), kMaxFeedback));
        out.raw(",\"email\":");
        out.string(cut(email.trimmed(), kMaxEmail));
        out.raw(",\"app\":\"luro\",\"version\":");
        out.string(QString::fromLatin1(kBuildIdentity.version));
        out.raw(",\"build\":");
        out.integer(kBuildIdentity.build);
        out.raw(kBeta ? ",\"beta\":true" : ",\"beta\":false");
        out.raw(",\"platform\":\"windows\",\"os\":");
        out.string(m_os);
        out.raw(",\"model\":");
        out.string(m_model);
        out.raw(",\"install\":");
        out.string(_install());
        out.raw('}');
        body = out.take();
    } catch (...) {
        co_return false;
    }
    auto posting = post(url, std::move(body));
    const int status = co_await std::move(posting);
    // No member is used after the wait, so no token check is needed here.
    co_return status == 202;
}
