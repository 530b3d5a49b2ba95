/*
 * Turns UTF-8 that arrives in pieces into UTF-16 appended to a string. decode() carries an
 * unfinished sequence over in its members, so a character may be split between calls at any byte;
 * malformed input becomes U+FFFD. finish() must follow the last piece to report a sequence left
 * incomplete.
 */
#include "services/guide/utf8_stream_decoder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char16_t kReplacement = 0xFFFD;

inline void putCode(char16_t *&dst, char32_t code)
{
    if (code >= 0x10000) {
        // U+1F600 leaves 0xF600, which gives the pair D83D DE00.
        code -= 0x10000;
        *dst++ = char16_t(0xD800 + (code >> 10));
        *dst++ = char16_t(0xDC00 + (code & 0x3FF));
    } else {
        *dst++ = char16_t(code);
    }
}

} // namespace

void Utf8StreamDecoder::decode(QByteArrayView bytes, QString &out)
{
    const qsizetype n = bytes.size();
    if (n == 0)
        return;
    const qsizetype before = out.size();
    // Every byte gives at most one code unit, plus one U+FFFD for a sequence pending from before.
    out.resize(before + n + 1);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data()) + before;
    char16_t *dst = begin;
    const uchar *src = reinterpret_cast<const uchar *>(bytes.data());
    const uchar *const end = src + n;

    while (src < end) {
        if (m_needed == 0) {
            // ASCII runs, sixteen or eight bytes at a time.
#if defined(__SSE2__)
            while (end - src >= 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
                // A set bit marks a non-ASCII byte; the block is then left to the narrower steps
                // below.
                if (_mm_movemask_epi8(block) != 0)
                    break;
                const __m128i zero = _mm_setzero_si128();
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst), _mm_unpacklo_epi8(block, zero));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(dst + 8), _mm_unpackhi_epi8(block, zero));
                dst += 16;
                src += 16;
            }
#endif
            while (end - src >= 8) {
                quint64 word;
                std::memcpy(&word, src, 8);
                if (word & 0x8080808080808080ULL)
                    break;
                for (int k = 0; k < 8; ++k)
                    dst[k] = src[k];
                dst += 8;
                src += 8;
            }
            // The runs above may have used up the input, and the next read would pass its end.
            if (src >= end)
                break;
            const uchar b = *src++;
            if (b < 0x80) {
                *dst++ = b;
            } else if (b >= 0xC2 && b <= 0xDF) {
                // Sets no bounds: it relies on 0x80 to 0xBF being restored after each earlier
                // sequence.
                m_needed = 1;
                m_code = b & 0x1F;
            } else if (b >= 0xE0 && b <= 0xEF) {
                // The narrowed second byte keeps out overlong forms after E0 and surrogates after
                // ED.
                m_lower = b == 0xE0 ? 0xA0 : 0x80;
                m_upper = b == 0xED ? 0x9F : 0xBF;
                m_needed = 2;
                m_code = b & 0x0F;
            } else if (b >= 0xF0 && b <= 0xF4) {
                m_lower = b == 0xF0 ? 0x90 : 0x80;
                // F4 stops at 8F so that no code exceeds U+10FFFF.
                m_upper = b == 0xF4 ? 0x8F : 0xBF;
                m_needed = 3;
                m_code = b & 0x07;
            } else {
                *dst++ = kReplacement;
            }
            continue;
        }
        // Read without advancing, so a refused byte is decoded again: E2 82 41 gives U+FFFD, then
        // "A".
        const uchar b = *src;
        if (b < m_lower || b > m_upper) {
            // The sequence so far is malformed; the byte starts over on its own.
            m_needed = 0;
            m_lower = 0x80;
            m_upper = 0xBF;
            *dst++ = kReplacement;
            continue;
        }
        ++src;
        // The narrowed range applies to the second byte alone.
        m_lower = 0x80;
        m_upper = 0xBF;
        // E2 82 AC builds 0x2, 0x82, then 0x20AC.
        m_code = (m_code << 6) | (b & 0x3F);
        if (--m_needed == 0)
            putCode(dst, m_code);
    }
    out.resize(before + (dst - begin));
}

void Utf8StreamDecoder::finish(QString &out)
{
    if (m_needed != 0)
        out += QChar(kReplacement);
    m_needed = 0;
    // Input may have ended right after E0, whose narrowed range would otherwise refuse valid bytes
    // in the next stream.
    m_lower = 0x80;
    m_upper = 0xBF;
}
