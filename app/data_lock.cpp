/*
 * Guards the data folder with a kernel lock on the folder's own descriptor. A successful acquire()
 * leaves that descriptor open in fd_, and the destructor closes it, so the lock lasts as long as
 * the object.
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
    std::string err;
    if (!eng::makeParentFolders(folder + "/lock", err)) {
        why = err;
        return Result::NoFolder;
    }
    // O_CLOEXEC matters because a program started from the game would otherwise inherit the
    // descriptor and keep the lock after the game ended.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        why = "cannot open the data folder " + folder + ": " + std::strerror(errno);
        return errno == ENOENT || errno == ENOTDIR ? Result::NoFolder : Result::Failed;
    }
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, because close() may overwrite errno before it is examined.
        const int e = errno;
        ::close(fd);
        if (e == EWOULDBLOCK) {
            why = "the game is already running on the data folder " + folder +
                  "; close the other copy first, or give this one another folder with --data-dir";
            return Result::Busy;
        }
        why = "cannot lock the data folder " + folder + " (" + std::strerror(e) +
              "), so a second copy of the game could undo this one's progress; give it a local folder with --data-dir";
        return Result::Failed;
    }
    fd_ = fd;
    return Result::Held;
}

}  // namespace app
