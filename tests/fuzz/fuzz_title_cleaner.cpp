// Film and series names as sources deliver them: the clean title and the year split off.
// Seeds: playlists/*.m3u
#include "fuzz_support.h"

#include "services/sources/title_cleaner.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString name = QString::fromUtf8(Fuzz::bytes(data, size));
    const CleanTitle clean = cleanTitle(name);
    FUZZ_CHECK(clean.title.isEmpty() == name.trimmed().isEmpty());
    if (clean.year) {
        FUZZ_CHECK(clean.year->size() == 4);
        FUZZ_CHECK(std::all_of(clean.year->begin(), clean.year->end(), [](QChar c) { return c >= u'0' && c <= u'9'; }));
        FUZZ_CHECK(clean.year->toInt() >= 1920 && clean.year->toInt() <= 2049);
    }
    return 0;
}
