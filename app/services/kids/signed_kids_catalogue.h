#pragma once

#include "platform/cancel_token.h"
#include "platform/http/http_client.h"
#include "services/kids/kids_catalogue.h"
#include "services/kids/kids_list_manifest.h"

#include <QSslCertificate>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// The download's caps: 8,388,608 bytes (announced and read), 20 s for the connection and the
// reply head and between two pieces of the body.
HttpLimits kidsListLimits();

struct SignedKidsCatalogueOptions
{
    QUrl origin;                        // where "/kids-videos.json" is fetched; https only
    QList<QSslCertificate> authorities; // trusted for it besides the system's (a test's own)
    TrustedKeys keys = UpdateManifest::parseKeys();
    HttpLimits limits = kidsListLimits(); // maxBytes is the cap of the body, announced and read
    std::chrono::milliseconds checkPeriod{43'200'000}; // 12 hours
    QString envelopePath;               // empty: "kids-videos.json" beside the preferences file
};

// The reviewed-video catalogue: the last good envelope lives in a file of its own beside the
// preferences (read and written on a worker, replaced atomically), the time of the last check
// in the preference "kidsCatalogueChecked". start() makes the verified entries
// KidsDiscovery's remote list. UI thread only.
class SignedKidsCatalogue final : public KidsCatalogue
{
public:
    using Options = SignedKidsCatalogueOptions;
    static constexpr qint64 kMaxBodyBytes = 8'388'608;

    static QString checkedKey(); // "kidsCatalogueChecked"

    explicit SignedKidsCatalogue(Options options);
    ~SignedKidsCatalogue() override;

    QCoro::Task<void> start(Host host) override;
    // The check of a stored envelope: KidsListManifest::verify, the minimum sequence 0 unless given.
    static std::optional<KidsVerifiedList> verify(const QJsonObject &envelope, const TrustedKeys &keys,
                                                  const QDateTime &now, qint64 minimumSequence = 0)
    {
        return KidsListManifest::verify(envelope, keys, now, minimumSequence);
    }

    // The stored envelope's file for a preferences file.
    static QString envelopePathBeside(const QString &preferencesPath);

private:
    const Options m_options;
    CancelSource m_life; // ends the start still running when the catalogue goes
};

// The program's catalogue: the maker's web service of the platform services (none: no download).
std::unique_ptr<KidsCatalogue> programKidsCatalogue();
