// Answers of the video site as its readers take them: the Atom feed of a playlist or channel
// and the link preview of one video.
// Seeds: youtube/*
#include "fuzz_support.h"

#include "services/updates/youtube_feed.h"
#include "services/updates/youtube_links.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

namespace {

void checkVideo(const YouTubeLinkVideo &video)
{
    FUZZ_CHECK(isYouTubeVideoId(video.id));
    for (const QString &text : {video.title, video.author}) {
        FUZZ_CHECK(!text.isEmpty() && text.size() <= 90);
        FUZZ_CHECK(!text.contains(QLatin1Char('|')));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Split input = Fuzz::takeOptions(data, size);
    const QByteArray body = input.rest.toByteArray();
    if (input.options & 1) {
        if (const std::optional<YouTubeLinkVideo> video = parseYouTubeOembed(QStringLiteral("aaaaaaaaaaa"), body))
            checkVideo(*video);
        return 0;
    }
    const YouTubeLinkResult feed = parseYouTubePlaylistFeed(QString::fromUtf8(body));
    FUZZ_CHECK(!feed.problem);
    FUZZ_CHECK(!feed.title.isEmpty() && feed.title.size() <= 90);
    QSet<QString> ids;
    for (const YouTubeLinkVideo &video : feed.videos) {
        checkVideo(video);
        FUZZ_CHECK(!ids.contains(video.id));
        ids.insert(video.id);
    }
    return 0;
}
