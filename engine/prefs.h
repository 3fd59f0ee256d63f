// The preference store: 32-bit integers and strings by key, kept in one SQLite file.
// Reads see writes at once; writes reach the file at the latest when commit() runs (the runtime calls it
// at the end of every frame and between scenario commands), in one transaction, and reach the main file
// (out of the write-ahead log) at checkpoint() and when the store closes. A damaged file is moved aside
// (never overwritten) with a log line; the values whose rows are whole go on in a fresh store, and loss()
// says what was reset. A file that can be read but not written (a read-only folder, a full disk) is read and
// used; nothing is saved then, and problem() says why. A file written by a newer version of the game is left
// untouched: play goes on from memory.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace eng {

class Log;

using PrefValue = std::variant<int, std::string>;

// What opening the save had to give up, for the player to be told once.
struct SaveLoss {
    enum Kind {
        None,      // nothing
        Reset,     // some rows were damaged: `keys` were reset, every other value was kept
        Fresh,     // nothing could be kept (not a save, unreadable, another program's file): a new game
        Journal,   // the write-ahead log was damaged, cut, missing or not this save's: recent changes may be missing
    } kind = None;
    std::vector<std::string> keys;   // Reset: the keys reset, as stored (a damaged key may be garbled)
    std::string keptAs;              // where the damaged file (or its log) was kept, "" when nothing was left to keep
};

// Creates every missing folder above `path`, each readable by the user alone (0700).
bool makeParentFolders(const std::string& path, std::string& err);

class PrefStore {
public:
    // path "" keeps everything in memory (tests); log may be null.
    explicit PrefStore(const std::string& path, Log* log = nullptr);
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    static constexpr size_t kMaxKeyBytes = 1024;
    static constexpr size_t kMaxTextBytes = 64 * 1024;

    int getInt(const std::string& key) const;              // 0 when absent (or stored as a string)
    std::string getString(const std::string& key) const;   // "" when absent (or stored as an integer)
    // false (with a log line, nothing changed) for a key or a text above the limits
    bool setInt(const std::string& key, int value);
    bool setString(const std::string& key, const std::string& value);

    void commit();                                          // write pending changes in one transaction
    // commit(), then move everything out of the write-ahead log into the main file and empty the log, so that
    // a log lost or damaged later cannot take confirmed progress with it. The runtime calls it at scene loads.
    void checkpoint();
    bool dirty() const { return !pending_.empty(); }
    const std::map<std::string, PrefValue>& all() const { return values_; }   // every stored key
    const std::string& path() const { return path_; }
    const std::string& movedAside() const { return movedAside_; }  // where a damaged file went, or ""
    // Why changes are not reaching the file ("" while saving works): the store could not be opened for
    // writing, or the last commit failed.
    const std::string& problem() const { return problem_.empty() ? storageProblem_ : problem_; }
    // How many times saving has started failing in this run (problem() turning from "" to a reason).
    int failures() const { return failures_; }
    // The storage under the file failed, or works again with "" (the browser's copy of the save folder).
    void setStorageProblem(const std::string& why);
    const SaveLoss& loss() const { return loss_; }
    std::vector<std::string> unsaved() const;               // keys changed but not in the file

private:
    bool open();                                            // false: the store runs from memory only
    bool openExisting();
    bool openFresh(std::string& err);                       // create the file at path_ and set it up
    bool prepareUpsert(std::string& err);
    // Moves the file aside and starts a fresh store holding `kept` (the values that were whole).
    bool replaceDamaged(const std::string& reason, const std::string& what,
                        std::map<std::string, PrefValue> kept = {}, std::vector<std::string> reset = {});
    bool sidecarsAreFiles();                                // moves aside a -wal, -shm or journal that is not a file
    bool checkJournal();                                    // keeps aside a write-ahead log that will not apply whole
    int writePending(std::string& err);                     // one transaction; an SQLite result code
    void closeDb(bool keepFileAsIs);
    void note(const std::string& line);                     // one log line
    void notSaved(const std::string& why);                  // sets problem() and says so in the log
    void setProblem(const std::string& why);
    bool fits(const std::string& key, const PrefValue& value);
    std::string path_;
    Log* log_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    std::string lastFailure_;                               // last commit failure logged, "" after a success
    std::map<std::string, PrefValue> values_;
    std::map<std::string, PrefValue> pending_;
    std::string movedAside_;
    std::string problem_;
    std::string storageProblem_;
    int failures_ = 0;
    SaveLoss loss_;
};

}  // namespace eng
