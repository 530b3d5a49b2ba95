// JSON playlists and JSON login files.
// Seeds: playlists/*.json
#include "fuzz_support.h"

#include "luro_error.h"
#include "services/sources/json_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    (void)looksLikeJson(text);
    // A LuroError is a proper refusal; any other exception escapes and ends the run. The separate
    // try blocks let text refused as a playlist still be read as a login file.
    try {
        int refused = 0;
        const QString m3u = jsonPlaylistToM3u(text, &refused);
        FUZZ_CHECK(m3u.startsWith(QStringLiteral("#EXTM3U")));
        FUZZ_CHECK(refused >= 0);
    } catch (const LuroError &) {
    }
    try {
        FUZZ_CHECK(parseLoginFile(text).size() <= 8);
    } catch (const LuroError &) {
    }
    return 0;
}
