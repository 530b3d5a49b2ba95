/*
 * Decides whether a play link may be played, looking only at the text of the address and never
 * asking DNS. Everything rests on normalisedHost, which brings the spellings of one host to a
 * single form, so that isLocalPlaybackHost can test it by prefix and range and validated can
 * compare it with the portal's host as plain text. Numeric IPv4 hosts are parsed by hand in
 * numericIpv4, one part at a time, and IPv6 hosts by QHostAddress.
 */
#include "services/sources/stalker_play_link.h"

#include "services/sources/source_errors.h"

#include <QHostAddress>
#include <QUrl>

#include <array>
#include <optional>

namespace StalkerPlayLink {

namespace {

// One part of a numeric IPv4 host as the resolver reads it: 0x.. hexadecimal, 0.. octal, else
// decimal. None for anything else or a value of 2^32 and above.
std::optional<quint64> ipv4Part(QStringView part)
{
    int base = 10;
    // A bare "0" stays decimal and "010" is octal 8. "0x" alone is too short for this branch, goes
    // to the octal one and fails there on the "x".
    if (part.size() > 2 && part[0] == u'0' && (part[1] == u'x' || part[1] == u'X')) {
        base = 16;
        part = part.mid(2);
    } else if (part.size() > 1 && part[0] == u'0') {
        base = 8;
        part = part.mid(1);
    }
    if (part.isEmpty() || part.size() > 32)
        return std::nullopt;
    quint64 value = 0;
    for (const QChar c : part) {
        const int digit = c.isDigit() && c.unicode() < 0x80 ? c.unicode() - '0'
            : (base == 16 && c.toLower() >= u'a' && c.toLower() <= u'f') ? c.toLower().unicode() - 'a' + 10
                                                                          : -1;
        if (digit < 0 || digit >= base)
            return std::nullopt;
        value = value * base + digit;
        // Checked after each digit, so value is below 2^32 before every multiplication and the
        // 64-bit sum cannot overflow.
        if (value > 0xffffffffULL)
            return std::nullopt;
    }
    return value;
}

// The four bytes of a numeric IPv4 host written in one to four parts; the last part fills the
// bytes the others leave ("127.1" is 127.0.0.1).
std::optional<std::array<quint8, 4>> numericIpv4(const QString &host)
{
    const QList<QStringView> parts = QStringView(host).split(u'.');
    if (parts.isEmpty() || parts.size() > 4)
        return std::nullopt;
    quint64 address = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<quint64> value = ipv4Part(parts[i]);
        if (!value)
            return std::nullopt;
        if (i + 1 < parts.size()) {
            if (*value > 255)
                return std::nullopt;
            address |= *value << (8 * (3 - i));
        } else {
            // The last part may use all the bytes still open. For "127.1" i is 1 and spare is 24,
            // so 1 fits and the address is 127 << 24 | 1. With a single part spare is 32, a shift
            // that needs no test because ipv4Part already keeps the value to 32 bits.
            const int spare = 8 * int(4 - i);
            if (spare < 32 && *value >> spare)
                return std::nullopt;
            address |= *value;
        }
    }
    return std::array<quint8, 4>{quint8(address >> 24), quint8(address >> 16), quint8(address >> 8), quint8(address)};
}

// The final test takes in everything from 224 up: multicast, the reserved block above it and
// 255.255.255.255.
bool isLocalIpv4(const std::array<quint8, 4> &b)
{
    return b[0] == 0 || b[0] == 10 || b[0] == 127 || (b[0] == 100 && b[1] >= 64 && b[1] <= 127)
        || (b[0] == 169 && b[1] == 254) || (b[0] == 172 && b[1] >= 16 && b[1] <= 31) || (b[0] == 192 && b[1] == 168)
        || b[0] >= 224;
}

std::array<quint8, 4> bytesOf(quint32 ipv4)
{
    return {quint8(ipv4 >> 24), quint8(ipv4 >> 16), quint8(ipv4 >> 8), quint8(ipv4)};
}

} // namespace

QString normalisedHost(const QString &host)
{
    QString h = host.toLower();
    if (h.endsWith(u'.') && h.size() > 1)
        h.chop(1);
    // Tried before the IPv6 form; a name such as "example.com" fails in ipv4Part and passes
    // through unchanged but for case and the final dot.
    if (const auto ipv4 = numericIpv4(h))
        return QStringLiteral("%1.%2.%3.%4").arg((*ipv4)[0]).arg((*ipv4)[1]).arg((*ipv4)[2]).arg((*ipv4)[3]);
    if (h.contains(u':')) {
        const QHostAddress address(h);
        if (address.protocol() == QAbstractSocket::IPv6Protocol)
            return address.toString().toLower();
    }
    return h;
}

bool isLocalPlaybackHost(const QString &host)
{
    const QString h = normalisedHost(host);
    if (h == u"localhost" || h.endsWith(u".localhost") || h.endsWith(u".local") || h.endsWith(u".lan")
        || h.endsWith(u".home"))
        return true;
    if (!h.contains(u'.') && !h.contains(u':'))
        return true;
    if (const auto ipv4 = numericIpv4(h))
        return isLocalIpv4(*ipv4);
    if (h.contains(u':')) {
        const QHostAddress address(h);
        if (address.protocol() != QAbstractSocket::IPv6Protocol)
            return false;
        bool mapped = false;
        const quint32 ipv4 = address.toIPv4Address(&mapped);
        if (mapped)
            return isLocalIpv4(bytesOf(ipv4));
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        bool unspecifiedOrLoopback = true;
        for (int i = 0; i < 15; ++i)
            unspecifiedOrLoopback = unspecifiedOrLoopback && bytes[i] == 0;
        if (unspecifiedOrLoopback && bytes[15] <= 1)
            return true;
        // The mask 0xfe ignores the lowest bit, so fc and fd both match; 0xc0 keeps the top two
        // bits of the second byte, so fe80 to febf match.
        return (bytes[0] & 0xfe) == 0xfc || (bytes[0] == 0xfe && (bytes[1] & 0xc0) == 0x80);
    }
    return false;
}

bool hasAuthority(const QString &address)
{
    const QUrl url(address);
    return url.isValid() && !url.scheme().isEmpty() && !url.authority().isEmpty();
}

QString validated(const QString &address, const QString &portalHost)
{
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        throw FormatError(QStringLiteral("The portal returned an unsafe play link."));
    if (isLocalPlaybackHost(url.host()) && normalisedHost(url.host()) != normalisedHost(portalHost))
        throw FormatError(QStringLiteral("The portal returned an unsafe play link."));
    return url.toString(QUrl::FullyEncoded);
}

} // namespace StalkerPlayLink
