#pragma once

#include <QByteArrayView>
#include <QString>
#include <cstdint>

// FNV-1a 32-bit over the UTF-16 code units of a text.
std::uint32_t fnv1a32(QStringView text);

// FNV-1a 64-bit over the UTF-16 code units of a text (ids that must not collide among many
// thousands of texts).
std::uint64_t fnv1a64(QStringView text);

// FNV-1a 32-bit over bytes (the UTF-8 of a cache id, for cache file names).
std::uint32_t fnv1a32Bytes(QByteArrayView bytes);

// The hash as 8 lower-case hexadecimal digits ("news" gives "4bc7bc46").
QString fnvHex(QStringView text);

// The hash in lower-case hexadecimal without leading zeros.
QString fnvHexShort(QStringView text);
