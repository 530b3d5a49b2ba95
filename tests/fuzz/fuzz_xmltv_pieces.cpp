// The guide parser over text in pieces, which must give what it gives over the whole text.
// Seeds: guide/*.xml xtream/*.xml
#include "fuzz_support.h"

#include "services/guide/xmltv_stream_parser.h"

// Parses the same text whole and in slices with equal window and filter, and requires equal
// programme lists. It also bounds the text held back between slices.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Split input = Fuzz::takeOptions(data, size);
    const QString text = QString::fromUtf8(input.rest);
    QSet<QString> filter;
    if (input.options & 1)
        filter.insert(QStringLiteral("one.example"));
    const qint64 end = std::numeric_limits<qint64>::max();

    XmltvStreamParser whole(0, end, filter);
    whole.add(text);
    const GProgList all = whole.finish();

    XmltvStreamParser split(0, end, filter);
    const QByteArrayView units(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    // The cuts fall on bytes, so both ends are halved, rounding down. Bytes 3 to 8 become units 1
    // to 4 and the next piece starts at unit 4, so no unit is lost or repeated; a one-byte piece
    // may give an empty slice.
    for (const QByteArrayView piece : Fuzz::pieces(units, input.options)) {
        // Pieces of whole code units.
        const qsizetype from = (piece.data() - units.data()) / 2;
        const qsizetype to = (piece.data() + piece.size() - units.data()) / 2;
        split.add(QStringView(text).sliced(from, to - from));
        // The unfinished tail may exceed the open block limit by no more than the slice just
        // added.
        FUZZ_CHECK(split.tailLength() <= XmltvStreamParser::kMaxOpenBlock + to - from);
    }
    FUZZ_CHECK(split.finish() == all);
    for (const GProg &prog : all) {
        FUZZ_CHECK(!prog.title.isEmpty());
        FUZZ_CHECK(!prog.desc || prog.desc->size() <= XmltvStreamParser::kMaxDescription);
    }
    return 0;
}
