// The preference store: 32-bit integers and strings by key, kept in one SQLite file.
// Reads see writes at once; writes reach the file at the latest when commit() runs (the runtime calls it
// at the end of every frame and between scenario commands), in one transaction. A damaged or unreadable
// file is moved aside (never overwritten) with a log line, and play goes on from a fresh store. A file that
// can be read but not written (a read-only folder, a full disk) is read and used; nothing is saved then, and
// problem() says why.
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
    bool dirty() const { return !pending_.empty(); }
    const std::map<std::string, PrefValue>& all() const { return values_; }   // every stored key
    const std::string& path() const { return path_; }
    const std::string& movedAside() const { return movedAside_; }  // where a damaged file went, or ""
    // Why changes are not reaching the file ("" while saving works): the store could not be opened for
    // writing, or the last commit failed.
    const std::string& problem() const { return problem_; }
    std::vector<std::string> unsaved() const;               // keys changed but not in the file

private:
    bool open();                                            // false: the store runs from memory only
    bool openFresh(std::string& err);                       // create the file at path_ and set it up
    bool prepareUpsert(std::string& err);
    bool replaceDamaged(const std::string& reason, const std::string& what);
    int writePending(std::string& err);                     // one transaction; an SQLite result code
    void closeDb(bool keepFileAsIs);
    void note(const std::string& line);                     // one log line
    void notSaved(const std::string& why);                  // sets problem() and says so in the log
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
};

}  // namespace eng
