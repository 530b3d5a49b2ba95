#include "platform/fnv.h"

std::uint32_t fnv1a32(QStringView text)
{
    std::uint32_t hash = 0x811c9dc5u;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 0x01000193u;
    }
    return hash;
}

std::uint64_t fnv1a64(QStringView text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const QChar unit : text) {
        hash ^= unit.unicode();
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::uint32_t fnv1a32Bytes(QByteArrayView bytes)
{
    std::uint32_t hash = 0x811c9dc5u;
    for (const char c : bytes) {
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
