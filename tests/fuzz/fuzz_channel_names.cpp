// Channel names as sources deliver them: quality marks and the shared base name.
// Seeds: playlists/*.m3u
#include "fuzz_support.h"

#include "services/sources/channel_names.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(Fuzz::bytes(data, size));
    const int quality = ChannelNames::quality(name);
    FUZZ_CHECK(quality >= 0 && quality <= 4);
    const QString base = ChannelNames::baseName(name);
    FUZZ_CHECK(base == base.trimmed());
    FUZZ_CHECK(!base.contains(QStringLiteral("  ")));
    for (const QChar c : base)
        FUZZ_CHECK((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'&' || c == u' ');
    return 0;
}
