// --watch-levels: the templates folder is read again when one of its files changes. A folder
// that loads replaces the world's library and the level on screen is rebuilt from it; a broken
// one leaves the game playing the last good set and shows the loader's message on screen until
// the files load again.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "engine/core/world.h"
#include "game/level/level_loader.h"

namespace engine {
class Node;
class Text;
}

namespace app {

class LevelsReload : public engine::System {
public:
    // Watches `dir`; `pollSeconds` of real time between looks at the folder.
    static LevelsReload* Install(engine::World& world, std::string dir, double pollSeconds = 0.5);
    LevelsReload(std::string dir, double pollSeconds);

    void EndFrame(engine::World& world) override;
    // Looks at the folder now: true when something changed (and was loaded or refused).
    bool CheckNow(engine::World& world);

    // Shows a folder's load error (the first load's, at start-up) until the files load.
    void Refuse(engine::World& world, const std::string& message);
    // The loader's message while the folder does not load; empty while it does.
    const std::string& Error() const { return error_; }
    int Reloads() const { return reloads_; }
    // The text the error is shown in (built on the first error).
    const engine::Text* ErrorText() const { return errorText_; }

private:
    using Stamp = std::map<std::string, std::pair<std::filesystem::file_time_type, uintmax_t>>;
    Stamp Look() const;

    std::string dir_;
    double pollSeconds_;
    double sincePoll_ = 0;
    Stamp seen_;
    std::string error_;
    int reloads_ = 0;
    // The library before the last reload: a level being torn down may still point into it.
    std::optional<LevelLibrary> retired_;
    engine::Node* errorRoot_ = nullptr;
    engine::Text* errorText_ = nullptr;
};

} // namespace app
