// quorvel-sign: makes the publisher's Ed25519 key pair and signs the files of an update.
//
// Each signature covers the file's name (UTF-8), a zero byte and the file's bytes, exactly as
// the program checks it, so a signed file cannot be served under another file's name.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <sodium.h>

namespace {

namespace fs = std::filesystem;

void usage()
{
    std::cerr << "usage:\n"
                 "  quorvel-sign keygen SECRET-KEY-FILE        make a key pair; prints the public key\n"
                 "  quorvel-sign public SECRET-KEY-FILE        print the public key of a secret key\n"
                 "  quorvel-sign sign SECRET-KEY-FILE FILE...  print the signatures of the files, in order,\n"
                 "                                             separated by commas (the answer's fifth field)\n";
}

std::string toBase64(const unsigned char *bytes, size_t size)
{
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating zero
    return text;
}

std::optional<std::vector<unsigned char>> readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// The secret key file holds the 64-byte secret key in base64 on one line.
bool readSecretKey(const fs::path &path, unsigned char (&secretKey)[crypto_sign_SECRETKEYBYTES])
{
    auto text = readFile(path);
    if (!text)
        return false;
    size_t size = 0;
    const bool ok =
        sodium_base642bin(secretKey, crypto_sign_SECRETKEYBYTES, reinterpret_cast<const char *>(text->data()),
                          text->size(), " \r\n", &size, nullptr, sodium_base64_VARIANT_ORIGINAL) == 0 &&
        size == crypto_sign_SECRETKEYBYTES;
    sodium_memzero(text->data(), text->size());
    return ok;
}

int keygen(const fs::path &path)
{
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);

    // "x": never overwrite a key that may already sign published releases.
    std::FILE *file = std::fopen(path.string().c_str(), "wx");
    if (!file) {
        std::cerr << "quorvel-sign: cannot create " << path << " (does it exist already?)\n";
        return 1;
    }
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ignored);
    std::string text = toBase64(secretKey, sizeof secretKey) + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    sodium_memzero(text.data(), text.size());
    sodium_memzero(secretKey, sizeof secretKey);
    if (!written || !closed) {
        std::cerr << "quorvel-sign: cannot write " << path << "\n";
        return 1;
    }
    std::cout << toBase64(publicKey, sizeof publicKey) << "\n";
    return 0;
}

int printPublic(const fs::path &path)
{
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (!readSecretKey(path, secretKey)) {
        std::cerr << "quorvel-sign: " << path << " holds no secret key\n";
        return 1;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    crypto_sign_ed25519_sk_to_pk(publicKey, secretKey);
    sodium_memzero(secretKey, sizeof secretKey);
    std::cout << toBase64(publicKey, sizeof publicKey) << "\n";
    return 0;
}

int sign(const fs::path &keyPath, const std::vector<fs::path> &files)
{
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (!readSecretKey(keyPath, secretKey)) {
        std::cerr << "quorvel-sign: " << keyPath << " holds no secret key\n";
        return 1;
    }
    std::string field;
    for (const fs::path &file : files) {
        auto bytes = readFile(file);
        if (!bytes) {
            sodium_memzero(secretKey, sizeof secretKey);
            std::cerr << "quorvel-sign: cannot read " << file << "\n";
            return 1;
        }
        const std::string name = file.filename().string();
        std::vector<unsigned char> message(name.begin(), name.end());
        message.push_back(0);
        message.insert(message.end(), bytes->begin(), bytes->end());
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr, message.data(), message.size(), secretKey);
        if (!field.empty())
            field += ',';
        field += toBase64(signature, sizeof signature);
    }
    sodium_memzero(secretKey, sizeof secretKey);
    std::cout << field << "\n";
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (sodium_init() < 0) {
        std::cerr << "quorvel-sign: libsodium cannot start\n";
        return 1;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "keygen")
        return keygen(args[1]);
    if (args.size() == 2 && args[0] == "public")
        return printPublic(args[1]);
    if (args.size() >= 3 && args[0] == "sign")
        return sign(args[1], std::vector<fs::path>(args.begin() + 2, args.end()));
    usage();
    return 2;
}
