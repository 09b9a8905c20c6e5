// Helpers of the storage tests: a scratch directory per test and a capture of log lines.
#pragma once
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.h"

namespace storage_test {

namespace fs = std::filesystem;

// BALLMAZE_TEST_TMP/storage/<suite>.<test>, emptied before the test.
inline fs::path ScratchDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    fs::path dir = fs::path(BALLMAZE_TEST_TMP) / "storage" / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

inline std::string ReadBytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct LoggedLine {
    engine::LogLevel level;
    std::string text;
};

// Captures log lines while alive.
class LogCapture {
public:
    LogCapture() {
        engine::Log::SetSink([this](engine::LogLevel l, std::string_view t) { lines.push_back({l, std::string(t)}); });
    }
    ~LogCapture() { engine::Log::SetSink(nullptr); }
    // Lines at level that contain every one of the parts.
    std::vector<std::string> Find(engine::LogLevel level, const std::vector<std::string>& parts) const {
        std::vector<std::string> out;
        for (const auto& l : lines) {
            if (l.level != level) continue;
            bool all = true;
            for (const auto& p : parts) all = all && l.text.find(p) != std::string::npos;
            if (all) out.push_back(l.text);
        }
        return out;
    }
    std::vector<LoggedLine> lines;
};

// Makes a directory refuse renames: the immutable flag as root, else plain permissions.
// (Also a folder that takes no new files: SQLite cannot make its journal there.)
class LockedDir {
public:
    explicit LockedDir(const fs::path& p) : path_(p) {
        if (geteuid() != 0) {
            locked_ = chmod(p.c_str(), 0555) == 0;
            mode_ = true;
            return;
        }
        int fd = open(p.c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0) return;
        int flags = 0;
        if (ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            locked_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        close(fd);
    }
    ~LockedDir() { Unlock(); }
    void Unlock() {
        if (!locked_) return;
        locked_ = false;
        if (mode_) {
            chmod(path_.c_str(), 0755);
            return;
        }
        int fd = open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0) close(fd);
    }
    bool Locked() const { return locked_; }

private:
    fs::path path_;
    bool locked_ = false;
    bool mode_ = false;
};

} // namespace storage_test
