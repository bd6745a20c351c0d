#pragma once

#include <QByteArray>
#include <QString>

// Ed25519 signatures of update files. Each signature covers the file's name and its bytes, so
// that a signed file cannot be served under another signed file's name.
namespace quorvel::update {

inline constexpr qsizetype publicKeyBytes = 32;
inline constexpr qsizetype signatureBytes = 64;

// What is signed: the name in UTF-8, a zero byte, then the file's bytes.
QByteArray signedMessage(const QString &name, const QByteArray &bytes);

// The public key from its base64 text; empty when the text is not one.
QByteArray decodePublicKey(const QString &base64);

// True when the base64 signature is a valid signature of name and bytes by the key.
bool verifySignature(const QByteArray &publicKey, const QString &name, const QByteArray &bytes,
                     const QString &signatureBase64);

// True when the text is base64 of a signature's length.
bool isSignatureText(const QString &signatureBase64);

} // namespace quorvel::update
