#pragma once

#include "services/sources/provider_config.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class HttpClient;

// Fetches a JSON login file named by an https address and reads its first login. Only an
// address of the form "https://" ... ".json" (before the end, "?" or "#"; any case) is fetched; the
// reply must be 200 and at most 2 MiB, and the whole exchange must end within 15 s. A login
// file whose entry is incomplete raises its FormatError; every other failure (time-out, refused
// connection, a certificate that does not verify, too large, not JSON, no logins) gives none,
// and the caller then uses the address as a playlist. UI thread only.
class LoginFileFetch
{
public:
    static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
    static constexpr std::chrono::milliseconds kTimeLimit{15'000};

    // client: the caller's, which must outlive this; null makes one of its own.
    explicit LoginFileFetch(HttpClient *client = nullptr);
    ~LoginFileFetch();

    // Whether the text is an address this fetches.
    static bool isLoginFileAddress(const QString &text);

    QCoro::Task<std::optional<ProviderConfig>> fetch(QString text);

private:
    std::unique_ptr<HttpClient> m_own;
    HttpClient *m_client;
};
