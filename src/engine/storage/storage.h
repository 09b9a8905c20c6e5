// The game's storage file: one SQLite database that holds the key-value store and the save files.
// Opening checks the file; an unusable one is moved aside (never overwritten) and the game starts
// from defaults.
#pragma once
#include <memory>
#include <string>

#include "engine/storage/key_value_store.h"
#include "engine/storage/save_file_store.h"

namespace engine {

enum class OpenStatus {
    Closed,     // not opened (or Close() ran)
    Opened,     // an existing database passed the check
    Created,    // there was no database (or an empty file): a fresh store
    Recovered,  // the file was not a database or corrupt: moved to MovedAsidePath(), fresh store
    InMemory,   // no file could be used: the store works but is lost when the process ends
    ReadOnly,   // the file was read, or there is none, but it cannot be written or made now:
                // every save tries again
};
const char* OpenStatusName(OpenStatus status);

class Storage {
public:
    Storage();
    ~Storage();  // Close()
    Storage(const Storage&) = delete;
    Storage& operator=(const Storage&) = delete;

    // Opens (creating parent directories and the file as needed) the database at path, after
    // closing any open one. Never fails outright: the worst case is InMemory, which is logged.
    OpenStatus Open(const std::string& path);
    OpenStatus OpenInMemory();
    // Saves the pending key batch, then closes the file. The stores read as empty afterwards.
    void Close();

    OpenStatus Status() const { return status_; }
    bool IsOpen() const { return status_ != OpenStatus::Closed; }
    const std::string& Path() const { return path_; }
    // Where the last Open moved an unusable file (NAME.corrupt-<unix time>); empty otherwise.
    const std::string& MovedAsidePath() const { return movedAside_; }
    // Why progress does not reach the file now (read only, disk full, kept in memory); empty
    // while saves work. A save that succeeds again clears it.
    std::string SaveProblem() const;

    KeyValueStore& Keys() { return keys_; }
    const KeyValueStore& Keys() const { return keys_; }
    SaveFileStore& Saves() { return saves_; }
    const SaveFileStore& Saves() const { return saves_; }

private:
    std::unique_ptr<storage_detail::Connection> conn_;
    KeyValueStore keys_;
    SaveFileStore saves_;
    OpenStatus status_ = OpenStatus::Closed;
    std::string path_;
    std::string movedAside_;
    std::string memoryReason_;  // why Open fell back to memory
};

} // namespace engine
