#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

// Headless Chromium driven over its DevTools pipe, for pages that servers under test serve on
// loopback: open a page, run script in it, choose files for its file inputs. Every request but those to
// loopback goes to a proxy port where nothing listens, and background services are off, so the
// browser reaches nothing beyond this machine. Waits run the event loop (the servers under test
// share the thread). UI thread only.
class HeadlessBrowser
{
public:
    // Chromium on the PATH, or none (tests skip).
    static std::optional<QString> executable();

    HeadlessBrowser();
    ~HeadlessBrowser();
    HeadlessBrowser(const HeadlessBrowser &) = delete;
    HeadlessBrowser &operator=(const HeadlessBrowser &) = delete;

    // Whether the browser runs and answers.
    bool started() const { return m_started; }
    // Opens the address in a new tab and waits until the page and its scripts have loaded.
    bool open(const QUrl &url, std::chrono::milliseconds within = std::chrono::seconds(20));
    // The value of a script expression in the open page (a promise is waited for); none when it
    // threw or took longer.
    std::optional<QJsonValue> evaluate(const QString &expression,
                                       std::chrono::milliseconds within = std::chrono::seconds(20));
    // Waits until the expression is true in the page.
    bool waitFor(const QString &expression, std::chrono::milliseconds within = std::chrono::seconds(20));
    // Chooses the file for the page's file input that the selector finds, as a user picking it
    // would (the input's change event follows).
    bool chooseFile(const QString &selector, const QString &path);
    // What went wrong last, for failure messages.
    QString lastError() const { return m_error; }

private:
    // Sends one command (to the page's session unless toBrowser) and waits for its answer.
    std::optional<QJsonObject> call(const QString &method, const QJsonObject &params, bool toBrowser = false,
                                    std::chrono::milliseconds within = std::chrono::seconds(20));
    bool readSome(int waitMs);

    QTemporaryDir m_profile;
    QProcess m_process;
    int m_toBrowser = -1;
    int m_fromBrowser = -1;
    QByteArray m_pending;
    QList<QJsonObject> m_answers;
    int m_nextId = 1;
    QString m_session;
    QString m_error;
    bool m_started = false;
};
