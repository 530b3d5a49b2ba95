/*
 * Computes FNV-1a hashes: each unit is XORed in, then the hash is multiplied by the prime,
 * wrapping as unsigned arithmetic does. The text forms take a whole UTF-16 unit per step, so they
 * agree with the byte form for ASCII but not in general.
 */
#include "platform/fnv.h"

namespace {

template<typename Hash>
Hash fnv1aUnits(QStringView text, Hash offset, Hash prime)
{
    Hash hash = offset;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= prime;
    }
    return hash;
}

} // namespace

std::uint32_t fnv1a32(QStringView text)
{
    return fnv1aUnits<std::uint32_t>(text, 0x811c9dc5u, 0x01000193u);
}

std::uint64_t fnv1a64(QStringView text)
{
    return fnv1aUnits<std::uint64_t>(text, 0xcbf29ce484222325ull, 0x100000001b3ull);
}

std::uint32_t fnv1a32Bytes(QByteArrayView bytes)
{
    std::uint32_t hash = 0x811c9dc5u;
    for (const char c : bytes) {
        // Without the cast a signed char would sign-extend: 0xE9 would enter as 0xFFFFFFE9.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x01000193u;
    }
    return hash;
}

QString fnvHex(QStringView text)
{
    return QStringLiteral("%1").arg(fnv1a32(text), 8, 16, QLatin1Char('0'));
}

QString fnvHexShort(QStringView text)
{
    return QString::number(fnv1a32(text), 16);
}
