#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Ed25519 signatures of release manifests.
namespace quorvel::update {

inline constexpr qsizetype publicKeyBytes = 32;
inline constexpr qsizetype signatureBytes = 64;

// The public key from its base64 text; empty when the text is not one.
QByteArray decodePublicKey(const QString &base64);

// True when the text is base64 of a signature's length.
bool isSignatureText(const QString &signatureBase64);

// True when the base64 signature is a valid signature of the message by the key.
[[nodiscard]] bool verifySignature(const QByteArray &publicKey, QByteArrayView message, const QString &signatureBase64);

} // namespace quorvel::update
