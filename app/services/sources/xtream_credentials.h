#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// An Xtream login: the server address (scheme, host and port when made by parse), user name
// and password. An immutable value. Any thread.
struct XtreamCredentials
{
    QString server{};
    QString username{};
    QString password{};

    // {"server", "username", "password"}.
    QJsonObject toJson() const;
    // Throws RecordFormatError when a key is missing or not text.
    static XtreamCredentials fromJson(const QJsonObject &json);

    // Reads a login from what the sign-in fields hold: an address, a full playlist link with
    // "username" and "password" in its query, or three pasted lines (server, user, password,
    // with or without labels). The user name and password fields win over what the text gives.
    // None when no server, user name and password can be found. Never throws.
    static std::optional<XtreamCredentials> parse(const QString &text, const QString &username,
                                                  const QString &password);
};
