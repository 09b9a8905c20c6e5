#include "app/data_dir_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace app {
namespace {
std::string InUse(const std::string& dir) {
    return "the data directory " + dir +
           " is in use by another running ballmaze; close it first, or start this one with another --data-dir";
}

// The folder for lock files of this user: made private to them, and refused when someone else's.
std::string RuntimeDir(std::string& why) {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::string base = xdg && *xdg == '/' ? std::string(xdg) + "/ballmaze" : "/tmp/ballmaze-" + std::to_string(getuid());
    if (mkdir(base.c_str(), 0700) != 0 && errno != EEXIST) {
        why = "cannot make " + base + ": " + std::strerror(errno);
        return {};
    }
    struct stat st {};
    if (lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) {
        why = base + " is not a folder of this user's";
        return {};
    }
    return base;
}

// -1 and errno when the lock file cannot be opened; -2 when another process holds it.
int LockFile(const std::string& path, bool mayCreate) {
    int fd = open(path.c_str(), (mayCreate ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return -1;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int e = errno;
        close(fd);
        errno = e;
        return e == EWOULDBLOCK ? -2 : -1;
    }
    return fd;
}
} // namespace

DataDirLock::~DataDirLock() {
    // Closing drops the locks; the files stay (removing one could split two games onto two files).
    if (fd_ >= 0) close(fd_);
    if (runtimeFd_ >= 0) close(runtimeFd_);
}

bool DataDirLock::Acquire(const std::string& dir, std::string& error) {
    const std::string path = dir + "/ballmaze.lock";
    fd_ = LockFile(path, true);
    if (fd_ == -1 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
        // A read-only directory: a lock file already there still takes a lock read-only.
        fd_ = LockFile(path, false);
        if (fd_ == -1) errno = EROFS;
    }
    if (fd_ == -2) {
        error = InUse(dir);
        return false;
    }
    const bool readOnly = fd_ == -1 && (errno == EROFS || errno == EACCES || errno == EPERM || errno == ENOENT);
    if (fd_ == -1 && !readOnly) {
        error = "cannot make the lock file " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    std::string why;
    std::string runtime = stat(dir.c_str(), &st) == 0 ? RuntimeDir(why) : std::string();
    if (!runtime.empty()) {
        runtimePath_ = runtime + "/data-" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
                       std::to_string(static_cast<unsigned long long>(st.st_ino)) + ".lock";
        runtimeFd_ = LockFile(runtimePath_, true);
        if (runtimeFd_ == -2) {
            error = InUse(dir);
            return false;
        }
        if (runtimeFd_ == -1) why = "cannot make " + runtimePath_ + ": " + std::strerror(errno);
    } else if (why.empty()) {
        why = "cannot examine " + dir + ": " + std::strerror(errno);
    }
    if (fd_ < 0 && runtimeFd_ < 0) {
        // Nothing would keep a second game off the same progress file.
        error = "the data directory " + dir + " takes no lock file, and " + why +
                "; start the game with a writable --data-dir, or set XDG_RUNTIME_DIR";
        return false;
    }
    return true;
}

} // namespace app
