// The reader of Xtream stream lists, which scans the reply text itself.
// Seeds: xtream/*.json
#include "fuzz_support.h"

#include "services/sources/source_errors.h"
#include "services/sources/xtream_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Split input = Fuzz::takeOptions(data, size);
    const MediaKind kinds[] = {MediaKind::live, MediaKind::movie, MediaKind::series};
    try {
        const XtreamReply::ItemList list = XtreamReply::decodeItems(input.rest.toByteArray(), kinds[input.options % 3]);
        for (const MediaItem &item : list.items)
            FUZZ_CHECK(!item.id().isEmpty());
    } catch (const FormatError &) {
    }
    return 0;
}
