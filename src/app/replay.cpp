/*
 * Writes a run's input to a text file as it happens, and feeds such a file back. Install writes
 * the start lines; then the finger observer, BeginFrame, Focus and Call add to the same file and
 * running checksum through Line, until Finish adds the end line. ReplayRun goes the other way,
 * applying recorded items in file order before each frame. GameCall serves both sides, so a bot
 * call takes the same path live and replayed.
 */
#include "app/replay.h"

#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/level_watch.h"
#include "app/play_checks.h"
#include "engine/input/finger.h"
#include "engine/render/render_components.h"
#include "engine/storage/key_value_store.h"
#include "engine/ui/ui_system.h"
#include "game/flow/game_manager.h"
#include "game/screens/main_screen.h"

namespace app {
namespace {
using json = nlohmann::json;

// Indexed by the observer's event kind, so the order must match that enum.
const char* kPointerNames[] = {"down", "move", "up"};

// Exact text for floats and doubles: read back, they are the same bits.
std::string Num(double v) {
    char buf[40];
    // 17 significant digits are enough to bring back any double: 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
} // namespace

ReplayRecorder* ReplayRecorder::Install(engine::World& world, const std::string& path, const ReplayStart& start,
                                        std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto* r = world.AddSystem<ReplayRecorder>(world, f, path);
    r->Line("ballmaze-replay " + std::to_string(kReplayFormat));
    r->Line("version " + start.version);
    r->Line("seed " + std::to_string(start.seed));
    r->Line("tick_start " + std::to_string(start.tickStartMs));
    r->Line("platform " + start.platform);
    // The value is already a JSON literal and goes in as it is. The name is dumped as a JSON
    // string with invalid UTF-8 replaced, since dump would otherwise throw on it.
    for (const ReplayStart::Key& k : start.keys) r->Line("key [" + json(k.name).dump(-1, ' ', false, json::error_handler_t::replace) + "," + k.json + "]");
    if (auto* finger = world.GetSystem<engine::Finger>()) {
        // The observer holds a plain pointer to the recorder, so Finish takes it away before the
        // file closes.
        finger->SetObserver([r](engine::Finger::ScriptStep::Kind kind, const engine::Vec2& at) {
            r->Line("p " + std::to_string(r->world_.GetTime().frameCount) + " " + kPointerNames[kind] + " " +
                    Num(at.x) + " " + Num(at.y));
        });
    }
    return r;
}

ReplayRecorder* ReplayRecorder::Of(engine::World& world) { return world.GetSystem<ReplayRecorder>(); }

ReplayRecorder::ReplayRecorder(engine::World& world, std::FILE* file, std::string path)
    : world_(world), file_(file), path_(std::move(path)) {}

// When Finish has not run before this, the file is left without an end line.
ReplayRecorder::~ReplayRecorder() {
    // The world's systems are going: close the file without touching them.
    if (file_) std::fclose(file_);
}

void ReplayRecorder::Failed(const std::string& why) {
    // Only the first reason is kept, and the quit is requested once.
    if (!error_.empty()) return;
    error_ = "the recording " + path_ + " could not be written (" + why + "); it has no end line, so it cannot be replayed";
    std::fprintf(stderr, "ballmaze: %s\n", error_.c_str());
    world_.RequestQuit();  // a run that cannot be recorded is not worth going on with
}

void ReplayRecorder::Line(const std::string& text) {
    // After a failed write nothing more goes in: a file with a hole must never get a valid end line.
    if (!file_ || !error_.empty()) return;
    if (text.size() > kReplayMaxLineBytes) {
        Failed("a record of " + std::to_string(text.size()) + " bytes, longer than a replay reads");
        return;
    }
    std::string line = text + "\n";
    // The newline is part of the checksum, which runs on from line to line.
    crc_ = ReplayCrc32(crc_, line);
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) Failed(std::strerror(errno));
}

void ReplayRecorder::BeginFrame(engine::World& world) {
    // The frame counter has already moved on: what came before this frame was tagged one lower.
    const int64_t before = world.GetTime().frameCount - 1;
    engine::Vec2 size = engine::Camera::ScreenSize(world);
    // size_ starts at (-1,-1), so the first frame writes its size and later ones only a change.
    // Size and back key must come before the f line, because playback applies what it reads up to
    // a frame and then runs it.
    if (size != size_) {
        size_ = size;
        Line("s " + std::to_string(before) + " " + Num(size.x) + " " + Num(size.y));
    }
    if (world.BackPressed()) Line("b " + std::to_string(before));
    Line("f " + Num(world.GetTime().frameDeltaTime) + " " + Num(world.GetTime().realDeltaTime));
    // A killed run keeps what it recorded so far on disk (it cannot be replayed, but it can be read).
    if (world.GetTime().frameCount % 600 == 0 && file_ && error_.empty() && std::fflush(file_) != 0)
        Failed(std::strerror(errno));
}

void ReplayRecorder::Focus(bool on) { Line("focus " + std::to_string(world_.GetTime().frameCount) + (on ? " 1" : " 0")); }

void ReplayRecorder::Call(const std::string& name, const std::string& arg) {
    Line("c " + std::to_string(world_.GetTime().frameCount) + " " + name + (arg.empty() ? "" : " " + arg));
}

bool ReplayRecorder::Finish() {
    // A second call ends here with the first one's result.
    if (!file_) return error_.empty();
    if (auto* finger = world_.GetSystem<engine::Finger>()) finger->SetObserver({});
    const std::string end = "end " + std::to_string(world_.GetTime().frameCount);
    char crc[16];
    // The checksum runs on over the text "end N" too, so a changed frame count also shows; its own
    // digits are left out.
    std::snprintf(crc, sizeof crc, " %08x\n", ReplayCrc32(crc_, end));
    const std::string last = end + crc;
    if (error_.empty() && std::fwrite(last.data(), 1, last.size(), file_) != last.size()) Failed(std::strerror(errno));
    // The data reaches the disk before the run says it recorded.
    if (error_.empty() && std::fflush(file_) != 0) Failed(std::strerror(errno));
    // EINVAL and EROFS mean that the target does not support syncing, as with a pipe, and not that
    // data was lost.
    if (error_.empty() && fsync(fileno(file_)) != 0 && errno != EINVAL && errno != EROFS) Failed(std::strerror(errno));
    // Closed even after a failure, to release the handle; closing can itself report a write error.
    if (std::fclose(file_) != 0 && error_.empty()) Failed(std::strerror(errno));
    file_ = nullptr;
    return error_.empty();
}

void GameCall(engine::World& world, const std::string& name, const std::string& arg) {
    // Recorded before it runs, so anything recorded as a result comes later in the file. A name
    // not listed below is recorded but does nothing.
    if (ReplayRecorder* r = ReplayRecorder::Of(world)) r->Call(name, arg);
    GameManager* gm = GameManager::instance(world);
    if (name == "next_level") {
        if (gm) gm->NextLevel();
    } else if (name == "start_play") {
        // The main screen's click is preferred; the manager starts play directly only when there
        // is no screen.
        if (gm && gm->mainScreen) gm->mainScreen->StartPlayClick();
        else if (gm) gm->StartPlay();
    } else if (name == "give_up") {
        if (LevelWatch* w = LevelWatch::Of(world)) w->GiveUp(world);
    } else if (name == "player") {
        if (LevelWatch* w = LevelWatch::Of(world)) w->SetPlayer(arg);
    }
}

namespace {

// Feeds a recording's items into the world in their order, up to each recorded frame.
class ReplayRun : public FrameFeed {
public:
    ReplayRun(engine::World& world, const Replay& replay, std::FILE* out) : replay_(replay), out_(out) {
        PlayChecks* checks = PlayChecks::Of(world);
        // Finish subtracts the violations from before the replay: 2 now and 5 at the end give 3.
        before_ = checks ? checks->Total() : 0;
        // The callback captures `out` and not `this`, so it does not depend on the feed staying
        // alive. Finish uses the LevelWatch without a null check and relies on this install.
        LevelWatch::Install(world, [out](const LevelRun& r) {
            std::fprintf(out, "%s\n", FormatLevelLine(r).c_str());
            std::fflush(out);
        });
    }

