// The playlist parser over a whole text, read from the web or from a local file.
// Seeds: playlists/*.m3u playlists/*.m3u8 playlists/*.json
#include "fuzz_support.h"

#include "services/sources/m3u_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Split input = Fuzz::takeOptions(data, size);
    static const QUrl web(QStringLiteral("http://tv.example.com/lists/tv.m3u"));
    static const QUrl local(QUrl::fromLocalFile(QStringLiteral("/home/u/tv/list.m3u")));
    const QString text = QString::fromUtf8(input.rest);
    std::optional<QString> guide;
    if (input.options & 2)
        guide = QStringLiteral("guide.xml");
    try {
        const M3uPlaylist p = parseM3u(text, (input.options & 1) ? local : web, guide);
        FUZZ_CHECK(!p.items.isEmpty());
        for (const MediaItem &item : p.items)
            FUZZ_CHECK(!item.id().isEmpty());
    } catch (const M3uFormatException &) {
    }
    return 0;
}
