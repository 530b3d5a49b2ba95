// The reviewed-video list as the catalogue reads it: the envelope text as received, and the
// payload JSON with its integer, window and video rules.
// Seeds: kids/*
#include "fuzz_support.h"

#include "platform/json_scanner.h"
#include "services/kids/kids_list_manifest.h"

#include <QDateTime>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    static const TrustedKeys keys = UpdateManifest::parseKeys();
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    // Nothing but the maker's own keys can sign, so no input may verify.
    FUZZ_CHECK(!KidsListManifest::verifyText(body, keys, now));
    try {
        if (const std::optional<KidsVerifiedList> list = KidsListManifest::readPayload(body, 1'800'000'000, 0)) {
            FUZZ_CHECK(list->sequence > 0);
            for (const KidsDiscoveryEntry &entry : list->entries) {
                FUZZ_CHECK(entry.id().size() == 11 && entry.region().size() == 2 && entry.language().size() == 2);
                FUZZ_CHECK(!entry.title().isEmpty() && entry.title().size() <= 90);
                FUZZ_CHECK(!entry.source().isEmpty() && entry.source().size() <= 40);
                FUZZ_CHECK(!entry.age().isEmpty() && entry.age().size() <= 40);
            }
        }
    } catch (const JsonScan::SyntaxError &) {
    }
    return 0;
}
