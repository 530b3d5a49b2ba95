// Full-guide cache files: any bytes read without a fault, and what the reader accepts the writer
// writes again so that it reads back as the same rows and time.
// Seeds: guide_cache/*.bin
#include "fuzz_support.h"

#include "services/guide/guide_index_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size).toByteArray();
    const std::optional<CachedGuide> read = GuideCache::decode(bytes, 1'700'000'000);
    if (!read)
        return 0;
    for (const GProg &prog : read->progs)
        FUZZ_CHECK(prog.stop > 1'700'000'000);
    const std::optional<CachedGuide> again = GuideCache::decode(GuideCache::encode(read->progs, read->atMs), 0);
    FUZZ_CHECK(again && again->atMs == read->atMs && again->progs == read->progs);
    return 0;
}
