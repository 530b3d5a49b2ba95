#pragma once

#include <QJsonObject>
#include <QString>

// The login details read from a picture or a text: the server address, the user name and the
// password, each empty when not found. An immutable value once read.
struct LoginDetails
{
    QString server;
    QString username;
    QString password;

    // The field of a key "server", "username" or "password"; any other key reads as the password.
    QString &field(const QString &key);
    const QString &value(const QString &key) const;
    bool anyFound() const { return !server.isEmpty() || !username.isEmpty() || !password.isEmpty(); }
    bool allFound() const { return !server.isEmpty() && !username.isEmpty() && !password.isEmpty(); }
    // {"server", "username", "password"}.
    QJsonObject toJson() const;
    bool operator==(const LoginDetails &) const = default;
};

namespace LoginTextReader {

// The longest part of a text that is read.
constexpr qsizetype kMaxText = 8192;

// Reads a server address, a user name and a password out of free text: a pasted welcome
// message, recognised text or the rows of a picture, through a fixed series of passes (labels in
// a line, labels at a line's start, a label and a word, a label above its value, a playlist
// link, three bare lines, a port line, a value split in two). Only the first 8192 characters are
// read. Pure; never fails.
LoginDetails fromText(const QString &text);

} // namespace LoginTextReader
