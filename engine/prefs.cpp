// The preference store on top of one SQLite file.
//
// File layout: one table, prefs(key, type, ivalue, svalue, sum); type 0 is an integer kept in ivalue,
// type 1 a string kept in svalue; sum is a checksum of the row's key, type and value. The header carries
// application_id kAppId and user_version kFormat, so a file that belongs to some other program (or to a
// newer game) is recognised and not used. Format 1 files (no sum column) are upgraded when opened.
//
// Checks when a file is opened: SQLite's full integrity_check (the quick check misses rows out of key
// order, which make a later write of that key land beside the old row instead of replacing it), then
// every row's checksum (damage inside a key or a value, which no structural check can see).
//
// Durability: the file runs in WAL mode with synchronous=FULL. A commit appends its pages to the
// -wal file and fsyncs it before sqlite3_step(COMMIT) returns, so once commit() has returned the
// change survives the process being killed (the bytes are with the kernel) and also a power cut
// (they are on the disk). A torn WAL append is ignored on the next open thanks to the per-frame
// checksums, so a kill in the middle of a commit loses that commit and nothing else. WAL is chosen
// over a DELETE journal because a commit costs one fsync instead of three (journal, database,
// directory), which matters when the runtime commits at the end of a frame. If the file system
// refuses WAL (no shared memory support), the store falls back to a DELETE journal, still with
// synchronous=FULL, which is just as safe, only slower.
#include "engine/prefs.h"

#include "engine/log.h"

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "engine/prefs_detail.h"

namespace eng {

using namespace prefs_detail;

PrefStore::PrefStore(const std::string& path, Log* log) : path_(path), log_(log) {
    if (!path_.empty()) open();
}

PrefStore::~PrefStore() {
    commit();
    closeDb(false);
}

int PrefStore::getInt(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    const int* v = std::get_if<int>(&it->second);
    return v ? *v : 0;
}

std::string PrefStore::getString(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return "";
    const std::string* v = std::get_if<std::string>(&it->second);
    return v ? *v : "";
}

bool PrefStore::fits(const std::string& key, const PrefValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    if (key.size() <= kMaxKeyBytes && (!text || text->size() <= kMaxTextBytes)) return true;
    if (key.size() > kMaxKeyBytes)
        note("a key of " + std::to_string(key.size()) + " bytes was not stored; keys are at most " +
             std::to_string(kMaxKeyBytes) + " bytes");
    else
        note("the text for '" + shown(key) + "' (" + std::to_string(text->size()) + " bytes) was not stored; texts are at most " +
             std::to_string(kMaxTextBytes) + " bytes");
    return false;
}

bool PrefStore::setInt(const std::string& key, int value) {
    if (!fits(key, value)) return false;
    values_[key] = value;
    pending_[key] = value;
    return true;
}

bool PrefStore::setString(const std::string& key, const std::string& value) {
    if (!fits(key, value)) return false;
    values_[key] = value;
    pending_[key] = value;
    return true;
}

std::vector<std::string> PrefStore::unsaved() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : pending_) keys.push_back(key);
    return keys;
}

void PrefStore::note(const std::string& line) {
    if (log_) log_->write("Preferences: " + line);
}

void PrefStore::closeDb(bool keepFileAsIs) {
    if (!db_) return;
    sqlite3_finalize(upsert_);
    upsert_ = nullptr;
    if (keepFileAsIs) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
}

bool PrefStore::openFresh(std::string& err) {
    if (!makeParentFolders(path_, err) || !createEmpty(path_, err)) return false;
    const Opened o = openFile(path_, db_);
    if (o.kind != Opened::Ok) {
        err = o.reason;
        return false;
    }
    if (!o.values.empty()) {  // someone else filled the file between our create and open
        closeDb(false);
        err = "the file was changed by another program";
        return false;
    }
    return prepareUpsert(err);
}

bool PrefStore::prepareUpsert(std::string& err) {
    const char* sql = "INSERT OR REPLACE INTO prefs(key, type, ivalue, svalue, sum) VALUES(?1, ?2, ?3, ?4, ?5)";
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) == SQLITE_OK) return true;
    err = sqlError(db_);
    closeDb(false);
    return false;
}

// A -wal, -shm or journal that is not a regular file (a link would take SQLite's writes out of the data
// folder, a FIFO would hang it) is moved aside; the save itself is then opened as usual.
bool PrefStore::sidecarsAreFiles() {
    for (const char* s : kSidecars) {
        const std::string side = path_ + s;
        const std::string what = notAFile(side);
        if (what.empty()) continue;
        int e = 0;
        std::string to;
        bool moved = false;
        for (int n = 1; !moved; ++n) {
            to = freeAsideName(side, n);
            if (to.empty()) break;
            moved = renameNoReplace(side, to, e);
            if (!moved && e != EEXIST) break;
        }
        if (!moved) {
            notSaved(side + " is " + what + ", not a file, and cannot be moved aside (" +
                     (to.empty() ? "no free name" : std::strerror(e)) + "); left it untouched");
            return false;
        }
        note(side + " was " + what + ", not a file; moved it to " + to);
    }
    return true;
}

