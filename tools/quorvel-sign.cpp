// quorvel-sign: makes the publisher's Ed25519 key pair, writes the release manifest of an update
// and signs it into the update server's answer.
//
// The manifest's text is described in src/update/Manifest.h and in the README; this tool writes
// exactly that text and refuses to sign anything else, so that the program reads what was signed.
// The secret key is read from a file or from standard input, never from the command line, and is
// never printed.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sodium.h>

namespace {

namespace fs = std::filesystem;

constexpr char firstLine[] = "quorvel-release 1";
constexpr size_t maxDigits = 18;
// More than any key file holds; standard input is not read beyond it.
constexpr size_t maxKeyText = 4096;

void usage()
{
    std::cerr << "usage:\n"
                 "  quorvel-sign keygen SECRET-KEY-FILE    make a key pair; prints the public key\n"
                 "  quorvel-sign public SECRET-KEY-FILE    print the public key of a secret key\n"
                 "  quorvel-sign manifest --version V --release N --expires DATE [--notes TEXT] [--flag 0|1] FILE...\n"
                 "                                         print the release manifest of the files, in download\n"
                 "                                         order (the last one is the new program); DATE is\n"
                 "                                         YYYY-MM-DD or YYYY-MM-DDTHH:MM:SSZ (UTC)\n"
                 "  quorvel-sign sign SECRET-KEY-FILE MANIFEST-FILE\n"
                 "                                         print the server's answer for the manifest (UTF-8,\n"
                 "                                         no line break at the end)\n"
                 "A SECRET-KEY-FILE of \"-\" reads the secret key from standard input.\n";
}

// sodium_base64_encoded_len counts the terminating zero that sodium_bin2base64 writes, so the
// string is sized one longer and then cut back; a 32-byte public key gives 44 characters plus the
// zero, trimmed to 44.
std::string toBase64(const unsigned char *bytes, size_t size)
{
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating zero
    return text;
}

// Reads the whole file as raw bytes, with no line-ending translation, because sign must see
// exactly the bytes it signs; a file that cannot be opened or a read error gives nullopt.
std::optional<std::string> readText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return std::nullopt;
    return text;
}

// The 64-byte secret key, in base64 on one line, from the file or ("-") from standard input.
bool readSecretKey(const std::string &source, unsigned char (&secretKey)[crypto_sign_SECRETKEYBYTES])
{
    std::string text;
    // One fread of at most maxKeyText bytes, after which the string shrinks to the count actually
    // read.
    if (source == "-") {
        text.resize(maxKeyText);
        text.resize(std::fread(text.data(), 1, text.size(), stdin));
    } else if (auto file = readText(source)) {
        text = std::move(*file);
    } else {
        return false;
    }
    size_t size = 0;
    // Spaces, CR and LF are skipped while decoding, so the trailing newline keygen writes is
    // accepted; the decoded length must be exactly the 64 bytes of an Ed25519 secret key.
    const bool ok = sodium_base642bin(secretKey, crypto_sign_SECRETKEYBYTES, text.data(), text.size(), " \r\n", &size,
                                      nullptr, sodium_base64_VARIANT_ORIGINAL) == 0 &&
                    size == crypto_sign_SECRETKEYBYTES;
    // The base64 copy of the key is wiped whether decoding succeeded or not.
    sodium_memzero(text.data(), text.size());
    return ok;
}

// Valid UTF-8 without control characters (C0, DEL, C1) and without "|".
bool isCleanValue(const std::string &value)
{
    // Walks one UTF-8 sequence per step, checking the lead byte for forbidden values and then the
    // continuation bytes.
    for (size_t i = 0; i < value.size();) {
        const auto c = static_cast<unsigned char>(value[i]);
        if (c < 0x20 || c == 0x7F || c == '|')
            return false;
        // Sequence length from the lead byte: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
        // 11110xxx is 4, and anything else (a stray continuation byte or 0xF8 and up) is 0 and
        // rejected; for example, C3 A9 has C3 >> 5 == 6, so it is a 2-byte sequence.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
        if (length == 0 || i + length > value.size())
            return false;
        for (size_t k = 1; k < length; ++k) {
            if ((static_cast<unsigned char>(value[i + k]) & 0xC0) != 0x80)
                return false;
        }
        // C1 controls are the only two-byte sequences starting with C2 whose second byte is below
        // A0.
        if (length == 2 && c == 0xC2 && static_cast<unsigned char>(value[i + 1]) < 0xA0)
            return false; // U+0080 to U+009F
        i += length;
    }
    return true;
}

