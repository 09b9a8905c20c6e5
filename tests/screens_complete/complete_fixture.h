// The whole game with chosen experiment flags (the video offers are off in the shipped build),
// and helpers that reach into the complete level screen and its leader board.
#pragma once
#include "flow/flow_fixture.h"

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "game/screens/screens.h"

inline app::StageOptions VideoFlags(bool withVideos) {
    app::StageOptions o;
    o.flags.hasNoRV = !withVideos;
    return o;
}

// GameRun with the video offers on or off.
class FlagRun : public GameRun {
public:
    // With a window the stage is drawn into it (look tests); without, the run is headless.
    // On Android the host shows a banner.
    FlagRun(const std::string& name, bool withVideos, engine::Window* window = nullptr, bool android = false)
        : GameRun(FlowTempDir(name) + "/progress.db", android, {}, VideoFlags(withVideos), window) {}
    CompleteLevelScreen& screen() { return *gm().completeLevelScreen; }
    LeaderBoardView& board() { return *world.FindComponent<LeaderBoardView>(true); }
    void Frames(int n) { world.RunFrames(n); }
    // Events of this screen's offer only (other screens offer videos too).
    int Offer(const std::string& name) const {
        int n = 0;
        for (auto& e : kit->events) {
            auto it = e.params.find("location");
            n += e.name == name && it != e.params.end() && std::get<std::string>(it->second) == "MultiplyCoins";
        }
        return n;
    }
    static bool Visible(engine::Node* n) { return n && n->ActiveInTree(); }

    // Plays nothing: sets what the level reached and completes it, as the level would.
    void Complete(int gain, int fill, int stars) {
        gm().StartPlay();
        // The main screen's closing animation brings in the game screen; the level ends later.
        Seconds(1.0);
        EXPECT_TRUE(Visible(gm().gameScreen->GetNode()));
        level()->TotalCount = gain;
        level()->TotalFillCount = fill;
        level()->FilledStarCount = stars;
        gm().CompleteLevel();
    }
    void Click(engine::Node* button) { button->GetComponent<engine::Button>()->Click(); }
};

// Collects log lines while alive.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        engine::Log::SetSink([this](engine::LogLevel, std::string_view t) { lines.emplace_back(t); });
    }
    ~LogCapture() { engine::Log::SetSink(nullptr); }
    bool Has(const std::string& s) const {
        for (auto& l : lines)
            if (l.find(s) != std::string::npos) return true;
        return false;
    }
};
