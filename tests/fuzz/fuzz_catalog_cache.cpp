// Catalogue cache files: the streaming reader against the document reader, and the writer's text
// read back.
// Seeds: catalog_cache/*.json
#include "fuzz_support.h"

#include "../support/catalog_document.h"
#include "services/sources/catalog_views.h"
#include "services/storage/catalog_cache.h"

#include <QStringList>

namespace {

QStringList describe(const QList<MediaItem> &items, const QList<Category> &categories, qint64 atMs)
{
    QStringList out{QString::number(atMs)};
    for (const Category &c : categories)
        out << c.id << c.name << mediaKindName(c.kind);
    for (const MediaItem &item : items) {
        const MediaItem::Fields f = item.fields();
        const auto text = [](const std::optional<QString> &t) { return t ? u'"' + *t : QStringLiteral("-"); };
        out << f.id << mediaKindName(f.kind) << f.name << text(f.categoryId) << text(f.icon)
            << text(f.containerExtension) << (f.tmdbId ? QString::number(*f.tmdbId) : QStringLiteral("-"))
            << QString::number(f.added)
            << (f.rating ? QString::number(*f.rating + 0.0, 'g', 17) : QStringLiteral("-")) // -0 writes as 0
            << text(f.year) << text(f.plot) << text(f.url) << text(f.epgChannelId)
            << (f.hasCatchup ? QString::number(f.catchupDays) : QStringLiteral("-"));
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = Fuzz::bytes(data, size).toByteArray();
    const std::optional<CachedCatalog> read = CatalogCache::decode(text);
    if (!read)
        return 0;
    const qint64 at = read->savedAt.toMSecsSinceEpoch();
    const QStringList streamed = describe(read->items, read->categories, at);

    // The lookup made with the items is the one made from them afterwards.
    const CatalogLookup made = CatalogLookup::of(read->items);
    FUZZ_CHECK(read->lookup.positions.size() == made.positions.size());
    FUZZ_CHECK(read->lookup.byCategory && read->lookup.byCategory->slotCount() == made.byCategory->slotCount());
    for (qsizetype n = 0; n < read->items.size(); ++n) {
        const std::optional<QString> id = read->items[n].categoryId();
        FUZZ_CHECK(read->lookup.byCategory->slotAt(n) == (id ? read->lookup.byCategory->slotOf(*id) : -1));
    }
    for (const MediaItem &item : read->items)
        FUZZ_CHECK(read->lookup.positions.find(item.id(), read->items) == made.positions.find(item.id(), read->items));

    // What the streaming reader accepts, the document reader accepts as the same catalogue. It
    // may refuse more (the document reader also takes "1." and ".5"); the document reader alone
    // refuses a number beyond the range of doubles in a value no catalogue field reads.
    QByteArray withoutMark = text;
    if (withoutMark.startsWith("\xEF\xBB\xBF"))
        withoutMark.remove(0, 3);
    QJsonParseError error{};
    const std::optional<CatalogDocument::Decoded> document = CatalogDocument::decode(withoutMark, &error);
    if (error.error != QJsonParseError::IllegalNumber) {
        FUZZ_CHECK(document);
        FUZZ_CHECK(describe(document->items, document->categories, document->atMs) == streamed);
    }

    // The writer's text reads back as the same catalogue, and is the document writer's text.
    const QByteArray written = CatalogCache::encode(read->categories, read->items, at);
    FUZZ_CHECK(written == CatalogDocument::encode(read->categories, read->items, at));
    const std::optional<CachedCatalog> again = CatalogCache::decode(written);
    FUZZ_CHECK(again);
    FUZZ_CHECK(describe(again->items, again->categories, again->savedAt.toMSecsSinceEpoch()) == streamed);
    return 0;
}
