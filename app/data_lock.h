// One running copy of the game per data folder. Each copy keeps the store's values in memory and writes back
// what it changed, so two copies on one folder would undo each other's progress. The lock is an exclusive
// flock on "<data folder>/lock", held while the process lives: the kernel drops it on any exit, a kill
// included, so a crashed run never leaves a stale lock behind.
#pragma once
#include <string>

namespace app {

class DataFolderLock {
public:
    enum class Result {
        Held,        // this run owns the folder
        Busy,        // another running copy holds it
        NoLock,      // no lock file can be made (a read-only folder, where nothing is written anyway)
    };
    DataFolderLock() = default;
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // `why` says what went wrong for Busy and NoLock.
    Result acquire(const std::string& folder, std::string& why);

private:
    int fd_ = -1;
};

}  // namespace app
