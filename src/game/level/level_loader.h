// Reading and checking level templates and the index of template lists (assets/levels/).
#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/level/level_template.h"

// Why a template or the index was rejected: the file, the field path ("maze.walls[3].points[1]")
// and what is wrong with it.
struct LevelLoadError {
    std::string file;
    std::string fieldPath;
    std::string reason;
    // "file: fieldPath: reason" (the field path left out when the whole file is at fault).
    std::string Message() const;
};

// Parses one template from its JSON text. `file` names it in errors and gives its name (stem).
bool ParseLevelTemplate(const std::string& jsonText, const std::string& file, LevelTemplate& out,
                        LevelLoadError& error);

namespace engine {
class World;
}

class LevelLibrary {
public:
    // The six lists, in the order of the index file.
    static const std::vector<std::string>& ListNames();

    // The world's library: the one installed in it, else the shipped one
    // (BALLMAZE_ASSET_DIR/levels), loaded into the world on first use. A broken asset set is
    // logged and leaves every list empty. Without a world: the running world's (tools, tests).
    static const LevelLibrary& Get(engine::World& world);
    static const LevelLibrary& Get();
    // Gives the world this library (the app's, read from BALLMAZE_LEVELS_DIR or the assets).
    static void Install(engine::World& world, LevelLibrary library);
    // Installs `library` and hands back the one it replaces (empty if none), so that templates a
    // level still points to outlive the swap for as long as the caller keeps it (reloading).
    static LevelLibrary Replace(engine::World& world, LevelLibrary library);

    // Loads index.json and every template it names from `dir`; replaces what was loaded before
    // only on success. On failure `error` (if given) receives the message.
    bool LoadFrom(const std::string& dir, std::string* error = nullptr);
    bool LoadFrom(const std::string& dir, LevelLoadError& error);

    // The named list; an empty list for an unknown name.
    const std::vector<const LevelTemplate*>& List(const std::string& listName) const;
    // Template by name (file stem, "start_01") or file name ("start_01.json"); null if absent.
    const LevelTemplate* Find(const std::string& name) const;
    const std::vector<std::unique_ptr<LevelTemplate>>& All() const { return templates_; }

    // Command-line check of a levels folder: 0 when everything loads, 2 (with the message
    // logged and written to stderr) when not.
    static int CheckTemplates(const std::string& dir);

private:
    std::vector<std::unique_ptr<LevelTemplate>> templates_;
    std::map<std::string, std::vector<const LevelTemplate*>> lists_;
};
