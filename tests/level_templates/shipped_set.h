// The shipped level folder, loaded once for the whole test program.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "game/level/level_loader.h"

inline const LevelLibrary& Shipped() {
    static LevelLibrary l = [] {
        LevelLibrary lib;
        std::string error;
        EXPECT_TRUE(lib.LoadFrom(std::string(BALLMAZE_ASSET_DIR) + "/levels", &error)) << error;
        return lib;
    }();
    return l;
}