// Rejects empty text, more than maxDigits digits and leading zeros such as "007"; "0" passes only
// when zeroAllowed, which file sizes permit and release numbers do not.
bool isWholeNumber(const std::string &text, bool zeroAllowed)
{
    if (text.empty() || text.size() > maxDigits || (text.size() > 1 && text[0] == '0'))
        return false;
    if (text == "0")
        return zeroAllowed;
    return text.find_first_not_of("0123456789") == std::string::npos;
}

// A 'd' in the pattern stands for any ASCII digit and every other character must match literally,
// so only the shape is checked, not whether the numbers form a real date or time.
bool matches(const std::string &text, const std::string &pattern)
{
    if (text.size() != pattern.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (pattern[i] == 'd' ? (text[i] < '0' || text[i] > '9') : text[i] != pattern[i])
            return false;
    }
    return true;
}

bool isExpiry(const std::string &text)
{
    return matches(text, "dddd-dd-ddTdd:dd:ddZ");
}

// Only lowercase hex is accepted, which is what sodium_bin2hex produces in describe.
bool isSha256Hex(const std::string &text)
{
    return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The rule the program applies to every name: nothing that leaves the run directory.
bool isPlainFileName(const std::string &name)
{
    // Stricter than the file check in problem(), which rejects only a comma: this also rejects
    // "..", "/", "\\" and ":".
    return !name.empty() && name != "." && name.find("..") == std::string::npos &&
           name.find_first_of("/\\:,") == std::string::npos && isCleanValue(name);
}

// One "file" line of the manifest, with every field kept as text: size in decimal and sha256 as 64
// lowercase hex digits.
struct File
{
    std::string name;
    std::string size;
    std::string sha256;
};

struct Manifest
{
    std::string version;
    std::string release;
    std::string expires;
    // Defaults to "0" so that --flag may be left out.
    std::string flag = "0";
    std::string notes;
    std::vector<File> files;

    // Writes the fields in a fixed order, each line ending in "\n"; the name comes last on a file
    // line, so it may contain spaces, because parseManifest splits only at the first two.
    std::string text() const
    {
        std::string out = std::string(firstLine) + "\n";
        out += "version " + version + "\n";
        out += "release " + release + "\n";
        out += "expires " + expires + "\n";
        out += "flag " + flag + "\n";
        out += "notes " + notes + "\n";
        for (const File &file : files)
            out += "file " + file.size + " " + file.sha256 + " " + file.name + "\n";
        return out;
    }

    // What is wrong with it; "" when nothing is.
    std::string problem() const
    {
        // Checks run in order and the first failure's message is returned; notes may be empty, but
        // the version may not.
        if (version.empty() || !isCleanValue(version))
            return "the version is empty or holds a control character or \"|\"";
        if (!isWholeNumber(release, false))
            return "the release number is not a whole number from 1 (at most 18 digits, no leading zero)";
        if (!isExpiry(expires))
            return "the expiry is not YYYY-MM-DDTHH:MM:SSZ";
        if (flag != "0" && flag != "1")
            return "the flag is neither 0 nor 1";
        if (!isCleanValue(notes))
            return "the notes hold a control character or \"|\" (write a line break as \\n)";
        if (files.empty())
            return "no file";
        for (const File &file : files) {
            if (!isCleanValue(file.name) || file.name.find(',') != std::string::npos ||
                !isWholeNumber(file.size, true) || !isSha256Hex(file.sha256))
                return "the file line of \"" + file.name + "\" is not NAME without \",\", a size and a SHA-256";
        }
        return {};
    }
};

// Splits the text into lines, reads the five keyed lines and the file lines, and then keeps the
// result only if it writes back to the same text and passes problem().
std::optional<Manifest> parseManifest(const std::string &text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    // Seven lines is the minimum: the first line, five keyed lines and at least one file line;
    // getline drops the final newline, and the round trip below catches text that lacks one or has
    // extras.
    if (lines.size() < 7 || lines[0] != firstLine)
        return std::nullopt;
    const auto value = [&lines](size_t index, const std::string &key) -> std::optional<std::string> {
        // A prefix test: the line must start with the key followed by one space, and the rest of
        // the line is the value.
        if (lines[index].rfind(key + " ", 0) != 0)
            return std::nullopt;
        return lines[index].substr(key.size() + 1);
    };
    Manifest manifest;
    const auto version = value(1, "version");
    const auto release = value(2, "release");
    const auto expires = value(3, "expires");
    const auto flag = value(4, "flag");
    const auto notes = value(5, "notes");
    if (!version || !release || !expires || !flag || !notes)
        return std::nullopt;
    manifest.version = *version;
    manifest.release = *release;
    manifest.expires = *expires;
    manifest.flag = *flag;
    manifest.notes = *notes;
    // Every line after notes must be a file line; a missing "file " prefix or fewer than two
    // spaces makes second npos and rejects the whole text.
    for (size_t i = 6; i < lines.size(); ++i) {
        const auto line = value(i, "file");
        const size_t first = line ? line->find(' ') : std::string::npos;
        const size_t second = first == std::string::npos ? first : line->find(' ', first + 1);
        if (second == std::string::npos)
            return std::nullopt;
        // Braced in File's field order (name, size, sha256): "file 12 <hash> a b.exe" gives size
        // "12", the hash, and the name "a b.exe".
        manifest.files.push_back(
            {line->substr(second + 1), line->substr(0, first), line->substr(first + 1, second - first - 1)});
    }
    // Exactly the canonical text, and nothing the program would refuse to read.
    if (manifest.text() != text || !manifest.problem().empty())
        return std::nullopt;
    return manifest;
}

// Size and SHA-256 of the file, read in pieces.
std::optional<File> describe(const fs::path &path)
{
    // Streams the file through SHA-256 in 64 KiB pieces, so large files are never held in memory
    // whole.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    std::vector<char> buffer(64 * 1024);
    unsigned long long size = 0;
    // The last, short read sets failbit and ends the loop, but gcount still reports its bytes, so
    // they are hashed and counted before the loop exits.
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        const auto n = static_cast<size_t>(in.gcount());
        crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char *>(buffer.data()), n);
        size += n;
    }
    if (in.bad())
        return std::nullopt;
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, hash);
    // sodium_bin2hex also writes a terminating zero, so it needs 65 bytes, and the string is cut
    // back to 64.
    std::string hex(sizeof hash * 2 + 1, '\0');
    sodium_bin2hex(hex.data(), hex.size(), hash, sizeof hash);
    hex.resize(sizeof hash * 2);
    // Only the last path component is kept, so the directory given on the command line never
    // appears in the manifest.
    return File{path.filename().string(), std::to_string(size), hex};
}

