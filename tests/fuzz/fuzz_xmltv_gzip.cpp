// The guide read from a body as it arrives: gzip inflated in pieces, UTF-8 decoded, programmes
// cut. The input is fed as it is (a corrupt or truncated gzip body, or plain text), or first
// compressed so that the text behind the inflater is explored too.
// Seeds: guide/*.xml xtream/*.xml
#include "fuzz_support.h"

#include "services/guide/xmltv_ingest.h"

#include <zlib.h>

namespace {

QByteArray gzip(QByteArrayView text)
{
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        std::abort();
    QByteArray out(qsizetype(deflateBound(&z, uLong(text.size()))) + 32, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.data()));
    z.avail_in = uInt(text.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END)
        std::abort();
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Split input = Fuzz::takeOptions(data, size);
    const QByteArray body = (input.options & 1) ? gzip(input.rest) : input.rest.toByteArray();
    // Small caps, so that a compression bomb ends the read early.
    XmltvIngest::Caps caps;
    caps.maxChars = 4 << 20;
    caps.maxProgrammes = 20'000;
    XmltvIngest ingest(0, std::numeric_limits<qint64>::max(), {}, caps);
    for (const QByteArrayView piece : Fuzz::pieces(body, input.options >> 1)) {
        if (!ingest.add(piece))
            break;
    }
    const GProgList progs = ingest.finish();
    // The ingest keeps the whole slice that passes the cap: at most the blocks that end in one
    // slice of text (the shortest block is its two tags) and the one carried into it.
    constexpr qsizetype shortestBlock = qsizetype(sizeof("<programme</programme>")) - 1;
    FUZZ_CHECK(progs.size() <= caps.maxProgrammes + 1 + XmltvIngest::kSliceBytes / shortestBlock);
    return 0;
}
