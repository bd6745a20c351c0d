#pragma once

#include <cstddef>
#include <optional>

#include "common/Secret.h"

// The process's standard input and output as the command line needs them beyond what the C++
// streams give: a password read past no buffer, and the final word on whether output arrived.
namespace quorvel::platform {

inline constexpr int standardInputHandle = 0;

struct SecretLine
{
    enum class Outcome { Read, TooLong, Failed };
    Outcome outcome = Outcome::Failed;
    Secret text; // the line without its LF or CRLF, when read
};

// The first line of the file handle, read byte by byte so that nothing past its line end is
// taken from the handle and no copy of it stays in a stream's buffer; the bytes go straight into
// a Secret. A line longer than maxBytes is TooLong (what follows it is not read); end of input
// ends the line.
SecretLine readSecretLine(int handle, std::size_t maxBytes);

// Flushes standard output and has the system confirm that it took every byte (a full disk, a
// closed pipe or a file system that reports late show only now). False when any of it failed.
bool finishStandardOutput();

} // namespace quorvel::platform
