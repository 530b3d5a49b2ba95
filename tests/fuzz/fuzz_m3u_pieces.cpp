// The playlist parser over bytes in pieces, which must give the parse of the whole decoded text.
// Seeds: playlists/*.m3u playlists/*.m3u8 playlists/*.json
#include "fuzz_support.h"

#include "services/sources/m3u_parser.h"

#include <QStringDecoder>

namespace {

// The fields a split of the input could change.
QString describe(const M3uPlaylist &p)
{
    // Each field ends in a separator, and an absent optional prints like an empty one, except the
    // guide address, which prints as a dash when absent.
    QString out;
    for (const Category &c : p.categories)
        out += c.id + u'|' + c.name + u'\n';
    for (const MediaItem &item : p.items)
        out += item.id() + u'|' + item.name() + u'|' + item.url().value_or(QString()) + u'|'
            + item.icon().value_or(QString()) + u'|' + item.categoryId().value_or(QString()) + u'\n';
    for (const auto &[id, list] : p.episodes) {
        for (const Episode &e : list)
            out += id + u'|' + e.id + u'|' + e.title + u'|' + QString::number(e.season) + u'|'
                + QString::number(e.number) + u'\n';
    }
    return out + p.xmltvUrl.value_or(QStringLiteral("-")) + u'|' + QString::number(p.skipped);
}

template<typename Parse>
QString outcome(Parse parse)
{
    // A format error becomes text too, so both ways of parsing must fail with the same message or
    // both succeed.
    try {
        return describe(parse());
    } catch (const M3uFormatException &e) {
        return QStringLiteral("error: ") + e.message();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Split input = Fuzz::takeOptions(data, size);
    static const QUrl base(QStringLiteral("http://tv.example.com/lists/tv.m3u"));
    const QString whole = outcome([&] {
        return parseM3u(QStringDecoder(QStringDecoder::Utf8).decode(input.rest), base);
    });
    const QString inPieces = outcome([&] {
        M3uStreamParser parser(base, std::nullopt, input.rest.size());
        // Pieces are 1 to 97 bytes long and may end inside a character: the two bytes of an é can
        // arrive in separate calls, so the parser has to carry the first one over.
        for (const QByteArrayView piece : Fuzz::pieces(input.rest, input.options))
            parser.feed(piece);
        return parser.finish();
    });
    // Comparing the descriptions covers order as well, since items and categories are written in
    // list order.
    FUZZ_CHECK(whole == inPieces);
    return 0;
}
