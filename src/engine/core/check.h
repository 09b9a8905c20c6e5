// Invariants that hold in every build type, RelWithDebInfo and Release included (unlike assert(),
// which NDEBUG removes): a broken one is a bug, and carrying on past it would only hide where it began.
// ENGINE_CHECK(cond, "what broke") logs the condition, the place and the text, then aborts.
#pragma once
#include <string_view>

namespace engine {
[[noreturn]] void CheckFailed(const char* condition, const char* file, int line, std::string_view what);
}

#define ENGINE_CHECK(cond, what)                                                   \
    do {                                                                           \
        if (!(cond)) [[unlikely]]                                                  \
            ::engine::CheckFailed(#cond, __FILE__, __LINE__, what);                \
    } while (false)
