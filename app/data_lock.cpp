/*
 * Takes an exclusive, non-blocking flock on the file named lock in the data folder and keeps its
 * descriptor in fd_; acquire reports failure as Busy or NoLock with a reason, and the destructor
 * closes the descriptor, which releases the lock.
 */
#include "app/data_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/prefs.h"

namespace app {

DataFolderLock::~DataFolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

DataFolderLock::Result DataFolderLock::acquire(const std::string& folder, std::string& why) {
    const std::string path = folder + "/lock";
    std::string err;
    if (!eng::makeParentFolders(path, err)) {
        why = err;
        return Result::NoLock;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // flock works on a read-only descriptor too, so a lock file that exists but cannot be written
    // still guards the folder.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ENOSPC)) fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        why = "cannot open " + path + ": " + std::strerror(errno);
        return Result::NoLock;
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // close may overwrite errno, so the error from flock is kept first.
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            why = "the game is already running on the data folder " + folder +
                  "; close the other copy first, or give this one another folder with --data-dir";
            return Result::Busy;
        }
        why = "cannot lock " + path + ": " + std::strerror(e);
        return Result::NoLock;
    }
    fd_ = fd;
    return Result::Held;
}

}  // namespace app