int keygen(const fs::path &path)
{
    // The pair is made before the file is opened, so every exit below wipes the secret key first.
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);

    // "x": never overwrite a key that may already sign published releases.
    std::FILE *file = std::fopen(path.string().c_str(), "wx");
    if (!file) {
        sodium_memzero(secretKey, sizeof secretKey);
        std::cerr << "quorvel-sign: cannot create " << path << " (does it exist already?)\n";
        return 1;
    }
    std::error_code ignored;
    // Restricts the new file to its owner; a failure is ignored rather than stopping the key from
    // being written.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write, ignored);
    // The key is written as base64 with a newline, which readSecretKey skips when decoding.
    std::string text = toBase64(secretKey, sizeof secretKey) + "\n";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    sodium_memzero(text.data(), text.size());
    sodium_memzero(secretKey, sizeof secretKey);
    // A partly written file is removed, because with "wx" it would otherwise stop a later keygen
    // from creating the same path.
    if (!written || !closed) {
        std::error_code removed;
        fs::remove(path, removed);
        std::cerr << "quorvel-sign: cannot write " << path << "\n";
        return 1;
    }
    // The public key is printed only once the secret key is stored.
    std::cout << toBase64(publicKey, sizeof publicKey) << "\n";
    return 0;
}

int printPublic(const std::string &source)
{
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (!readSecretKey(source, secretKey)) {
        std::cerr << "quorvel-sign: no secret key in " << source << "\n";
        return 1;
    }
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    // libsodium's Ed25519 secret key carries the public key in its last 32 bytes, which this call
    // copies out.
    crypto_sign_ed25519_sk_to_pk(publicKey, secretKey);
    sodium_memzero(secretKey, sizeof secretKey);
    std::cout << toBase64(publicKey, sizeof publicKey) << "\n";
    return 0;
}

