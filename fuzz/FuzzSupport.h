#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

// What every fuzz target shares: a private scratch folder and a way to stop with a message.
namespace quorvel::fuzz {

// A folder of this process, made once and empty apart from what the targets put there.
// It lies under $TMPDIR; scripts/fuzz.sh points that at a folder it removes afterwards.
const QString &scratchFolder();

QByteArray bytesOf(const uint8_t *data, size_t size);

bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// A broken promise of the code under test: prints what was expected and aborts, which
// libFuzzer reports as a crash with the input that caused it.
[[noreturn]] void fail(const char *what, const QString &detail = {});

} // namespace quorvel::fuzz

// Like assert, but on in every build type.
#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::quorvel::fuzz::fail(#condition, detail);                                                                 \
    } while (false)
