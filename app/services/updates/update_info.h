#pragma once

#include <QString>

#include <memory>
#include <optional>

class Clock;
class VerifiedUpdateManifest;

// One offered version. Without a digest, a size and a verified manifest it can only be offered
// as a visit to the download page.
struct UpdateInfo
{
    static constexpr qint64 kMaxSize = 536'870'912;

    qint64 build = 0;
    QString version;
    QString url;
    std::optional<QString> sha256; // 64 lower-case hexadecimal digits
    std::optional<qint64> size;    // 1 .. kMaxSize
    std::shared_ptr<const VerifiedUpdateManifest> manifest;

    // Digest, size and manifest present and the manifest not expired by the device clock.
    bool canInstall(const Clock &deviceClock) const;
};

// The outcome of installing.
enum class UpdateResult { started, failed };
