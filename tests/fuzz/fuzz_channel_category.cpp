// Group and channel names as sources deliver them, classified for the channel badge.
// Seeds: playlists/*.m3u
#include "fuzz_support.h"

#include "services/sources/channel_category.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = Fuzz::bytes(data, size).toByteArray();
    // Group before the first newline, name after it: "Sport\nArena 2" splits into "Sport" and
    // "Arena 2". Without a newline everything is the name.
    const int split = bytes.indexOf('\n');
    const QString group = QString::fromUtf8(split < 0 ? QByteArray() : bytes.left(split));
    const QString name = QString::fromUtf8(split < 0 ? bytes : bytes.mid(split + 1));
    const QString normalised = normaliseChannelName(name);
    FUZZ_CHECK(normalised.startsWith(QLatin1Char(' ')) && normalised.endsWith(QLatin1Char(' ')));
    // Trimmed first, because a name reduced to nothing may leave just the two outer spaces.
    FUZZ_CHECK(!normalised.trimmed().contains(QStringLiteral("  ")));
    const ChannelCategory kind = classifyChannel(group, name);
    // Counts on general being the last enumerator.
    FUZZ_CHECK(int(kind) >= 0 && int(kind) <= int(ChannelCategory::general));
    return 0;
}
