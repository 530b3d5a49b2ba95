#pragma once

#include <QString>

#include <optional>

// The cause sentence of an engine log line or error text ("The server refused a request", ...),
// or none when the line names no known cause. Addresses in the line never count. Any thread.
std::optional<QString> playbackWarningCategory(const QString &line);
