#pragma once

#include "luro_error.h"
#include "platform/clock.h"
#include "services/sources/catalog_provider.h"
#include "services/sources/xtream_auth_exception.h"
#include "services/sources/xtream_credentials.h"

#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>

#include <chrono>
#include <memory>

class HttpClient;
class QUrl;

// The caps of every API request; tests lower them.
struct XtreamLimits
{
    qint64 maxBytes = 134'217'728; // 128 MiB
    std::chrono::milliseconds timeLimit{45'000};
};

// The source of an Xtream Codes portal account: one GET of "player_api.php" per operation, with
// the login in the query, and stream addresses built from the login. Keeps no catalogue in
// memory: every list operation asks the portal again.
//
// Requests are capped at 128 MiB and 45 seconds each ("Provider response is larger than Luro can
// safely open.", "Provider request timed out"); a status other than 200 fails with "Provider
// returned <status>"; a reply that is not JSON with FormatError. Replies over 200,000 characters
// are read on a background worker. UI thread only.
class XtreamProvider final : public CatalogProvider
{
public:
    using Limits = XtreamLimits;

    // "LuroPlayer/1.0 (Linux; Android) ExoPlayerLib/2.19", the default of the user-agent setting.
    static QString defaultUserAgent();

    // liveExtension and userAgent come from the live-format and user-agent settings. The clock
    // gives the device time of the clock offset and must outlive the source.
    explicit XtreamProvider(XtreamCredentials credentials, QString liveExtension = QStringLiteral("ts"),
                            QString userAgent = defaultUserAgent(), const Clock &clock = Clock::system(),
                            Limits limits = {});
    ~XtreamProvider() override;

    const XtreamCredentials &credentials() const { return m_credentials; }
    const QString &userAgent() const { return m_userAgent; }
    const QString &liveExtension() const { return m_liveExtension; }

    // The host of the server address.
    QString label() const override;
    // Server "|" user name.
    QString cacheId() const override;
    // Fails with XtreamAuthException when the login is refused, with LuroError "Unexpected
    // response from provider" when the reply is not an object.
    QCoro::Task<std::optional<AccountInfo>> account() override;
    QCoro::Task<QList<Category>> categories(MediaKind kind) override;
    QCoro::Task<QList<MediaItem>> items(MediaKind kind) override;
    QCoro::Task<QList<Episode>> episodes(MediaItem series) override;
    // Empty on every failure.
    QCoro::Task<QList<EpgEntry>> shortEpg(MediaItem channel) override;
    QCoro::Task<QList<EpgProgramme>> epg(MediaItem channel) override;

    QString liveUrl(const MediaItem &channel) const override;
    QString movieUrl(const MediaItem &film) const override;
    QString episodeUrl(const Episode &episode) const override;
    // None for a channel without catch-up.
    std::optional<QString> catchupUrl(const MediaItem &channel, const EpgProgramme &programme) const override;
    std::optional<QString> xmltvUrl() const override;

private:
    // The API address of an action: the login first, then the action's own parameters.
    QUrl apiUrl(const QList<QPair<QString, QString>> &parameters) const;
    // The reply of one API request, parsed; none for a blank body.
    QCoro::Task<std::optional<QJsonValue>> request(QList<QPair<QString, QString>> parameters);
    QCoro::Task<QByteArray> fetch(QList<QPair<QString, QString>> parameters);
    QString streamBase(const char *kind) const;

    const XtreamCredentials m_credentials;
    const QString m_liveExtension;
    const QString m_userAgent;
    const Clock &m_clock;
    const Limits m_limits;
    std::unique_ptr<HttpClient> m_http;
};
