// Where the game's data (assets/) is read from. A build runs from its tree and reads the sources'
// assets; an installed program (<prefix>/bin/ballmaze) reads <prefix>/share/ballmaze/assets, found
// from where the program itself lies, so a package or a `cmake --install` into any prefix works
// without the source tree.
#pragma once
#include <filesystem>
#include <string>

namespace engine {

// The installed assets next to `exe` when they are there, else `builtIn`.
std::string AssetDirFor(const std::filesystem::path& exe, const std::string& builtIn);
// AssetDirFor(the running program, builtIn), looked up once per process.
const std::string& AssetDir(const std::string& builtIn);

} // namespace engine
