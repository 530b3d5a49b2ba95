/*
 * Remembers in the preferences store how far the accepted manifests have come, and judges new ones
 * against that. The calls go in order: admits compares a manifest with the floor, then accept
 * stores it as the new floor without comparing again. trustedNow draws on the issue time that
 * accept leaves behind.
 */
#include "services/updates/update_trust.h"

#include "luro_error.h"
#include "platform/clock.h"
#include "platform/prefs/preferences_store.h"
#include "services/updates/update_manifest.h"

#include <QJsonDocument>
#include <QJsonObject>

const QString UpdateTrust::kState = QStringLiteral("updManifestState");
const QString UpdateTrust::kLegacySequence = QStringLiteral("updManifestSequence");
const QString UpdateTrust::kLegacyDigest = QStringLiteral("updManifestDigest");
const QString UpdateTrust::kServerTime = QStringLiteral("updServerTime");

// The clock is held by reference and must outlive this object; the store may be null.
UpdateTrust::UpdateTrust(const Clock &clock, std::shared_ptr<PreferencesStore> store)
    : m_clock(clock), m_store(std::move(store))
{
}

QDateTime UpdateTrust::trustedNow() const
{
    const QDateTime device = m_clock.now();
    const std::optional<qint64> server = m_store ? m_store->getInt(kServerTime) : std::nullopt;
    if (!server)
        return device;
    const QDateTime stored = QDateTime::fromMSecsSinceEpoch(*server);
    return stored > device ? stored : device;
}

ManifestFloor UpdateTrust::floor() const
{
    if (!m_store)
        return {};
    // The key's presence alone decides, so a damaged state throws instead of dropping back to the
    // legacy floor.
    if (m_store->containsKey(kState)) {
        const std::optional<QString> text = m_store->getString(kState);
        const QJsonDocument document = QJsonDocument::fromJson(text.value_or(QString()).toUtf8());
        const QJsonObject state = document.object();
        const std::optional<qint64> sequence = UpdateManifest::wholeNumber(state.value(QStringLiteral("sequence")));
        const QJsonValue digest = state.value(QStringLiteral("digest"));
        if (!text || !document.isObject() || !sequence || !digest.isString())
            throw LuroError(QStringLiteral("Invalid update trust state"));
        return {*sequence, digest.toString()};
    }
    return {m_store->getInt(kLegacySequence).value_or(0), m_store->getString(kLegacyDigest)};
}

bool UpdateTrust::admits(const VerifiedUpdateManifest &manifest) const
{
    try {
        const ManifestFloor stored = floor();
        // With a floor of 7 and digest "ab", 8 passes with any digest, 7 only with "ab", and 6
        // never.
        if (stored.sequence < manifest.sequence())
            return true;
        return stored.sequence == manifest.sequence() && stored.digest == manifest.digest();
    } catch (...) {
        // A throw from floor() ends here as a refusal.
        return false;
    }
}

QCoro::Task<bool> UpdateTrust::accept(const VerifiedUpdateManifest &manifest)
{
    if (!m_store)
        co_return false;
    // The local copy keeps the store alive across the awaits. The manifest is only a reference and
    // is read again after the first await, so the caller must keep it until the task ends.
    const std::shared_ptr<PreferencesStore> store = m_store;
    QJsonObject state;
    state.insert(QStringLiteral("sequence"), double(manifest.sequence()));
    state.insert(QStringLiteral("digest"), manifest.digest());
    const QString text = QString::fromUtf8(QJsonDocument(state).toJson(QJsonDocument::Compact));
    // Sequence and digest travel in one string, so a single write replaces both.
    auto writeState = store->setString(kState, text);
    if (!co_await std::move(writeState))
        co_return false;
    const qint64 issued = manifest.issuedAt().toMSecsSinceEpoch();
    // The time is only raised, and its write does not affect the result, which speaks for the
    // floor alone.
    if (issued > store->getInt(kServerTime).value_or(0)) {
        auto writeTime = store->setInt(kServerTime, issued);
        co_await std::move(writeTime);
    }
    co_return true;
}
