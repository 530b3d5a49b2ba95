#pragma once

#include <QString>

// What a channel's name tells of its copies: the picture quality it is marked with and the
// name copies of one channel share across groups and accounts. Any thread.
namespace ChannelNames {

// 4 full HD, 3 ultra HD (tested first, so "4K HD" is 3), 2 HD, 1 no mark, 0 SD.
int quality(const QString &name);
// Lower-cased, without quality marks, country prefixes and tags, only a-z, 0-9, "+" and "&"
// with single spaces between: "UK: BBC One FHD" and "UK| BBC One HD (backup)" give "bbc one".
QString baseName(const QString &name);

} // namespace ChannelNames
