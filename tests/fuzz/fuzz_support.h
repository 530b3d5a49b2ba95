// Helpers of the fuzz targets: the input as text or pieces, and a check that stops the run.
#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// Stops the run with a finding when cond is false: a broken promise of the code under test.
#define FUZZ_CHECK(cond)                                                                            \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "fuzz check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__);    \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)

namespace Fuzz {

inline QByteArrayView bytes(const uint8_t *data, size_t size)
{
    return QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The first byte as a choice of options, and the rest of the input; empty input gives 0.
struct Split
{
    uint8_t options = 0;
    QByteArrayView rest;
};

inline Split takeOptions(const uint8_t *data, size_t size)
{
    if (size == 0)
        return {};
    return {data[0], bytes(data + 1, size - 1)};
}

// The input cut into pieces of sizes that follow from seed, so that a piece may end anywhere:
// inside a character, a line or a tag.
inline QList<QByteArrayView> pieces(QByteArrayView input, uint8_t seed)
{
    QList<QByteArrayView> out;
    quint32 state = seed * 2654435761u + 1;
    qsizetype at = 0;
    while (at < input.size()) {
        state = state * 1103515245u + 12345u;
        const qsizetype size = std::min<qsizetype>(input.size() - at, 1 + (state >> 16) % 97);
        out.append(input.sliced(at, size));
        at += size;
    }
    return out;
}

} // namespace Fuzz
