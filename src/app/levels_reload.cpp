/*
 * Polls a folder of level templates and swaps a changed set into the running game. EndFrame counts
 * real time and calls CheckNow, which compares a fresh stamp from Look with the last one seen,
 * loads the folder into a separate library, and then either replaces the world's library and
 * resets the game or passes the message to Refuse. The library in play is untouched until the new
 * one has loaded completely.
 */
#include "app/levels_reload.h"

#include <cstdio>
#include <system_error>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui.h"
#include "game/flow/game_manager.h"
#include "game/level/level_manager.h"

namespace app {

LevelsReload* LevelsReload::Install(engine::World& world, std::string dir, double pollSeconds) {
    if (LevelsReload* r = world.GetSystem<LevelsReload>()) return r;
    return world.AddSystem<LevelsReload>(std::move(dir), pollSeconds);
}

LevelsReload::LevelsReload(std::string dir, double pollSeconds) : dir_(std::move(dir)), pollSeconds_(pollSeconds) {
    // The files present at construction are the baseline, so only later changes cause a reload.
    seen_ = Look();
}

// Keyed by file name in a sorted map, so two looks compare equal whatever order the folder is
// listed in. Additions, removals and renames of .json files show up as changes too.
LevelsReload::Stamp LevelsReload::Look() const {
    Stamp s;
    std::error_code ec;
    // Stepped with an error code: a folder that changes or goes while it is read is no exception.
    for (std::filesystem::directory_iterator it(dir_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::directory_entry& e = *it;
        if (e.path().extension() != ".json") continue;
        std::error_code fe;
        auto t = e.last_write_time(fe);
        auto size = e.file_size(fe);
        if (!fe) s[e.path().filename().string()] = {t, size};
    }
    return s;
}

void LevelsReload::EndFrame(engine::World& world) {
    // Real time: a designer's save is seen within the poll time whatever the frame rate.
    sincePoll_ += world.GetTime().realDeltaTime;
    if (sincePoll_ < pollSeconds_) return;
    sincePoll_ = 0;
    CheckNow(world);
}

bool LevelsReload::CheckNow(engine::World& world) {
    Stamp now = Look();
    if (now == seen_) return false;
    // Stored before the load is tried, so a broken set is refused once and not again at each poll;
    // the next attempt waits for another change in the folder.
    seen_ = std::move(now);
    LevelLibrary fresh;
    std::string message;
    if (!fresh.LoadFrom(dir_, &message)) {
        Refuse(world, message);
        return true;
    }
    // Counted now because the library is moved away on the next line.
    const size_t templates = fresh.All().size();
    retired_ = LevelLibrary::Replace(world, std::move(fresh));
    error_.clear();
    if (errorRoot_) errorRoot_->SetActive(false);
    ++reloads_;
    // The level on screen is built again at the same number: with the lists unchanged that is the
    // same template, now as the file says.
    if (LevelManager* lm = LevelManager::instance(world)) lm->UseLibrary(LevelLibrary::Get(world));
    if (GameManager* gm = GameManager::instance(world)) gm->Reset();
    std::printf("watch-levels: reloaded %zu templates from %s\n", templates, dir_.c_str());
    std::fflush(stdout);
    return true;
}

void LevelsReload::Refuse(engine::World& world, const std::string& message) {
    engine::Log::Error("watch-levels: ", message);
    std::printf("watch-levels: %s\n", message.c_str());
    std::fflush(stdout);
    error_ = message;
    // Built once and then only hidden or shown, so later errors reuse the same nodes; surviving
    // stage loads keeps the two stored pointers usable.
    if (!errorRoot_) {
        engine::Canvas* canvas = engine::CreateCanvas(world, "Level error", 1100);
        errorRoot_ = canvas->GetNode();
        errorRoot_->SetSurviveStageLoads();
        engine::Image* back = engine::CreateImage(world, "Back", errorRoot_, engine::UiShape::Rect,
                                                  {0.15f, 0.02f, 0.02f, 0.88f}, {0, 0}, {1000, 300});
        back->SetRaycastTarget(false);
        back->GetNode()->GetComponent<engine::RectTransform>()->Set({0, 1}, {1, 1}, {0.5f, 1}, {0, -140}, {0, 300});
        errorText_ = engine::CreateText(world, "Message", back->GetNode(), "", 38, {0, 0}, {1000, 300},
                                        {1.0f, 0.85f, 0.8f, 1});
        errorText_->GetNode()->GetComponent<engine::RectTransform>()->Stretch(30, 20, 30, 20);
        errorText_->SetAlignment(engine::TextAlign::UpperLeft);
        errorText_->SetWrap(true);
        errorText_->SetRaycastTarget(false);
    }
    errorText_->SetText("Level file refused (the game plays the last good set):\n" + message);
    errorRoot_->SetActive(true);
}

} // namespace app
