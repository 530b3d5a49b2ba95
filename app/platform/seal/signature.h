#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Ed25519 signature checks and SHA-256 digests over OpenSSL's EVP. Never throws. Any thread.
namespace Ed25519 {

constexpr int kPublicKeyBytes = 32;
constexpr int kSignatureBytes = 64;

// Whether signature is a valid signature of message under the 32-byte public key.
bool verify(const QByteArray &publicKey, const QByteArray &message, const QByteArray &signature);

} // namespace Ed25519

// A SHA-256 digest fed piece by piece. A failure of the library leaves it broken: finish() then
// gives an empty text.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void add(const char *data, qsizetype size);
    void add(const QByteArray &data) { add(data.constData(), data.size()); }
    // The digest as 64 lower-case hexadecimal digits; the digest cannot be fed afterwards.
    QString finish();

    // The digest of the whole of data.
    static QString hex(const QByteArray &data);

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};
