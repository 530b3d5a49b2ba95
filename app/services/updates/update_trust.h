#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class Clock;
class PreferencesStore;
class VerifiedUpdateManifest;

// The last accepted manifest's sequence (0 before any) and digest.
struct ManifestFloor
{
    qint64 sequence = 0;
    std::optional<QString> digest;
};

// What the update service keeps between runs so that an older or altered manifest is never
// accepted again: the sequence and digest floor and the latest issue time seen, which the
// device clock cannot be set behind. Reads work on no store too (nothing is known then).
// UI thread only.
class UpdateTrust
{
public:
    static const QString kState;          // "updManifestState": {"sequence", "digest"}
    static const QString kLegacySequence; // read only while kState is absent
    static const QString kLegacyDigest;
    static const QString kServerTime;     // ms since the epoch, only ever raised

    UpdateTrust(const Clock &clock, std::shared_ptr<PreferencesStore> store);

    // The later of the device clock and the stored server time.
    QDateTime trustedNow() const;
    // Throws LuroError("Invalid update trust state") when the stored state is malformed.
    ManifestFloor floor() const;
    // Whether the stored floor still admits the manifest; false on a malformed state.
    bool admits(const VerifiedUpdateManifest &manifest) const;
    // Stores the manifest as the new floor, then raises the server time to its issue time;
    // false when the floor could not be stored.
    QCoro::Task<bool> accept(const VerifiedUpdateManifest &manifest);

private:
    const Clock &m_clock;
    std::shared_ptr<PreferencesStore> m_store;
};
