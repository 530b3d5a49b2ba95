#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class UserSeal;

// The two backup file formats. The automatic file: "LUROMPW" and the content sealed to the
// user account. A password copy (read only): "LUROMP2", a 16-byte salt, a 12-byte nonce, the
// AES-256-GCM cipher text and its 16-byte tag; the key is PBKDF2-HMAC-SHA256 of the password
// (UTF-8, 600,000 rounds) and the associated data the first 23 bytes. Nothing here throws:
// every failure gives an empty result. UI thread for the coroutines, any thread otherwise.
namespace BackupFormats {

inline constexpr char kAutomaticMagic[] = "LUROMPW";
inline constexpr char kPasswordMagic[] = "LUROMP2";
constexpr qsizetype kMagicBytes = 7;
constexpr qsizetype kSaltBytes = 16;
constexpr qsizetype kLargestFile = 20'000'000;
constexpr qsizetype kSmallestPasswordCopy = 51;
constexpr int kShortestPassword = 12;
constexpr int kLongestPassword = 1024;
constexpr int kPasswordRounds = 600'000;

// The fixed text bound to every automatic seal (22 ASCII characters, the same everywhere). It
// only tells the backup's seals from others of the user; the key is the user's own.
QByteArray sealPurpose();

// Whether the bytes begin like a password copy.
bool isPasswordCopy(const QByteArray &bytes);

// The automatic file's bytes for a content; nothing when sealing failed.
QCoro::Task<std::optional<QByteArray>> sealAutomatic(QJsonObject content, UserSeal &seal);
// The content of an automatic file; nothing unless the bytes are longer than the magic, begin
// with it, unseal for this user and hold a content of version 1.
QCoro::Task<std::optional<QJsonObject>> openAutomatic(QByteArray bytes, UserSeal &seal);

// The content of a password copy, with the key derived on a background worker. Nothing for a
// password of fewer than 12 or more than 1,024 characters, a file outside 51 to 20,000,000
// bytes or without the magic, a wrong password, a tag that does not match or a content that
// is not of version 1.
QCoro::Task<std::optional<QJsonObject>> openWithPassword(QByteArray bytes, QString password);
// The checks and the derivation of openWithPassword on the calling thread. Any thread.
std::optional<QByteArray> passwordKey(const QByteArray &bytes, const QString &password);
// Decrypts a password copy with its derived key. Any thread.
std::optional<QJsonObject> openPasswordCopy(const QByteArray &bytes, const QByteArray &key);

} // namespace BackupFormats
