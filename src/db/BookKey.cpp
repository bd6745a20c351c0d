/*
 * Derives a 32-byte key from a password with one PBKDF2-HMAC-SHA512 block of 256000 rounds, and
 * returns it as the text x' followed by 64 hex digits and a closing quote. isRawKey recognises
 * that shape. Each intermediate buffer is held in Wiped and zeroed when rawKey returns.
 */
#include "db/BookKey.h"

#include <array>

#include <sodium.h>

namespace quorvel::bookkey {
namespace {

// Each round costs one HMAC, and changing the count changes every derived key.
constexpr int rounds = 256000;
// Only 32 of the block's 64 bytes are used, so one PBKDF2 block is enough.
constexpr std::size_t keyBytes = 32;

// Wiped when it goes out of scope.
template <typename T> struct Wiped
{
    T value{};
    // sodium_memzero is not removed by the optimiser the way a plain memset before destruction
    // could be.
    ~Wiped() { sodium_memzero(&value, sizeof value); }
};

} // namespace

Secret rawKey(QByteArrayView password, QByteArrayView salt)
{
    using State = crypto_auth_hmacsha512_state;
    // Keying once and copying this state for each HMAC avoids rehashing the password's pads in all
    // 256000 rounds.
    Wiped<State> keyed; // the password's inner and outer pads, hashed once
    crypto_auth_hmacsha512_init(&keyed.value, reinterpret_cast<const unsigned char *>(password.data()),
                                static_cast<size_t>(password.size()));
    Wiped<std::array<unsigned char, crypto_auth_hmacsha512_BYTES>> u;
    Wiped<std::array<unsigned char, crypto_auth_hmacsha512_BYTES>> t;
    Wiped<State> state;

    // PBKDF2's first block: U1 = HMAC(password, salt || 1), Ui = HMAC(password, U(i-1)).
    state.value = keyed.value;
    // The 32-bit big-endian block number 1 that PBKDF2 appends to the salt.
    const unsigned char blockIndex[4] = {0, 0, 0, 1};
    crypto_auth_hmacsha512_update(&state.value, reinterpret_cast<const unsigned char *>(salt.data()),
                                  static_cast<unsigned long long>(salt.size()));
    crypto_auth_hmacsha512_update(&state.value, blockIndex, sizeof blockIndex);
    crypto_auth_hmacsha512_final(&state.value, u.value.data());
    t.value = u.value;
    // Starts at 1 because U1 is already in t, giving rounds HMACs in all, each XORed into t.
    for (int i = 1; i < rounds; ++i) {
        state.value = keyed.value;
        crypto_auth_hmacsha512_update(&state.value, u.value.data(), u.value.size());
        crypto_auth_hmacsha512_final(&state.value, u.value.data());
        for (std::size_t b = 0; b < t.value.size(); ++b)
            t.value[b] ^= u.value[b];
    }

    // Room for x, the opening quote, 64 hex digits, the closing quote and the NUL that
    // sodium_bin2hex writes: 68 bytes.
    Wiped<std::array<char, 2 * keyBytes + 3 + 1>> text;
    text.value[0] = 'x';
    text.value[1] = '\'';
    // Writes 64 hex digits and a NUL at index 66, which the next line overwrites with the closing
    // quote.
    sodium_bin2hex(text.value.data() + 2, 2 * keyBytes + 1, t.value.data(), keyBytes);
    text.value[2 + 2 * keyBytes] = '\'';
    return Secret::fromBytes(QByteArrayView(text.value.data(), 2 * keyBytes + 3));
}

bool isRawKey(QByteArrayView key)
{
    // Only the shape is checked, not the hex between the quotes. "x'" alone (2 bytes) fails even
    // though it both starts with x' and ends with a quote. "x''" (3 bytes) is the shortest text
    // that passes.
    return key.size() >= 3 && key.startsWith("x'") && key.endsWith('\'');
}

} // namespace quorvel::bookkey