    // Applies items until it meets a Frame, then hands over that frame's steps and returns true.
    // With Size, Pointer, Frame next, one call consumes all three. Items after the last Frame are
    // still applied before it returns false.
    bool Before(FrameDriver& d, FrameRequest& request) override {
        engine::World& world = d.World();
        auto* finger = world.GetSystem<engine::Finger>();
        auto* ui = world.GetSystem<engine::UiSystem>();
        while (next_ < replay_.items.size()) {
            // Asked before each item, since an item such as a call may itself lead to a quit.
            if (world.QuitRequested()) return false;
            const ReplayItem& it = replay_.items[next_++];
            switch (it.kind) {
                case ReplayItem::Frame:
                    request.dt = it.dt;
                    request.realDt = it.realDt;
                    ++frames_;
                    return true;
                case ReplayItem::Pointer:
                    if (!finger) break;
                    if (it.pointer == 0) finger->PointerDown(it.at);
                    else if (it.pointer == 1) finger->PointerMove(it.at);
                    else finger->PointerUp(it.at);
                    break;
                case ReplayItem::Size:
                    engine::Camera::SetScreenSize(world, it.at.x, it.at.y);
                    if (ui) ui->SetScreenSize(static_cast<int>(it.at.x), static_cast<int>(it.at.y));
                    break;
                case ReplayItem::Back: world.SetBackPressed(); break;
                case ReplayItem::Focus: world.BroadcastFocus(it.on); break;
                case ReplayItem::Call: GameCall(world, it.name, it.arg); break;
            }
        }
        return false;
    }

    int Finish(FrameDriver& d) override {
        engine::World& world = d.World();
        PlayChecks* checks = PlayChecks::Of(world);
        const int violations = checks ? checks->Total() - before_ : 0;
        std::fprintf(out_, "replay: frames=%lld levels=%d violations=%d sim_s=%.2f\n", static_cast<long long>(frames_),
                     LevelWatch::Of(world)->Closed(), violations, world.GetTime().time);
        if (d.Interrupted()) std::fprintf(out_, "replay: interrupted=1 after %lld of %lld frames\n",
                                          static_cast<long long>(frames_), static_cast<long long>(replay_.frames));
        // An interruption is printed but does not change the exit code; only violations do.
        return violations > 0 ? 1 : 0;
    }

private:
    const Replay& replay_;
    std::FILE* out_;
    size_t next_ = 0;
    int64_t frames_ = 0;
    int before_ = 0;
};

} // namespace

std::unique_ptr<FrameFeed> ReplayFeed(engine::World& world, const Replay& replay, std::FILE* out) {
    return std::make_unique<ReplayRun>(world, replay, out);
}

int RunReplay(engine::World& world, const Replay& replay, std::FILE* out) {
    FrameDriver driver(world, {}, ReplayFeed(world, replay, out));
    return RunDesktop(driver);
}

} // namespace app
