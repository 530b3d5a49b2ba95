#pragma once

#include "services/sources/provider_config.h"
#include "services/sources/xtream_credentials.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A backup found on the device or picked by the user, as the screens show and restore it. A
// plain value: locked while it holds password-protected copies still to be unlocked (its
// content is then empty). The readers never throw: a missing or malformed part gives the empty
// result. Any thread.
class FoundBackup
{
public:
    static FoundBackup unlocked(QJsonObject content, std::optional<QString> password = std::nullopt);
    static FoundBackup locked(QList<QByteArray> copies);

    const QJsonObject &content() const { return m_content; }
    const QList<QByteArray> &lockedCopies() const { return m_lockedCopies; }
    bool isLocked() const { return !m_lockedCopies.isEmpty(); }
    // The password that unlocked it.
    const std::optional<QString> &password() const { return m_password; }

    // The main source of the backup ("provider_source").
    std::optional<ProviderConfig> source() const;
    // The Xtream login: from the source when it is an Xtream source, else the entry "xtream".
    std::optional<XtreamCredentials> login() const;
    // The grown-ups PIN, when one is set.
    std::optional<QString> pin() const;
    // The profile names, oldest first.
    QStringList profileNames() const;
    // When it was collected, in local time (time 0 when unknown).
    QDateTime saved() const;

private:
    FoundBackup() = default;
    std::optional<QJsonObject> secureObject(const QString &entry) const;

    QJsonObject m_content;
    QList<QByteArray> m_lockedCopies;
    std::optional<QString> m_password;
};
