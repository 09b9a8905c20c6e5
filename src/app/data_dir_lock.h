// An exclusive lock on a data directory for as long as the game runs, so that two games never
// write one progress file in turn (each would save its own older state over the other's).
#pragma once
#include <string>

namespace app {

class DataDirLock {
public:
    DataDirLock() = default;
    ~DataDirLock();
    DataDirLock(const DataDirLock&) = delete;
    DataDirLock& operator=(const DataDirLock&) = delete;

    // Takes the lock on `dir`: its file "ballmaze.lock", and one in the user's runtime directory
    // ($XDG_RUNTIME_DIR, else /tmp/ballmaze-<uid>) named by the directory's device and inode, which
    // also holds where the directory takes no files (read-only) and meets a game that started
    // before it did. False with a message when another process holds either, or when neither can
    // be made.
    bool Acquire(const std::string& dir, std::string& error);
    // The lock file outside the directory ("" when there is none).
    const std::string& RuntimeLockPath() const { return runtimePath_; }

private:
    int fd_ = -1;
    int runtimeFd_ = -1;
    std::string runtimePath_;
};

} // namespace app
