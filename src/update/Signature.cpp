/*
 * Decodes base64 keys and signatures of fixed lengths and checks Ed25519 detached signatures with
 * libsodium. verifySignature decodes the signature itself, so callers hold only the key's bytes.
 */
#include "update/Signature.h"

#include <optional>

#include <sodium.h>

namespace quorvel::update {

namespace {

std::optional<QByteArray> fromBase64(const QString &text, qsizetype expectedSize)
{
    // toLatin1 turns characters outside Latin-1 into '?', which is not base64, so they abort the
    // decoding. A decoded length other than expectedSize is refused as well.
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != expectedSize)
        return std::nullopt;
    return decoded.decoded;
}

} // namespace

QByteArray decodePublicKey(const QString &base64)
{
    static_assert(publicKeyBytes == crypto_sign_PUBLICKEYBYTES);
    return fromBase64(base64.trimmed(), publicKeyBytes).value_or(QByteArray());
}

bool isSignatureText(const QString &signatureBase64)
{
    return fromBase64(signatureBase64, signatureBytes).has_value();
}

bool verifySignature(const QByteArray &publicKey, QByteArrayView message, const QString &signatureBase64)
{
    static_assert(signatureBytes == crypto_sign_BYTES);
    // sodium_init may be called repeatedly and is negative only on failure. A key of the wrong
    // length is refused before libsodium reads 32 bytes from it.
    if (sodium_init() < 0 || publicKey.size() != publicKeyBytes)
        return false;
    const auto signature = fromBase64(signatureBase64, signatureBytes);
    if (!signature)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature->constData()),
                                       reinterpret_cast<const unsigned char *>(message.data()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char *>(publicKey.constData())) == 0;
}

} // namespace quorvel::update
