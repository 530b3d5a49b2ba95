#include "platform/seal/dpapi_user_seal.h"

#if defined(Q_OS_WIN)

#include <windows.h>
#include <dpapi.h>

namespace {

// One call of CryptProtectData (protect) or CryptUnprotectData. An empty input still gets a
// one-byte buffer with a count of 0; the output is copied and its buffer given back.
std::optional<QByteArray> dpapi(const QByteArray &input, const QByteArray &entropy, bool protect)
{
    QByteArray inputCopy = input.isEmpty() ? QByteArray(1, '\0') : input;
    QByteArray entropyCopy = entropy.isEmpty() ? QByteArray(1, '\0') : entropy;
    DATA_BLOB in{DWORD(input.size()), reinterpret_cast<BYTE *>(inputCopy.data())};
    DATA_BLOB extra{DWORD(entropy.size()), reinterpret_cast<BYTE *>(entropyCopy.data())};
    DATA_BLOB out{0, nullptr};
    const BOOL done = protect
        ? CryptProtectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)
        : CryptUnprotectData(&in, nullptr, &extra, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out);
    if (!done)
        return std::nullopt;
    QByteArray result(reinterpret_cast<const char *>(out.pbData), qsizetype(out.cbData));
    LocalFree(out.pbData);
    return result;
}

} // namespace

QCoro::Task<bool> DpapiUserSeal::available()
{
    co_return true;
}

QCoro::Task<std::optional<QByteArray>> DpapiUserSeal::seal(QByteArray plain)
{
    co_return dpapi(plain, m_entropy, true);
}

QCoro::Task<std::optional<QByteArray>> DpapiUserSeal::open(QByteArray sealed)
{
    co_return dpapi(sealed, m_entropy, false);
}

#endif
