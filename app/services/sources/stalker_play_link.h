#pragma once

#include <QString>

// The safety rule for the play links a Stalker portal hands out: a link must be an http or https
// address with a host, and it may point at the home network, the device itself or another local
// name only when that is the portal's own host. Hosts are compared as the system resolver reads
// them, so that "127.1", "0x7f.0.0.1" or "::ffff:10.0.0.1" count as the local addresses they are.
// Pure functions, any thread.
namespace StalkerPlayLink {

// The host lower-cased and without one trailing dot; a numeric IPv4 host in any of the forms the
// resolver accepts (one to four parts, each decimal, octal with a leading 0 or hexadecimal with
// 0x) in dotted decimal; an IPv6 host in its canonical form.
QString normalisedHost(const QString &host);

// Whether a host names the device, the home network or a link-local, shared or multicast
// range: local names ("localhost", "*.local", "*.lan", "*.home", names without a dot), IPv4
// 0/8, 10/8, 127/8, 100.64/10, 169.254/16, 172.16/12, 192.168/16 and 224/3, IPv6 "::", "::1",
// fc00::/7 and fe80::/10, and IPv4-mapped IPv6 addresses by their IPv4 rule.
bool isLocalPlaybackHost(const QString &host);

// The address in its normalised form when it passes the rule against the portal's host; throws
// FormatError "The portal returned an unsafe play link." otherwise.
QString validated(const QString &address, const QString &portalHost);

// Whether the text is an address with an authority (scheme://host...), which a command may be
// in place of a portal command.
bool hasAuthority(const QString &address);

} // namespace StalkerPlayLink
