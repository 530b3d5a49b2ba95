#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The kind of a catalogue source. The stored form is the name. m3u covers M3U, M3U8 and JSON
// playlists; plex and local can be stored and read but no source is built from them.
enum class ProviderKind : quint8 { xtream, m3u, stalker, jellyfin, emby, plex, local };

QString providerKindName(ProviderKind kind);                           // "xtream", "m3u", ...
std::optional<ProviderKind> providerKindFromName(const QString &name); // nullopt for other names

// The description of one source as the sign-in screens build it, the secure store keeps it and
// saved accounts embed it. An immutable value: make one with the constructors below, which
// normalise what the user typed. Any thread.
class ProviderConfig
{
public:
    // Address trimmed and without trailing "/"; user name trimmed; password as given.
    static ProviderConfig xtream(const QString &address, const QString &username, const QString &password);
    // Address trimmed and without trailing "/"; guide address trimmed, absent when empty.
    static ProviderConfig m3u(const QString &address, const std::optional<QString> &xmltv = std::nullopt);
    // The MAC trimmed, "-" made ":", upper-cased; throws FormatError "Enter a MAC address such as
    // 00:1A:79:12:34:56." when it is not six pairs of hexadecimal digits. Address as for xtream.
    static ProviderConfig stalker(const QString &mac, const QString &address);
    // kind is jellyfin, emby or plex. Address as for xtream; user name and userId trimmed
    // (userId absent when empty); token as given; no password.
    static ProviderConfig mediaServer(ProviderKind kind, const QString &address, const QString &token,
                                      const QString &username, const std::optional<QString> &userId = std::nullopt);
    // Address trimmed only: a file path or file address.
    static ProviderConfig local(const QString &address);

    ProviderKind kind() const { return m_kind; }
    const QString &address() const { return m_address; }
    const QString &username() const { return m_username; } // empty when the kind has none
    const QString &password() const { return m_password; } // empty when the kind has none
    const std::optional<QString> &xmltv() const { return m_xmltv; }
    const std::optional<QString> &mac() const { return m_mac; }
    const std::optional<QString> &token() const { return m_token; }
    const std::optional<QString> &userId() const { return m_userId; }

    // The stable identity of the source ("xtream|" address "|" user, "m3u|" address, ...).
    QString id() const;
    // The name shown for a source the user has not named.
    QString defaultName() const;

    // {"v": 1, "kind", "address", then "username", "password", "xmltv", "mac", "token",
    // "userId" where present}.
    QJsonObject toJson() const;
    // Reads toJson's form and the older Xtream form {"server", "username", "password"}.
    // Throws FormatError "Unknown provider type." for an unknown kind, FormatError for a bad MAC
    // address and RecordFormatError when "xmltv" or "userId" is neither text nor missing.
    static ProviderConfig fromJson(const QJsonObject &json);

private:
    ProviderConfig() = default;

    ProviderKind m_kind = ProviderKind::xtream;
    QString m_address;
    QString m_username;
    QString m_password;
    std::optional<QString> m_xmltv;
    std::optional<QString> m_mac;
    std::optional<QString> m_token;
    std::optional<QString> m_userId;
};
