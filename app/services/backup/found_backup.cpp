/*
 * Holds the JSON content of a backup and picks out single values on demand. Secure entries and
 * stores are texts inside that JSON, and where such a text is JSON itself, as for source, login
 * and profileNames, it is parsed again on each call. Nothing is cached, and malformed text ends in
 * an empty result.
 */
#include "services/backup/found_backup.h"

#include "services/storage/profile_store.h"

#include <QJsonDocument>

#include <algorithm>
#include <vector>

namespace {

// Relies on QJsonValue giving an empty object or string for a missing or wrongly typed part, so an
// absent entry and an empty one look the same.
QString secureText(const QJsonObject &content, const QString &entry)
{
    return content.value(QLatin1String("secure")).toObject().value(entry).toString();
}

} // namespace

FoundBackup FoundBackup::unlocked(QJsonObject content, std::optional<QString> password)
{
    FoundBackup found;
    found.m_content = std::move(content);
    found.m_password = std::move(password);
    return found;
}

// The list must not be empty: isLocked() looks only at it, so an empty one would pass as unlocked
// with no content.
FoundBackup FoundBackup::locked(QList<QByteArray> copies)
{
    FoundBackup found;
    found.m_lockedCopies = std::move(copies);
    return found;
}

std::optional<QJsonObject> FoundBackup::secureObject(const QString &entry) const
{
    const QJsonDocument doc = QJsonDocument::fromJson(secureText(m_content, entry).toUtf8());
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<ProviderConfig> FoundBackup::source() const
{
    const std::optional<QJsonObject> object = secureObject(QStringLiteral("provider_source"));
    if (!object)
        return std::nullopt;
    try {
        return ProviderConfig::fromJson(*object);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<XtreamCredentials> FoundBackup::login() const
{
    // A source of another kind, or none, falls through to the separate entry.
    if (const std::optional<ProviderConfig> config = source(); config && config->kind() == ProviderKind::xtream)
        return XtreamCredentials{config->address(), config->username(), config->password()};
    const std::optional<QJsonObject> object = secureObject(QStringLiteral("xtream"));
    if (!object)
        return std::nullopt;
    try {
        return XtreamCredentials::fromJson(*object);
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

std::optional<QString> FoundBackup::pin() const
{
    const QString pin = secureText(m_content, QStringLiteral("pin"));
    if (pin.isEmpty())
        return std::nullopt;
    return pin;
}

QStringList FoundBackup::profileNames() const
{
    const QString text = m_content.value(QLatin1String("stores")).toObject().value(QLatin1String("profiles_v1")).toString();
    const QJsonObject stored = QJsonDocument::fromJson(text.toUtf8()).object();
    std::vector<Profile> profiles;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        // A profile that can't be read is left out without affecting the others.
        if (std::optional<Profile> profile = Profile::fromJson(it.key(), it.value()))
            profiles.push_back(*profile);
    }
    // The id settles equal times, so the order is fixed: (5, b), (5, a), (3, c) as (created, id)
    // become c, a, b.
    std::stable_sort(profiles.begin(), profiles.end(), [](const Profile &a, const Profile &b) {
        return a.created() != b.created() ? a.created() < b.created() : a.id() < b.id();
    });
    QStringList names;
    for (const Profile &profile : std::as_const(profiles))
        names.append(profile.name());
    return names;
}

QDateTime FoundBackup::saved() const
{
    // toInteger(0) also gives 0 for a number that is not whole.
    const QJsonValue saved = m_content.value(QLatin1String("saved"));
    return QDateTime::fromMSecsSinceEpoch(saved.toInteger(0));
}
