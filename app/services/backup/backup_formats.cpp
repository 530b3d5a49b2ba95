/*
 * Turns backup content into file bytes and back. Sealing encodes the content to JSON, seals it for
 * the user and puts the magic in front; opening undoes these steps in reverse and ends in
 * BackupContent::decode. Password copies have only a reading side here: openWithPassword runs
 * passwordKey and then openPasswordCopy within one background job. Size and magic are checked
 * before any decryption, so the slicing further on stays within the bytes.
 */
#include "services/backup/backup_formats.h"

#include "platform/background.h"
#include "platform/seal/seal_crypto.h"
#include "platform/seal/user_seal.h"
#include "services/backup/backup_content.h"

namespace BackupFormats {

namespace {

// 7 + 16 = 23 bytes, which is also the offset where the nonce begins.
constexpr qsizetype kHeaderBytes = kMagicBytes + kSaltBytes; // the associated data

bool startsWith(const QByteArray &bytes, const char *magic)
{
    return bytes.size() >= kMagicBytes && bytes.startsWith(QByteArrayView(magic, kMagicBytes));
}

// The lower limit is the fixed parts with no cipher text at all: 7 magic + 16 salt + 12 nonce + 16
// tag = 51.
bool passwordCopyShape(const QByteArray &bytes)
{
    return bytes.size() >= kSmallestPasswordCopy && bytes.size() <= kLargestFile && isPasswordCopy(bytes);
}

} // namespace

QByteArray sealPurpose()
{
    return QByteArrayLiteral("Luro master profile v1");
}

bool isPasswordCopy(const QByteArray &bytes)
{
    return startsWith(bytes, kPasswordMagic);
}

// The seal is held by reference across the awaits, so the caller must keep it alive until the task
// ends.
QCoro::Task<std::optional<QByteArray>> sealAutomatic(QJsonObject content, UserSeal &seal)
{
    // The text, the seal and the whole file are made on workers: a household may be 20 MB.
    auto encode = [content = std::move(content)] { return BackupContent::encode(content); };
    auto encoding = runInBackground(std::move(encode));
    QByteArray text = co_await std::move(encoding);
    auto sealing = seal.seal(std::move(text));
    std::optional<QByteArray> sealed = co_await std::move(sealing);
    if (!sealed)
        co_return std::nullopt;
    auto join = [sealed = std::move(*sealed)] { return QByteArray(kAutomaticMagic, kMagicBytes) + sealed; };
    auto joining = runInBackground(std::move(join));
    co_return co_await std::move(joining);
}

QCoro::Task<std::optional<QJsonObject>> openAutomatic(QByteArray bytes, UserSeal &seal)
{
    // A file of exactly 7 bytes is refused too: it would be all magic with nothing to unseal.
    if (bytes.size() <= kMagicBytes || bytes.size() > kLargestFile || !startsWith(bytes, kAutomaticMagic))
        co_return std::nullopt;
    // Dropping the front of bytes held by no one else moves no byte.
    bytes.remove(0, kMagicBytes);
    auto opening = seal.open(std::move(bytes));
    std::optional<QByteArray> plain = co_await std::move(opening);
    if (!plain)
        co_return std::nullopt;
    // Up to 20 MB of JSON: read on a worker, so the page that waits for it keeps drawing.
    auto job = [text = std::move(*plain)] { return BackupContent::decode(text); };
    auto decoding = runInBackground(std::move(job));
    co_return co_await std::move(decoding);
}

std::optional<QByteArray> passwordKey(const QByteArray &bytes, const QString &password)
{
    // size() counts UTF-16 units, so a character outside the basic plane counts as two towards the
    // limits.
    if (password.size() < kShortestPassword || password.size() > kLongestPassword || !passwordCopyShape(bytes))
        return std::nullopt;
    return SealCrypto::pbkdf2Sha256(password.toUtf8(), bytes.mid(kMagicBytes, kSaltBytes), kPasswordRounds,
                                    SealCrypto::kKeyBytes);
}

std::optional<QJsonObject> openPasswordCopy(const QByteArray &bytes, const QByteArray &key)
{
    if (!passwordCopyShape(bytes))
        return std::nullopt;
    const QByteArray nonce = bytes.mid(kHeaderBytes, SealCrypto::kNonceBytes);
    // In a 51-byte file the slice from offset 35 is just the tag. Passing the header as associated
    // data makes a changed magic or salt fail the tag check.
    const std::optional<QByteArray> plain
        = SealCrypto::decrypt(key, nonce, bytes.mid(kHeaderBytes + SealCrypto::kNonceBytes), bytes.left(kHeaderBytes));
    if (!plain)
        return std::nullopt;
    return BackupContent::decode(*plain);
}

QCoro::Task<std::optional<QJsonObject>> openWithPassword(QByteArray bytes, QString password)
{
    // Checked here as well as in passwordKey, so that a hopeless input doesn't cost a trip to a
    // worker.
    if (password.size() < kShortestPassword || password.size() > kLongestPassword || !passwordCopyShape(bytes))
        co_return std::nullopt;
    auto job = [bytes, password]() -> std::optional<QJsonObject> {
        const std::optional<QByteArray> key = passwordKey(bytes, password);
        return key ? openPasswordCopy(bytes, *key) : std::nullopt;
    };
    auto opening = runInBackground(std::move(job));
    co_return co_await std::move(opening);
}

} // namespace BackupFormats
