#pragma once

#include "services/sources/provider_config.h"

#include <QString>

#include <optional>

// The kind of source typed or pasted text most likely names: m3u for a playlist or JSON
// address, xtream for three lines or an Xtream playlist or API link with user name and
// password; none otherwise. Never throws. Any thread.
std::optional<ProviderKind> detectProviderKind(const QString &text);

namespace ProviderText {

// The text split at line breaks, each line trimmed, empty lines dropped.
QStringList nonEmptyLines(const QString &text);
// The text without a first "http://" or "https://" that another scheme follows.
QString withoutDoubledScheme(const QString &text);
// 80 for "http", 443 for "https", -1 for any other scheme.
int defaultPort(const QString &scheme);
// The value of a query parameter as a form decodes it ("+" is a blank); none when missing.
std::optional<QString> queryParameter(const QUrl &url, const QString &name);

} // namespace ProviderText
