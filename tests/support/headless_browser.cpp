/*
 * Drives a headless Chromium from a test by exchanging DevTools protocol messages over a pair of
 * pipes. The constructor starts the process and waits for a first answer; open() then creates a
 * tab and stores its session, which evaluate(), waitFor() and chooseFile() need, so it must come
 * before them. These go through call(), which writes a command and pumps the event loop and
 * readSome() until the answer with the same id arrives. Failures come back as false or an empty
 * optional, with the reason in m_error.
 */
#include "support/headless_browser.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// A pipe whose ends lie above the descriptors the child gets (3 and 4), closed on exec.
bool highPipe(int (&ends)[2])
{
    int raw[2];
    if (::pipe2(raw, O_CLOEXEC) != 0)
        return false;
    for (int i = 0; i < 2; ++i) {
        // A fresh pipe could itself get descriptor 3 or 4, and the child's first dup2() might then
        // overwrite the end that the second one needs. Duplicating to 10 or above rules that out.
        // A failed duplication leaves -1, which the caller's closeEnd() skips.
        ends[i] = ::fcntl(raw[i], F_DUPFD_CLOEXEC, 10);
        ::close(raw[i]);
    }
    return ends[0] >= 0 && ends[1] >= 0;
}

void closeEnd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

std::optional<QString> HeadlessBrowser::executable()
{
    const QString found = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (found.isEmpty())
        return std::nullopt;
    return found;
}