int makeManifest(const std::vector<std::string> &args)
{
    Manifest manifest;
    std::vector<fs::path> paths;
    // Options and file names may be mixed in any order; a repeated option keeps its last value,
    // and the files keep the order given.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &arg = args[i];
        const bool option =
            arg == "--version" || arg == "--release" || arg == "--expires" || arg == "--notes" || arg == "--flag";
        // Checked before args[++i], so an option at the very end never reads past the vector.
        if (option && i + 1 == args.size()) {
            std::cerr << "quorvel-sign: " << arg << " needs a value\n";
            return 2;
        }
        if (arg == "--version")
            manifest.version = args[++i];
        else if (arg == "--release")
            manifest.release = args[++i];
        else if (arg == "--expires")
            manifest.expires = args[++i];
        else if (arg == "--notes")
            manifest.notes = args[++i];
        else if (arg == "--flag")
            manifest.flag = args[++i];
        else if (arg.rfind("--", 0) == 0) {
            std::cerr << "quorvel-sign: unknown option " << arg << "\n";
            return 2;
        } else
            paths.emplace_back(arg);
    }
    // A date-only expiry is taken as midnight UTC: YYYY-MM-DD becomes YYYY-MM-DDT00:00:00Z, and
    // any other form is left for problem() to judge.
    if (matches(manifest.expires, "dddd-dd-dd"))
        manifest.expires += "T00:00:00Z";
    // The first unreadable file or unplain name stops the run with exit code 1 and prints no
    // manifest.
    for (const fs::path &path : paths) {
        auto file = describe(path);
        if (!file) {
            std::cerr << "quorvel-sign: cannot read " << path << "\n";
            return 1;
        }
        if (!isPlainFileName(file->name)) {
            std::cerr << "quorvel-sign: \"" << file->name
                      << "\" is not a plain file name (no \"..\", \":\", \",\", \"|\" or control character)\n";
            return 1;
        }
        manifest.files.push_back(std::move(*file));
    }
    if (const std::string problem = manifest.problem(); !problem.empty()) {
        std::cerr << "quorvel-sign: " << problem << "\n";
        usage();
        return 2;
    }
    // The output is exactly the text parseManifest accepts, so it can be redirected to a file and
    // passed to sign unchanged.
    std::cout << manifest.text();
    return 0;
}

int sign(const std::string &keySource, const fs::path &manifestPath)
{
    // The manifest is read and validated before the key, so a rejected manifest never causes the
    // secret key to be loaded.
    const auto text = readText(manifestPath);
    if (!text) {
        std::cerr << "quorvel-sign: cannot read " << manifestPath << "\n";
        return 1;
    }
    const auto manifest = parseManifest(*text);
    if (!manifest) {
        std::cerr << "quorvel-sign: " << manifestPath
                  << " is not a release manifest as quorvel-sign manifest writes it; nothing signed\n";
        return 1;
    }
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (!readSecretKey(keySource, secretKey)) {
        std::cerr << "quorvel-sign: no secret key in " << keySource << "\n";
        return 1;
    }
    unsigned char signature[crypto_sign_BYTES];
    // The detached 64-byte signature covers the file's bytes, which the parse has already shown
    // equal the canonical text.
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(text->data()), text->size(),
                         secretKey);
    sodium_memzero(secretKey, sizeof secretKey);

    // version|files|notes|flag|signature|manifest: the plain fields repeat the manifest.
    std::string names;
    // Names are joined with commas, which no file name may contain, so the list splits back
    // without ambiguity; isCleanValue keeps "|" out of every plain field.
    for (const File &file : manifest->files)
        names += (names.empty() ? "" : ",") + file.name;
    std::cout << manifest->version << '|' << names << '|' << manifest->notes << '|' << manifest->flag << '|'
              << toBase64(signature, sizeof signature) << '|'
              << toBase64(reinterpret_cast<const unsigned char *>(text->data()), text->size());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // sodium_init must succeed before any key generation or signing below.
    if (sodium_init() < 0) {
        std::cerr << "quorvel-sign: libsodium cannot start\n";
        return 1;
    }
    // Commands are matched by exact argument count, except manifest, which needs at least one
    // argument; exit code 2 means bad usage, 1 means a failure while working, and 0 means success.
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "keygen")
        return keygen(args[1]);
    if (args.size() == 2 && args[0] == "public")
        return printPublic(args[1]);
    if (args.size() >= 2 && args[0] == "manifest")
        return makeManifest(std::vector<std::string>(args.begin() + 1, args.end()));
    if (args.size() == 3 && args[0] == "sign")
        return sign(args[1], args[2]);
    usage();
    return 2;
}
