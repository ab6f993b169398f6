#include "platform/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <memory>

namespace Crypto {
namespace {

QByteArray digest(const EVP_MD* md, const QByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.constData(), static_cast<size_t>(data.size()), out, &len, md, nullptr) != 1)
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<int>(len));
}

QByteArray hmac(const EVP_MD* md, const QByteArray& key, const QByteArray& data)
{
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (!HMAC(md, key.constData(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.constData()),
              static_cast<size_t>(data.size()), out, &len))
        return {};
    return QByteArray(reinterpret_cast<const char*>(out), static_cast<int>(len));
}

const EVP_CIPHER* cbcCipher(qsizetype keyLength)
{
    switch (keyLength) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: return nullptr;
    }
}

std::optional<QByteArray> aesCbc(bool encrypt, const QByteArray& key, const QByteArray& iv, const QByteArray& input)
{
    const EVP_CIPHER* cipher = cbcCipher(key.size());
    if (!cipher || (!iv.isEmpty() && iv.size() != 16))
        return std::nullopt;
    const QByteArray vector = iv.isEmpty() ? QByteArray(16, '\0') : iv;
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                                  reinterpret_cast<const unsigned char*>(vector.constData()), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    QByteArray out(input.size() + 16, '\0');
    int written = 0;
    int tail = 0;
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    if (EVP_CipherUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char*>(input.constData()),
                         static_cast<int>(input.size())) != 1)
        return std::nullopt;
    if (EVP_CipherFinal_ex(ctx.get(), dst + written, &tail) != 1)
        return std::nullopt;
    out.resize(written + tail);
    return out;
}

} // namespace

QByteArray sha1(const QByteArray& data) { return digest(EVP_sha1(), data); }
QByteArray sha256(const QByteArray& data) { return digest(EVP_sha256(), data); }
QByteArray md5(const QByteArray& data) { return digest(EVP_md5(), data); }
QByteArray hmacSha1(const QByteArray& key, const QByteArray& data) { return hmac(EVP_sha1(), key, data); }
QByteArray hmacSha256(const QByteArray& key, const QByteArray& data) { return hmac(EVP_sha256(), key, data); }

QByteArray randomBytes(int count)
{
    QByteArray out(std::max(0, count), '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), count) != 1)
        return {};
    return out;
}

std::optional<QByteArray> aesCbcEncrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& plain)
{
    return aesCbc(true, key, iv, plain);
}

std::optional<QByteArray> aesCbcDecrypt(const QByteArray& key, const QByteArray& iv, const QByteArray& cipher)
{
    if (cipher.size() % 16 != 0)
        return std::nullopt;
    return aesCbc(false, key, iv, cipher);
}

} // namespace Crypto