HeadlessBrowser::HeadlessBrowser()
{
    const std::optional<QString> program = executable();
    int to[2] = {-1, -1};
    int from[2] = {-1, -1};
    // The checks stop at the first failure, so some ends may still be -1 during the cleanup.
    if (!program || !m_profile.isValid() || !highPipe(to) || !highPipe(from)) {
        m_error = QStringLiteral("no browser or no pipes");
        for (int *fd : {&to[0], &to[1], &from[0], &from[1]})
            closeEnd(*fd);
        return;
    }
    const int childIn = to[0];
    const int childOut = from[1];
    // Runs in the child between fork and exec. Chromium's --remote-debugging-pipe reads commands
    // from descriptor 3 and writes answers to 4; dup2() clears close-on-exec on the copies, so
    // these two survive the exec while the originals close.
    m_process.setChildProcessModifier([childIn, childOut] {
        ::dup2(childIn, 3);
        ::dup2(childOut, 4);
    });
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start(*program, {
        QStringLiteral("--headless"),
        QStringLiteral("--no-sandbox"),
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--remote-debugging-pipe"),
        QStringLiteral("--user-data-dir=") + m_profile.path(),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-extensions"),
        QStringLiteral("--no-pings"),
        // Loopback bypasses the proxy; everything else goes to a port where nothing listens.
        QStringLiteral("--proxy-server=http://127.0.0.1:9"),
        QStringLiteral("about:blank"),
    });
    ::close(childIn);
    ::close(childOut);
    // The parent has just closed its copies of the child's ends; otherwise reading would never
    // report the end of the stream after the browser exits. The end read here is made
    // non-blocking, so that readSome() cannot hang in read().
    m_toBrowser = to[1];
    m_fromBrowser = from[0];
    ::fcntl(m_fromBrowser, F_SETFL, ::fcntl(m_fromBrowser, F_GETFL) | O_NONBLOCK);
    if (!m_process.waitForStarted(10'000)) {
        m_error = QStringLiteral("the browser did not start");
        return;
    }
    // A running process is not enough: the browser counts as started only once it has answered a
    // command.
    m_started = call(QStringLiteral("Browser.getVersion"), {}, true).has_value();
}

HeadlessBrowser::~HeadlessBrowser()
{
    // Asks for an orderly exit first. Then the pipes close, and a process still running after
    // another 5 seconds is killed, so that it does not outlive the test.
    if (m_started)
        call(QStringLiteral("Browser.close"), {}, true, std::chrono::seconds(5));
    closeEnd(m_toBrowser);
    closeEnd(m_fromBrowser);
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(5'000)) {
        m_process.kill();
        m_process.waitForFinished(5'000);
    }
}

bool HeadlessBrowser::readSome(int waitMs)
{
    pollfd ready{m_fromBrowser, POLLIN, 0};
    // A timeout is not an error, so it returns true; false means that the pipe has ended or
    // failed.
    if (::poll(&ready, 1, waitMs) <= 0)
        return true;
    char buffer[65536];
    const ssize_t got = ::read(m_fromBrowser, buffer, sizeof buffer);
    if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
        return false;
    if (got > 0)
        m_pending.append(buffer, got);
    // Messages end with a NUL byte, and one read may bring several or only part of one. Complete
    // ones are cut off the front, and the rest stays in m_pending for the next read.
    for (qsizetype end = m_pending.indexOf('\0'); end >= 0; end = m_pending.indexOf('\0')) {
        const QJsonObject message = QJsonDocument::fromJson(m_pending.left(end)).object();
        m_pending.remove(0, end + 1);
        // Only answers carry an id. Events have none and are dropped here.
        if (message.contains(QLatin1String("id")))
            m_answers.append(message);
    }
    return true;
}

// Sends one command and waits for its answer. With toBrowser the command goes to the browser
// itself; otherwise it carries the session id of the tab that open() attached to.
std::optional<QJsonObject> HeadlessBrowser::call(const QString &method, const QJsonObject &params, bool toBrowser,
                                                 std::chrono::milliseconds within)
{
    if (m_toBrowser < 0 || m_process.state() != QProcess::Running) {
        m_error = QStringLiteral("the browser is not running");
        return std::nullopt;
    }
    const int id = m_nextId++;
    QJsonObject command{{"id", id}, {"method", method}, {"params", params}};
    if (!toBrowser)
        command.insert(QStringLiteral("sessionId"), m_session);
    const QByteArray bytes = QJsonDocument(command).toJson(QJsonDocument::Compact) + '\0';
    // A pipe may accept only part of the bytes, so the loop goes on from where the last write
    // stopped. An interrupted write counts as 0 bytes and is repeated.
    for (qsizetype sent = 0; sent < bytes.size();) {
        const ssize_t n = ::write(m_toBrowser, bytes.constData() + sent, size_t(bytes.size() - sent));
        if (n < 0 && errno != EINTR) {
            m_error = QStringLiteral("the browser's pipe closed");
            return std::nullopt;
        }
        sent += qMax<ssize_t>(n, 0);
    }
    const QDeadlineTimer deadline(within);
    while (!deadline.hasExpired()) {
        // Answers are matched by id, not by order. One that arrives after its call gave up stays
        // in the list and cannot be taken for another's, as ids are not reused.
        for (qsizetype i = 0; i < m_answers.size(); ++i) {
            if (m_answers[i].value(QLatin1String("id")).toInt() != id)
                continue;
            const QJsonObject answer = m_answers.takeAt(i);
            if (answer.contains(QLatin1String("error"))) {
                m_error = method + QStringLiteral(": ")
                    + answer.value(QLatin1String("error")).toObject().value(QLatin1String("message")).toString();
                return std::nullopt;
            }
            return answer.value(QLatin1String("result")).toObject();
        }
        // Keeps this thread's event loop turning, so a fake server living in the same thread can
        // serve the page while the call waits for it.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (!readSome(5)) {
            m_error = QStringLiteral("the browser went away");
            return std::nullopt;
        }
    }
    m_error = method + QStringLiteral(": no answer in time");
    return std::nullopt;
}

bool HeadlessBrowser::open(const QUrl &url, std::chrono::milliseconds within)
{
    if (!m_started)
        return false;
    const std::optional<QJsonObject> target =
        call(QStringLiteral("Target.createTarget"), {{"url", QStringLiteral("about:blank")}}, true);
    if (!target)
        return false;
    // With "flatten", commands for the tab travel over the same pipe and are told apart by their
    // sessionId.
    const std::optional<QJsonObject> attached = call(
        QStringLiteral("Target.attachToTarget"), {{"targetId", target->value(QLatin1String("targetId"))}, {"flatten", true}},
        true);
    if (!attached)
        return false;
    m_session = attached->value(QLatin1String("sessionId")).toString();
    if (!call(QStringLiteral("Page.navigate"), {{"url", url.toString()}}))
        return false;
    // The new tab's blank page may already be complete, so the address is checked too. It must
    // match exactly: a redirect, or a URL that the browser spells differently, never satisfies it.
    // Wrapping the URL in a JSON array and cutting off the brackets turns ["a"] into "a", a quoted
    // and escaped JavaScript string.
    return waitFor(QStringLiteral("location.href === %1 && document.readyState === 'complete'")
                       .arg(QString::fromUtf8(QJsonDocument(QJsonArray{url.toString()}).toJson(QJsonDocument::Compact))
                                .mid(1)
                                .chopped(1)),
                   within);
}

std::optional<QJsonValue> HeadlessBrowser::evaluate(const QString &expression, std::chrono::milliseconds within)
{
    // A promise is awaited and its result is returned as plain JSON rather than as a reference to
    // an object in the page.
    const std::optional<QJsonObject> result = call(
        QStringLiteral("Runtime.evaluate"),
        {{"expression", expression}, {"awaitPromise", true}, {"returnByValue", true}}, false, within);
    if (!result)
        return std::nullopt;
    if (result->contains(QLatin1String("exceptionDetails"))) {
        m_error = result->value(QLatin1String("exceptionDetails")).toObject().value(QLatin1String("exception")).toObject()
                      .value(QLatin1String("description")).toString();
        return std::nullopt;
    }
    // An expression that yields undefined has no "value", so the optional is filled but holds an
    // undefined QJsonValue.
    return result->value(QLatin1String("result")).toObject().value(QLatin1String("value"));
}

bool HeadlessBrowser::waitFor(const QString &expression, std::chrono::milliseconds within)
{
    const QDeadlineTimer deadline(within);
    while (!deadline.hasExpired()) {
        // toBool() is false for anything but a JSON boolean, so "!!" turns a truthy result such as
        // 3 or "x" into true. A promise is itself truthy and would pass at once. A failed
        // evaluation counts as not yet true, and the loop tries again.
        const std::optional<QJsonValue> value = evaluate(QStringLiteral("!!(") + expression + QLatin1Char(')'), within);
        if (value && value->toBool())
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Adds the page's address and load state to the message, or the evaluation's own error if the
    // page cannot be asked.
    const std::optional<QJsonValue> where = evaluate(QStringLiteral("location.href + ' ' + document.readyState"), within);
    m_error = QStringLiteral("never true: ") + expression + QStringLiteral(" (at ")
        + (where ? where->toString() : m_error) + QLatin1Char(')');
    return false;
}

bool HeadlessBrowser::chooseFile(const QString &selector, const QString &path)
{
    // Fetched anew on each call, because node ids belong to the current document and do not
    // outlast a navigation.
    const std::optional<QJsonObject> document = call(QStringLiteral("DOM.getDocument"), {});
    if (!document)
        return false;
    const int root = document->value(QLatin1String("root")).toObject().value(QLatin1String("nodeId")).toInt();
    const std::optional<QJsonObject> input =
        call(QStringLiteral("DOM.querySelector"), {{"nodeId", root}, {"selector", selector}});
    // The protocol reports a selector without a match as node id 0, not as an error.
    if (!input || input->value(QLatin1String("nodeId")).toInt() == 0) {
        m_error = QStringLiteral("no element ") + selector;
        return false;
    }
    return call(QStringLiteral("DOM.setFileInputFiles"),
                {{"nodeId", input->value(QLatin1String("nodeId"))}, {"files", QJsonArray{path}}})
        .has_value();
}
