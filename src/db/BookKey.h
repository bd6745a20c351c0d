#pragma once

#include <QByteArrayView>

#include "common/Secret.h"

namespace quorvel::bookkey {

// The length of the salt at the start of a book's file.
inline constexpr int saltBytes = 16;

// The key the engine derives from a password for a book with this salt, with the current
// settings (PBKDF2-HMAC-SHA512, 256,000 rounds, 32 bytes), in the engine's raw-key form
// "x'<64 hex digits>'". A connection keyed with it skips the derivation, which takes a good
// part of a second: it is done once per book and password.
Secret rawKey(QByteArrayView password, QByteArrayView salt);

// The key is already in raw-key form.
bool isRawKey(QByteArrayView key);

} // namespace quorvel::bookkey
