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

    // Takes the lock on `dir` (its file "ballmaze.lock"); false with a message when another
    // process holds it or the lock file cannot be made.
    bool Acquire(const std::string& dir, std::string& error);

private:
    int fd_ = -1;
};

} // namespace app
