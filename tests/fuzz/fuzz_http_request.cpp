// The request reader of the small HTTP server: heads, declared and chunked bodies, several
// requests of one connection, fed in pieces whose sizes the first byte chooses.
// Seeds: http_requests/*
#include "fuzz_support.h"

#include "platform/server/http_request_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::Split input = Fuzz::takeOptions(data, size);
    // The low six bits give pieces of 1 to 64 bytes, the top two a body read of 1, 701, 1401 or
    // 2101. Options 0x85 mean pieces of 6 and reads of 1401.
    const qsizetype piece = 1 + (input.options & 0x3f);
    const qsizetype take = 1 + (input.options >> 6) * 700;
    constexpr qsizetype kMaxHead = 2048;
    HttpRequestParser parser(kMaxHead);
    int requests = 0;
    for (qsizetype at = 0; at < input.rest.size() && requests < 64; at += piece) {
        parser.feed(input.rest.sliced(at, qMin(piece, input.rest.size() - at)));
        // Works through all that the piece completed; the head state means more bytes are needed.
        while (true) {
            const HttpRequestParser::State state = parser.state();
            if (state == HttpRequestParser::State::failed) {
                FUZZ_CHECK(parser.failure() >= 400 && parser.failure() < 600);
                return 0;
            }
            if (state == HttpRequestParser::State::head)
                break;
            FUZZ_CHECK(!parser.head().method.isEmpty() && parser.head().path.startsWith('/'));
            // A body is either chunked or has a declared length, never both.
            FUZZ_CHECK(!(parser.chunked() && parser.declaredLength() >= 0));
            if (state == HttpRequestParser::State::body) {
                const QByteArray body = parser.takeBody(take);
                FUZZ_CHECK(body.size() <= take);
                // Nothing taken and still in the body: only another piece can help, and going on
                // would loop for ever.
                if (body.isEmpty() && parser.state() == HttpRequestParser::State::body)
                    break;
                continue;
            }
            if (++requests >= 64)
                return 0;
            // Reached once a request is complete; bytes already buffered may hold the next one.
            parser.next();
        }
        FUZZ_CHECK(parser.buffered() >= 0);
    }
    return 0;
}
