#include "app/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace app {

DataDirLock::~DataDirLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the lock
}

bool DataDirLock::Acquire(const std::string& dir, std::string& error) {
    const std::string path = dir + "/ballmaze.lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        // A read-only directory cannot hold the lock file; the game still runs, and the store
        // says for itself that it cannot save.
        if (errno == EROFS || errno == EACCES || errno == EPERM) return true;
        error = "cannot make the lock file " + path + ": " + std::strerror(errno);
        return false;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        close(fd_);
        fd_ = -1;
        error = e == EWOULDBLOCK ? "the data directory " + dir +
                                       " is in use by another running ballmaze; close it first, or start this one "
                                       "with another --data-dir"
                                 : "cannot lock " + path + ": " + std::strerror(e);
        return false;
    }
    return true;
}

} // namespace app
