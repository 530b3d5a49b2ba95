#pragma once

#include "luro_error.h"
#include "services/sources/provider_config.h"
#include "services/sources/xtream_credentials.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// Asked for the Xtream login of an account whose source is of another kind.
class NotXtreamAccountError : public LuroError
{
public:
    NotXtreamAccountError() : LuroError(QStringLiteral("This account is not an Xtream account.")) {}
};

// One remembered account: its name, its source and the film-and-series choice made for it.
// An immutable value. Any thread.
class SavedAccount
{
public:
    SavedAccount(QString name, ProviderConfig source, QString vodMode = {},
                 std::optional<XtreamCredentials> vodLogin = std::nullopt,
                 std::optional<ProviderConfig> vodSource = std::nullopt,
                 std::optional<int> liveNumber = std::nullopt);

    const QString &name() const { return m_name; }
    const ProviderConfig &source() const { return m_source; }
    // "", "same", "separate", "library" or "off".
    const QString &vodMode() const { return m_vodMode; }
    const std::optional<XtreamCredentials> &vodLogin() const { return m_vodLogin; }
    // Only ever of kind jellyfin, emby, plex or local.
    const std::optional<ProviderConfig> &vodSource() const { return m_vodSource; }
    // An extra TV account's own number, from 1: its channels and groups carry it in their ids.
    // Given once, kept for the account's life and never given again.
    std::optional<int> liveNumber() const { return m_liveNumber; }
    SavedAccount withLiveNumber(int number) const;

    // Xtream: address "|" user name; any other kind: the source's own id.
    QString id() const;
    // The Xtream login of an Xtream source; throws NotXtreamAccountError for another kind.
    XtreamCredentials creds() const;

    // {"name", "source", Xtream only: "server", "username", "password", then "vodMode", "vod",
    // "vodSource", "liveNumber" where present}.
    QJsonObject toJson() const;
    // Reads toJson's form and the earlier flat Xtream form {"name", "server", "username",
    // "password"}. Throws RecordFormatError or FormatError when the account cannot be read.
    static SavedAccount fromJson(const QJsonObject &json);

    // Whether a configuration may serve as an account's film-and-series library.
    static bool isLibraryKind(ProviderKind kind);

private:
    QString m_name;
    ProviderConfig m_source;
    QString m_vodMode;
    std::optional<XtreamCredentials> m_vodLogin;
    std::optional<ProviderConfig> m_vodSource;
    std::optional<int> m_liveNumber;
};
