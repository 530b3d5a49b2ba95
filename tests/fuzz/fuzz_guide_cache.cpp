// Full-guide cache files: what the streaming reader accepts, a JSON document accepts too, and the
// writer's text is the document's text and reads back as the same rows.
#include "fuzz_support.h"

#include "services/guide/guide_index_cache.h"
#include "services/storage/cache_file.h"

#include <QJsonArray>
#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = Fuzz::bytes(data, size).toByteArray();
    const std::optional<CachedGuide> read = GuideCache::decode(text, 1'700'000'000);
    if (!read)
        return 0;

    // The document reader alone refuses a number beyond the range of doubles in a value no row
    // field reads.
    QByteArray withoutMark = text;
    if (withoutMark.startsWith("\xEF\xBB\xBF"))
        withoutMark.remove(0, 3);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(withoutMark, &error);
    if (error.error != QJsonParseError::IllegalNumber)
        FUZZ_CHECK(document.isObject());

    QJsonArray rows;
    for (const GProg &prog : read->progs)
        rows.append(prog.toJson());
    const QByteArray written = GuideCache::encode(read->progs, read->atMs);
    FUZZ_CHECK(written == CacheFile::head(read->atMs) + ",\"p\":" + QJsonDocument(rows).toJson(QJsonDocument::Compact) + '}');
    const std::optional<CachedGuide> again = GuideCache::decode(written, 1'700'000'000);
    FUZZ_CHECK(again && again->atMs == read->atMs && again->progs == read->progs);
    return 0;
}
