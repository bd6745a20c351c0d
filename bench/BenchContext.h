#pragma once

#include "app/cli/CommandContext.h"

namespace quorvel::bench {

// Every part a command works on, without a window; questions are answered Yes, messages dropped.
using BenchContext = CommandContext;

} // namespace quorvel::bench