// Before SQLite opens the file and replays its write-ahead log: a log that will not apply whole (damaged, cut
// or missing, where the log's index says it held more) is kept aside with the file, and SQLite then applies
// what it can; a log that does not belong to the file is moved aside before SQLite could replay it into the
// file. Either way the player is told.
bool PrefStore::checkJournal() {
    const bool mainExists = exists(path_);
    const JournalCheck c = checkJournalFiles(path_, mainExists);
    if (c.kind == JournalCheck::Fine) return true;
    int n = 1;
    const std::string to = freeAsideName(path_, n);
    std::string err = to.empty() ? "no free .damaged-<N> name" : "";
    bool kept = !to.empty() && (!mainExists || copyFile(path_, to, err));
    for (const char* s : {"-wal", "-shm"}) {
        if (!kept || !exists(path_ + s)) continue;
        if (c.kind == JournalCheck::Foreign) {
            int e = 0;
            kept = renameNoReplace(path_ + s, to + s, e);
            if (!kept) err = errnoText("cannot move its " + std::string(s) + " file", e);
        } else {
            kept = copyFile(path_ + s, to + s, err);
        }
    }
    if (!kept) {
        notSaved(path_ + ": " + c.reason + ", and it cannot be kept aside (" + err + "); left it untouched");
        return false;
    }
    loss_.kind = SaveLoss::Journal;
    loss_.keptAs = to;
    note(path_ + ": " + c.reason + "; " + (c.kind == JournalCheck::Foreign ? "moved it" : "kept a copy of the save and its log") +
         " to " + to + (c.kind == JournalCheck::Foreign ? ", and opened the save without it" : ", and opened what applies of it"));
    return true;
}

bool PrefStore::open() {
    if (!sidecarsAreFiles()) return false;
    const std::string what = notAFile(path_);
    if (!what.empty() && what != "a folder")
        return replaceDamaged("it is " + what + ", not a file", "cannot be used");
    if (!exists(path_)) {
        std::string err;
        if (!checkJournal()) return false;
        if (openFresh(err)) return true;
        notSaved("cannot create " + path_ + " (" + err + ")");
        return false;
    }
    const Header h = readHeader(path_);
    if (h.sqlite && std::int32_t(h.appId) == kAppId && h.userVersion > std::uint32_t(kFormat)) {
        notSaved(path_ + " was saved by a newer version of the game (format " + std::to_string(h.userVersion) +
                 "); left it untouched");
        return false;
    }
    if (!h.damage.empty()) {
        Opened o = salvageCopy(path_, h.damage);
        return replaceDamaged(o.reason, "is damaged", std::move(o.values), std::move(o.reset));
    }
    if (!checkJournal()) {
        // Show what the file holds without touching it or its log.
        sqlite3* reader = nullptr;
        Opened r = openFile(path_, reader, true, true);
        if (r.kind == Opened::Ok) values_ = std::move(r.values);
        return false;
    }
    return openExisting();
}

bool PrefStore::openExisting() {
    struct stat logFile;
    const bool logged = ::lstat((path_ + "-wal").c_str(), &logFile) == 0 && logFile.st_size > 0;
    Opened o = openFile(path_, db_);
    switch (o.kind) {
    case Opened::Ok: {
        values_ = std::move(o.values);
        std::string err;
        if (prepareUpsert(err)) {
            // What a killed run left in the write-ahead log goes into the main file now, and the log starts
            // empty: no frame of an earlier run stays behind in it.
            if (logged) checkpoint();
            return true;
        }
        notSaved("cannot write to " + path_ + " (" + err + ")");
        return false;
    }
    case Opened::ReadOnly:
    case Opened::Unavailable: {
        // A read-only folder, a full disk or a file we may not write: the saved progress is still shown.
        sqlite3* reader = nullptr;
        Opened r = openFile(path_, reader, true);
        struct stat wal;
        if (r.kind == Opened::Unavailable && (::stat((path_ + "-wal").c_str(), &wal) != 0 || wal.st_size == 0))
            r = openFile(path_, reader, true, true);
        if (r.kind == Opened::Ok) {
            values_ = std::move(r.values);
            notSaved(path_ + " cannot be written (" + o.reason + "); showing its saved progress");
            return false;
        }
        if (r.kind == Opened::Damaged || r.kind == Opened::Foreign)
            return replaceDamaged(r.reason, r.kind == Opened::Damaged ? "is damaged" : "cannot be used", std::move(r.values),
                                  std::move(r.reset));
        if (r.kind == Opened::Newer) {
            notSaved(path_ + " was saved by a newer version of the game; left it untouched");
            return false;
        }
        notSaved("cannot open " + path_ + " (" + o.reason + "); left it untouched");
        return false;
    }
    case Opened::Newer:
        notSaved(path_ + " " + o.reason.substr(o.reason.find("was saved")) + "; left it untouched");
        return false;
    case Opened::Damaged:
        return replaceDamaged(o.reason, "is damaged", std::move(o.values), std::move(o.reset));
    case Opened::Foreign:
        return replaceDamaged(o.reason, "cannot be used");
    }
    return false;
}

