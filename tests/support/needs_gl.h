// A test that needs a GL context skips where a machine has none, except on CI (CI=true), where a
// missing context means the machine is set up wrong and the screenshots would go unchecked:
// there it fails. Use like GTEST_SKIP(): `if (!opened) SKIP_WITHOUT_GL() << "why";`
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool OnCi() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

#define SKIP_WITHOUT_GL()                                                                                  \
    return ::testing::internal::AssertHelper(                                                              \
               OnCi() ? ::testing::TestPartResult::kFatalFailure : ::testing::TestPartResult::kSkip,       \
               __FILE__, __LINE__, OnCi() ? "no GL context on CI (CI=true)" : "") = ::testing::Message()
