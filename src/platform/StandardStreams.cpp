#include "platform/StandardStreams.h"

#include <cerrno>
#include <cstdio>
#include <vector>

#include <unistd.h>

#include <sodium.h>

namespace quorvel::platform {

namespace {

void wipeBytes(std::vector<char> &bytes)
{
    if (bytes.capacity() > 0)
        sodium_memzero(bytes.data(), bytes.capacity());
}

} // namespace

SecretLine readSecretLine(int handle, std::size_t maxBytes)
{
    SecretLine result;
    // Room for the whole line is taken at once, so that the bytes are never copied on growing.
    std::vector<char> line;
    line.reserve(maxBytes + 1);
    bool ended = false;
    while (!ended) {
        char c = 0;
        const ssize_t got = ::read(handle, &c, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            result.outcome = SecretLine::Outcome::Failed;
            wipeBytes(line);
            return result;
        }
        if (got == 0 || c == '\n') {
            ended = true;
        } else if (line.size() == maxBytes) {
            result.outcome = SecretLine::Outcome::TooLong;
            wipeBytes(line);
            return result;
        } else {
            line.push_back(c);
        }
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    result.text = Secret::fromBytes(QByteArrayView(line.data(), static_cast<qsizetype>(line.size())));
    wipeBytes(line);
    result.outcome = SecretLine::Outcome::Read;
    return result;
}

bool finishStandardOutput()
{
    if (std::fflush(stdout) != 0)
        return false;
    // Closing a second handle of the same file asks the system for errors it reports only on close
    // (network file systems write back then), and leaves standard output open for the C runtime.
    const int copy = ::dup(STDOUT_FILENO);
    if (copy < 0)
        return errno == EBADF; // no standard output at all: nothing was lost
    return ::close(copy) == 0 || errno == EINTR;
}

} // namespace quorvel::platform
