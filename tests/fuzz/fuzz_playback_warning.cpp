// Engine log lines and error texts: the cause sentence sorted out of them.
// Seeds: playlists/*.m3u
#include "fuzz_support.h"

#include "platform/ecma_regex.h"
#include "services/playback/playback_warning.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString line = QString::fromUtf8(Fuzz::bytes(data, size));
    const std::optional<QString> cause = playbackWarningCategory(line);
    if (cause)
        FUZZ_CHECK(!cause->isEmpty() && cause->size() < 80);
    // Lower-casing does not change the cause, and an address alone never names one.
    FUZZ_CHECK(playbackWarningCategory(line.toLower()) == cause);
    FUZZ_CHECK(!playbackWarningCategory(QStringLiteral("http://") + QString(line).remove(Ecma::regex(u"\\s"))));
    return 0;
}
