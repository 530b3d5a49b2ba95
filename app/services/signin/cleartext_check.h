#pragma once

#include "services/sources/provider_config.h"

#include <QString>

// Whether a source would send its address or sign-in over plain HTTP to another machine: its
// address or its guide address parses as an "http" address whose host is not this device
// ("localhost", "127.0.0.1", "::1"). Text that does not parse, other schemes and file paths
// are no cleartext. Home-network hosts are not exempt. Any thread.
bool providerUsesCleartext(const ProviderConfig &config);

// Whether an address, with or without "http://" or "https://", names a host on the home
// network: "localhost", 127/8, 10/8, 192.168/16, 169.254/16, 172.16/12 (one to three digits per
// part) or a single-label name under ".local", ".lan" or ".home", followed by ":", "/" or the
// end; any letter case. Any thread.
bool isHomeNetworkAddress(const QString &text);