void PrefStore::setProblem(const std::string& why) {
    if (problem().empty() && !why.empty()) ++failures_;
    problem_ = why;
}

void PrefStore::setStorageProblem(const std::string& why) {
    if (problem().empty() && !why.empty()) ++failures_;
    if (why != storageProblem_) note(why.empty() ? "the save's storage works again" : why);
    storageProblem_ = why;
}

void PrefStore::notSaved(const std::string& why) {
    setProblem(why);
    note(why + "; progress will not be saved");
}

bool PrefStore::replaceDamaged(const std::string& reason, const std::string& what, std::map<std::string, PrefValue> kept,
                               std::vector<std::string> reset) {
    closeDb(true);
    std::string keptText;
    if (!kept.empty()) {
        keptText = "; kept " + std::to_string(kept.size()) + (kept.size() == 1 ? " value" : " values");
        if (!reset.empty()) {
            keptText += ", reset";
            for (size_t i = 0; i < reset.size() && i < 20; ++i)
                keptText += (i ? ", " : " ") + (reset[i].empty() ? std::string("what could not be read") : "'" + shown(reset[i]) + "'");
            if (reset.size() > 20) keptText += " and " + std::to_string(reset.size() - 20) + " more";
        }
    }
    loss_.kind = kept.empty() ? SaveLoss::Fresh : reset.empty() ? SaveLoss::None : SaveLoss::Reset;
    loss_.keys = kept.empty() ? std::vector<std::string>{} : std::move(reset);
    // The values that were whole go on in memory whatever happens to the file.
    values_ = kept;
    pending_ = std::move(kept);
    std::string err;
    const std::string to = moveAside(path_, err);
    if (to.empty()) {
        notSaved(path_ + " " + what + " (" + reason + ") and could not be moved aside (" + err + "); left it untouched" + keptText);
        return false;
    }
    movedAside_ = to;
    loss_.keptAs = to;
    if (!openFresh(err)) {
        notSaved(path_ + " " + what + " (" + reason + "); moved it to " + to + " but cannot start a fresh store (" + err + ")" +
                 keptText);
        return false;
    }
    note(path_ + " " + what + " (" + reason + "); moved it to " + to + " and started a fresh store" + keptText);
    commit();
    return true;
}

int PrefStore::writePending(std::string& err) {
    int rc = exec(db_, "BEGIN IMMEDIATE");
    for (auto it = pending_.begin(); rc == SQLITE_OK && it != pending_.end(); ++it) {
        sqlite3_reset(upsert_);
        sqlite3_bind_text(upsert_, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC);
        if (const int* i = std::get_if<int>(&it->second)) {
            sqlite3_bind_int(upsert_, 2, kTypeInt);
            sqlite3_bind_int(upsert_, 3, *i);
            sqlite3_bind_null(upsert_, 4);
        } else {
            const std::string& s = std::get<std::string>(it->second);
            sqlite3_bind_int(upsert_, 2, kTypeString);
            sqlite3_bind_null(upsert_, 3);
            sqlite3_bind_text(upsert_, 4, s.data(), static_cast<int>(s.size()), SQLITE_STATIC);
        }
        sqlite3_bind_int64(upsert_, 5, rowSum(it->first, it->second));
        rc = sqlite3_step(upsert_);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc == SQLITE_OK) rc = exec(db_, "COMMIT");
    if (rc == SQLITE_OK) return rc;
    err = sqlError(db_);  // before the rollback replaces it
    if (!sqlite3_get_autocommit(db_)) exec(db_, "ROLLBACK");
    return rc;
}

void PrefStore::commit() {
    if (pending_.empty()) return;
    if (!db_) {
        // Memory only by request: nothing to write. A store that failed to open keeps its changes
        // pending, so dirty() keeps telling the truth: they are not saved.
        if (path_.empty()) pending_.clear();
        return;
    }
    std::string failure;
    int rc = writePending(failure);
    if (rc != SQLITE_OK && isDamage(rc)) {
        // The file went bad under us. Everything is still in memory: set it aside and write it all afresh.
        const SaveLoss before = loss_;
        if (!replaceDamaged(failure, "became damaged while in use", values_)) return;
        loss_ = before;   // nothing was lost: every value is written afresh
        rc = writePending(failure);
    }
    if (rc == SQLITE_OK) {
        pending_.clear();
        if (!lastFailure_.empty()) note("saving to " + path_ + " works again");
        lastFailure_.clear();
        problem_.clear();
        return;
    }
    if (failure != lastFailure_) note("could not save to " + path_ + " (" + failure + "); will try again");
    lastFailure_ = failure;
    setProblem("could not save to " + path_ + " (" + failure + ")");
}

void PrefStore::checkpoint() {
    commit();
    if (!db_ || dirty()) return;
    int logPages = 0, copied = 0;
    const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logPages, &copied);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY) note("could not copy the write-ahead log into " + path_ + " (" + sqlError(db_) + ")");
}

}  // namespace eng
