#pragma once

#include "platform/cancel_token.h"
#include "platform/http/http_client.h"
#include "services/updates/update_info.h"

#include <QCoro/QCoroTask>
#include <QSslCertificate>

#include <chrono>
#include <functional>
#include <optional>

class Timers;

// The download's caps: no byte cap (the signed size is checked before every write), 30 s for the
// reply head, 60 s between pieces, no cap on the whole.
HttpLimits installerDownloadLimits();

// A GET of the maker's site: no redirect followed, the given caps and extra authorities, ended
// when alive is cancelled.
HttpRequest makerSiteRequest(QUrl url, const HttpLimits &limits, const QList<QSslCertificate> &authorities,
                             const CancelToken &alive);

struct InstallerDownloadOptions
{
    QList<QSslCertificate> authorities; // trusted besides the system's
    HttpLimits limits = installerDownloadLimits();
    std::chrono::milliseconds progressInterval{33}; // at most this often, besides the end
};

// Fetches a signed installer to a file, checking its declared length, its size and its SHA-256
// while it streams, with at most three tries. A file that fails any check is deleted. UI thread
// only.
class InstallerDownload
{
public:
    using Options = InstallerDownloadOptions;
    using Progress = std::function<void(double fraction)>;

    InstallerDownload(HttpClient &http, Timers &timers, Options options, CancelToken alive);

    // The target file when it holds exactly the signed bytes, or none.
    QCoro::Task<std::optional<QString>> run(UpdateInfo info, QString target, Progress onProgress);

private:
    struct Outcome
    {
        std::optional<QString> file;
        bool retry = false;
    };
    QCoro::Task<Outcome> attempt(const UpdateInfo &info, const QString &target, const Progress &onProgress);

    HttpClient &m_http;
    Timers &m_timers;
    const Options m_options;
    const CancelToken m_alive;
};
