/*
 * Logs a failed check, flushes all open output streams, since abort() need not, and aborts.
 */
#include "engine/core/check.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/log.h"

namespace engine {

void CheckFailed(const char* condition, const char* file, int line, std::string_view what) {
    Log::Error("check failed: ", condition, " at ", file, ":", line, ": ", what);
    std::fflush(nullptr);
    std::abort();
}

} // namespace engine
