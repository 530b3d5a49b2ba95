/*
 * Answers every step of an update with "nothing to do" in the base service, and holds the two
 * static rules that turn a manifest's payload into an offer. pick reads the build and address
 * first, asks isOurDownload about the address, and only then fills in the version, digest and
 * size. Neither rule keeps any state.
 */
#include "services/updates/update_service.h"

#include "services/updates/build_identity.h"
#include "services/updates/update_manifest.h"

#include <QRegularExpression>

QCoro::Task<void> UpdateService::check()
{
    co_return;
}

QCoro::Task<std::optional<QString>> UpdateService::download(UpdateInfo, Progress)
{
    co_return std::nullopt;
}

QCoro::Task<UpdateResult> UpdateService::install(QString)
{
    co_return UpdateResult::failed;
}

QCoro::Task<void> UpdateService::later(UpdateInfo)
{
    co_return;
}

namespace {

// The build's text form read as a whole number; 0 when absent or not a number.
qint64 buildOf(const QJsonValue &value)
{
    // Text "42", " 42 " and the number 42 all give 42; "1.5" or a missing value gives 0.
    QString text;
    if (value.isString())
        text = value.toString();
    else if (const std::optional<qint64> whole = UpdateManifest::wholeNumber(value))
        text = QString::number(*whole);
    bool ok = false;
    const qint64 build = text.trimmed().toLongLong(&ok);
    return ok ? build : 0;
}

// Only a missing or null preferred value falls back. One of the wrong type still wins, so a
// windows_build of false reads as build 0 even beside a good "build".
QJsonValue firstOf(const QJsonObject &payload, const char *preferred, const char *fallback)
{
    const QJsonValue value = payload.value(QLatin1String(preferred));
    return value.isUndefined() || value.isNull() ? payload.value(QLatin1String(fallback)) : value;
}

} // namespace

std::optional<UpdateInfo> UpdateService::pick(const QJsonObject &payload,
                                              std::shared_ptr<const VerifiedUpdateManifest> manifest,
                                              const QUrl &origin)
{
    UpdateInfo info;
    info.build = buildOf(firstOf(payload, "windows_build", "build"));
    const QJsonValue url = payload.value(QStringLiteral("windows_url"));
    info.url = url.isString() ? url.toString() : QString();
    // The build must be strictly greater: a program at build 120 takes 121 but not 120.
    if (info.build <= kBuildIdentity.build || !isOurDownload(info.url, origin))
        return std::nullopt;
    const QJsonValue version = firstOf(payload, "windows_version", "version");
    info.version = version.isString() ? version.toString() : QString();

    // The digest is trimmed and lowercased before the match, so upper-case hex passes. A malformed
    // one leaves sha256 unset without dropping the offer.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    const QJsonValue digestValue = payload.value(QStringLiteral("windows_sha256"));
    const QString digest = digestValue.isString() ? digestValue.toString().trimmed().toLower() : QString();
    if (hex.match(digest).hasMatch())
        info.sha256 = digest;
    const std::optional<qint64> size = UpdateManifest::wholeNumber(payload.value(QStringLiteral("windows_size")));
    // Size and manifest are set together and only beside a digest, so an offer with a size also
    // has the other two.
    if (manifest && info.sha256 && size && *size >= 1 && *size <= UpdateInfo::kMaxSize) {
        info.size = size;
        info.manifest = std::move(manifest);
    }
    return info;
}

bool UpdateService::isOurDownload(const QString &address, const QUrl &origin)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || !url.userInfo().isEmpty())
        return false;
    // A missing port counts as 443 on both sides, so leaving it out equals writing ":443".
    if (url.port(443) != origin.port(443))
        return false;
    const QString host = url.host().toLower();
    const QString ours = origin.host().toLower();
    // The host is compared whole, so other subdomains fail; an origin without a host admits
    // nothing.
    return !ours.isEmpty() && (host == ours || host == QStringLiteral("www.") + ours);
}
