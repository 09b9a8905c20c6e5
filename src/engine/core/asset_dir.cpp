#include "engine/core/asset_dir.h"

namespace engine {

std::string AssetDirFor(const std::filesystem::path& exe, const std::string& builtIn) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The file every run reads first marks a complete install, not just a stray folder.
    fs::path installed = exe.parent_path().parent_path() / "share" / "ballmaze" / "assets";
    if (!exe.empty() && fs::is_regular_file(installed / "levels" / "index.json", ec))
        return installed.lexically_normal().string();
    return builtIn;
}

const std::string& AssetDir(const std::string& builtIn) {
    static const std::string dir = [&] {
        std::error_code ec;
        std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
        return AssetDirFor(ec ? std::filesystem::path() : exe, builtIn);
    }();
    return dir;
}

} // namespace engine
