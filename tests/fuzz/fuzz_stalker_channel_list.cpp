// The reader of a portal's channel list, which scans the reply text itself.
// Seeds: stalker/*.json
#include "fuzz_support.h"

#include "services/sources/source_errors.h"
#include "services/sources/stalker_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    try {
        const StalkerReply::ItemList list = StalkerReply::channels(Fuzz::bytes(data, size).toByteArray());
        for (const MediaItem &channel : list.items)
            FUZZ_CHECK(!channel.id().isEmpty() && !channel.name().isEmpty());
        FUZZ_CHECK(list.commands.size() <= list.items.size());
    } catch (const FormatError &) {
    }
    return 0;
}
