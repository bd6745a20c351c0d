#pragma once

namespace quorvel::platform {

// Keeps the process's memory, and the book's password in it, out of core files: no core file
// is written (RLIMIT_CORE 0) and the process is not dumpable (which also keeps other programs
// of the same user from attaching to it). True when both took effect.
bool forbidCoreDumps();

} // namespace quorvel::platform
