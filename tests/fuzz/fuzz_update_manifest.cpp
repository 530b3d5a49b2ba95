// The version manifest as the update service reads it: the body as a JSON object, the signed
// envelope's checks, the offer picked from it as an unsigned manifest, and the key table's text.
// Seeds: updates/*
#include "fuzz_support.h"

#include "services/updates/update_manifest.h"
#include "services/updates/update_service.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    static const TrustedKeys keys = UpdateManifest::parseKeys();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    if (const std::optional<QJsonObject> object = UpdateManifest::jsonObject(body)) {
        // Nothing but the maker's own keys can sign, so no input may verify.
        FUZZ_CHECK(!UpdateManifest::verify(*object, keys, now, std::nullopt, 0, MakerSite::issuer()));
        if (const std::optional<UpdateInfo> offer = UpdateService::pick(*object, nullptr)) {
            FUZZ_CHECK(offer->build > 93);
            FUZZ_CHECK(!offer->manifest && !offer->size);
            FUZZ_CHECK(UpdateService::isOurDownload(offer->url));
        }
    }
    const TrustedKeys parsed = UpdateManifest::parseKeys(QString::fromUtf8(body));
    for (const auto &entry : parsed.entries())
        FUZZ_CHECK(entry.second.size() == 32 && !entry.first.isEmpty() && entry.first.size() <= 64);
    return 0;
}
