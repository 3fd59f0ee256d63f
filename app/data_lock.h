// One running copy of the game per data folder. Each copy keeps the store's values in memory and writes back
// what it changed, so two copies on one folder would undo each other's progress. The lock is an exclusive
// flock on the data folder itself, held while the process lives: nothing in the folder can be removed or
// replaced to get around it, and the kernel drops it on any exit, a kill included, so a crashed run never
// leaves a stale lock behind.
#pragma once
#include <string>

namespace app {

class DataFolderLock {
public:
    enum class Result {
        Held,        // this run owns the folder
        Busy,        // another running copy holds it
        NoFolder,    // there is no folder to lock and none can be made: nothing can be saved anyway
        Failed,      // the folder is there but cannot be locked: the game must not run on it
    };
    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // `why` says what went wrong for every result but Held.
    Result acquire(const std::string& folder, std::string& why);

private:
    int fd_ = -1;
};

}  // namespace app
