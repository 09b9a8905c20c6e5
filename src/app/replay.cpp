/*
 * Writes a run's input as text lines and later feeds them back into a world, frame by frame. The
 * recorder puts the start state first, then inputs tagged with the number of frames begun, mixed
 * with frame lines holding the time steps, and Finish seals the file with a frame count and
 * checksum. ReadReplay verifies this and returns an ordered item list, which ReplayRun applies up
 * to the next frame item whenever the driver asks. GameCall serves both sides: a live run logs
 * named commands through it and a replay repeats them. Written and parsed line forms must change
 * together.
 */
#include "app/replay.h"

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

// CRC-32 in the zlib manner: the inversions on entry and exit let one call's result be the next
// call's crc, so hashing line by line from 0 equals hashing the whole text at once.
uint32_t Crc32(uint32_t crc, const std::string& s) {
    crc = ~crc;
    for (unsigned char c : s) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Indexed by the finger's step kind, so the order must match that enum; ReadReplay turns the same
// words back into 0, 1 and 2.
const char* kPointerNames[] = {"down", "move", "up"};

// Exact text for floats and doubles: read back, they are the same bits.
std::string Num(double v) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}
} // namespace

std::vector<ReplayStart::Key> KeysOf(const engine::KeyValueStore& store) {
    std::vector<ReplayStart::Key> keys;
    for (const std::string& name : store.KeyNames()) {
        json v;
        switch (store.TypeOf(name)) {
            case engine::KeyValueStore::Type::Int: v = store.GetInt(name); break;
            case engine::KeyValueStore::Type::Double: v = store.GetDouble(name); break;  // dumps with a point
            case engine::KeyValueStore::Type::String: v = store.GetString(name); break;
        }
        keys.push_back({name, v.dump()});
    }
    return keys;
}

void RestoreKeys(const std::vector<ReplayStart::Key>& keys, engine::KeyValueStore& store) {
    store.DeleteAll();
    for (const ReplayStart::Key& k : keys) {
        json v = json::parse(k.json);
        // is_number is also true for integers, so the integer test has to come first; otherwise
        // ints would return as doubles.
        if (v.is_number_integer()) store.SetInt(k.name, v.get<int64_t>());
        else if (v.is_number()) store.SetDouble(k.name, v.get<double>());
        else store.SetString(k.name, v.get<std::string>());
    }
}

// Opens the file before adding the system, so a failure leaves the world unchanged. It must run
// before the first frame: ReadReplay counts frame lines from 0 and compares that count with the
// world's frame counter written in the tags.
ReplayRecorder* ReplayRecorder::Install(engine::World& world, const std::string& path, const ReplayStart& start,
                                        std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        error = "cannot write the recording " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    auto* r = world.AddSystem<ReplayRecorder>(world, f);
    r->Line("ballmaze-replay " + std::to_string(kReplayFormat));
    r->Line("version " + start.version);
    r->Line("seed " + std::to_string(start.seed));
    r->Line("tick_start " + std::to_string(start.tickStartMs));
    r->Line("platform " + start.platform);
    for (const ReplayStart::Key& k : start.keys) r->Line("key [" + json(k.name).dump() + "," + k.json + "]");
    if (auto* finger = world.GetSystem<engine::Finger>()) {
        // The observer holds a bare pointer to the recorder; Finish takes it off before closing
        // the file.
        finger->SetObserver([r](engine::Finger::ScriptStep::Kind kind, const engine::Vec2& at) {
            r->Line("p " + std::to_string(r->world_.GetTime().frameCount) + " " + kPointerNames[kind] + " " +
                    Num(at.x) + " " + Num(at.y));
        });
    }
    return r;
}

ReplayRecorder* ReplayRecorder::Of(engine::World& world) { return world.GetSystem<ReplayRecorder>(); }

ReplayRecorder::ReplayRecorder(engine::World& world, std::FILE* file) : world_(world), file_(file) {}

ReplayRecorder::~ReplayRecorder() {
    // The world's systems are going: close the file without touching them.
    if (file_) std::fclose(file_);
}

void ReplayRecorder::Line(const std::string& text) {
    if (!file_) return;
    std::string line = text + "\n";
    crc_ = Crc32(crc_, line);
    std::fputs(line.c_str(), file_);
}

// Size and back lines go before the frame line because playback applies everything ahead of a
// frame item first. With the counter at 1 they are tagged 0, which matches a reader that has seen
// no frame line yet.
void ReplayRecorder::BeginFrame(engine::World& world) {
    // The frame counter has already moved on: what came before this frame was tagged one lower.
    const int64_t before = world.GetTime().frameCount - 1;
    engine::Vec2 size = engine::Camera::ScreenSize(world);
    if (size != size_) {
        size_ = size;
        Line("s " + std::to_string(before) + " " + Num(size.x) + " " + Num(size.y));
    }
    if (world.BackPressed()) Line("b " + std::to_string(before));
    Line("f " + Num(world.GetTime().frameDeltaTime) + " " + Num(world.GetTime().realDeltaTime));
    // A killed run keeps what it recorded so far on disk (it cannot be replayed, but it can be read).
    if (world.GetTime().frameCount % 600 == 0) std::fflush(file_);
}

void ReplayRecorder::Focus(bool on) { Line("focus " + std::to_string(world_.GetTime().frameCount) + (on ? " 1" : " 0")); }

// arg must be a single word, since the reader takes it up to the next blank; an empty one is left
// out and reads back as empty.
void ReplayRecorder::Call(const std::string& name, const std::string& arg) {
    Line("c " + std::to_string(world_.GetTime().frameCount) + " " + name + (arg.empty() ? "" : " " + arg));
}

void ReplayRecorder::Finish() {
    if (!file_) return;
    if (auto* finger = world_.GetSystem<engine::Finger>()) finger->SetObserver({});
    // The end text is hashed without its checksum or line break, so it is written directly rather
    // than through Line.
    const std::string end = "end " + std::to_string(world_.GetTime().frameCount);
    char crc[16];
    std::snprintf(crc, sizeof crc, " %08x\n", Crc32(crc_, end));
    std::fputs((end + crc).c_str(), file_);
    std::fclose(file_);
    file_ = nullptr;
}

void GameCall(engine::World& world, const std::string& name, const std::string& arg) {
    // Logged before it acts, so its line precedes whatever the action records. Any name is logged,
    // but ReadReplay refuses those missing from kCalls, so a new command belongs in both places.
    if (ReplayRecorder* r = ReplayRecorder::Of(world)) r->Call(name, arg);
    GameManager* gm = GameManager::instance();
    if (name == "next_level") {
        if (gm) gm->NextLevel();
    } else if (name == "start_play") {
        if (gm && gm->mainScreen) gm->mainScreen->StartPlayClick();
        else if (gm) gm->StartPlay();
    } else if (name == "give_up") {
        if (LevelWatch* w = LevelWatch::Of(world)) w->GiveUp(world);
    } else if (name == "player") {
        if (LevelWatch* w = LevelWatch::Of(world)) w->SetPlayer(arg);
    }
}

// Stops at the first bad line and returns false with path, line number and reason in error; out
// may then be partly filled.
bool ReadReplay(const std::string& path, const std::string& gameVersion, Replay& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot open the recording";
        return false;
    }
    out = Replay{};
    std::string line;
    int no = 0;
    uint32_t crc = 0;
    bool ended = false;
    int64_t frames = 0;
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(no) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++no;
        if (ended) return fail("text after the end line");
        std::istringstream ls(line);
        std::string tag;
        ls >> tag;
        auto frameOf = [&](ReplayItem& it) {
            // A tag must equal the number of frame lines read so far: after three of them, "p 3"
            // passes and "p 2" fails, which exposes lost or moved lines.
            if (!(ls >> it.frame) || it.frame != frames) return false;
            return true;
        };
        if (no == 1) {
            int format = 0;
            if (tag != "ballmaze-replay" || !(ls >> format)) return fail("not a ballmaze recording");
            if (format != kReplayFormat)
                return fail("recording format " + std::to_string(format) + ", this game reads format " +
                            std::to_string(kReplayFormat));
        } else if (tag == "end") {
            int64_t n = -1;
            std::string hex;
            if (!(ls >> n >> hex)) return fail("a broken end line");
            char want[16];
            // Continues the running hash of all earlier lines with the end text alone; the end
            // line itself never reaches the update at the bottom of the loop.
            std::snprintf(want, sizeof want, "%08x", Crc32(crc, "end " + std::to_string(n)));
            if (hex != want) return fail("the checksum does not match: the file was changed or damaged");
            if (n != frames) return fail("the end line counts " + std::to_string(n) + " frames, the file holds " +
                                         std::to_string(frames));
            ended = true;
            continue;
        } else if (tag == "version") {
            ls >> out.start.version;
            if (out.start.version != gameVersion)
                return fail("recorded by ballmaze " + out.start.version + ", this is ballmaze " + gameVersion +
                            ": a recording replays only on the version that made it");
        } else if (tag == "seed") {
            if (!(ls >> out.start.seed)) return fail("a broken seed");
        } else if (tag == "tick_start") {
            if (!(ls >> out.start.tickStartMs)) return fail("a broken tick start");
        } else if (tag == "platform") {
            if (!(ls >> out.start.platform)) return fail("a broken platform");
        } else if (tag == "key") {
            std::string rest;
            std::getline(ls, rest);
            // ["name", value]
            json kv = json::parse(rest, nullptr, false);
            // With exceptions off, bad JSON comes back as discarded instead of throwing. Booleans,
            // null and nested values are refused because RestoreKeys can store just numbers and
            // strings.
            if (kv.is_discarded() || !kv.is_array() || kv.size() != 2 || !kv[0].is_string() ||
                !(kv[1].is_number() || kv[1].is_string()))
                return fail("a broken key line");
            out.start.keys.push_back({kv[0].get<std::string>(), kv[1].dump()});
        } else if (tag == "f") {
            ReplayItem it;
            it.kind = ReplayItem::Frame;
            it.frame = frames;
            // Written as negated ranges so that NaN, for which these comparisons are false, is
            // refused along with negative steps.
            if (!(ls >> it.dt >> it.realDt) || !(it.dt >= 0 && it.dt < 10) || !(it.realDt >= 0))
                return fail("a broken frame line");
            out.items.push_back(it);
            ++frames;
        } else if (tag == "p") {
            ReplayItem it;
            it.kind = ReplayItem::Pointer;
            std::string phase;
            if (!frameOf(it) || !(ls >> phase >> it.at.x >> it.at.y)) return fail("a broken pointer line");
            it.pointer = phase == "down" ? 0 : phase == "move" ? 1 : phase == "up" ? 2 : -1;
            if (it.pointer < 0) return fail("unknown pointer phase '" + phase + "'");
            out.items.push_back(it);
        } else if (tag == "s") {
            ReplayItem it;
            it.kind = ReplayItem::Size;
            if (!frameOf(it) || !(ls >> it.at.x >> it.at.y) || !(it.at.x >= 1 && it.at.y >= 1))
                return fail("a broken screen size line");
            out.items.push_back(it);
        } else if (tag == "b") {
            ReplayItem it;
            it.kind = ReplayItem::Back;
            if (!frameOf(it)) return fail("a broken back line");
            out.items.push_back(it);
        } else if (tag == "focus") {
            ReplayItem it;
            it.kind = ReplayItem::Focus;
            int on = -1;
            if (!frameOf(it) || !(ls >> on) || (on != 0 && on != 1)) return fail("a broken focus line");
            it.on = on == 1;
            out.items.push_back(it);
        } else if (tag == "c") {
            ReplayItem it;
            it.kind = ReplayItem::Call;
            if (!frameOf(it) || !(ls >> it.name)) return fail("a broken call line");
            ls >> it.arg;
            static const char* kCalls[] = {"next_level", "start_play", "give_up", "player"};
            bool known = false;
            for (const char* c : kCalls) known = known || it.name == c;
            if (!known) return fail("unknown call '" + it.name + "'");
            out.items.push_back(it);
        } else {
            return fail("unknown line '" + tag + "'");
        }
        crc = Crc32(crc, line + "\n");
    }
    if (no == 0) return fail("the file is empty");
    // Each line can be sound in a file that lost its tail, so the end line is the proof of
    // completeness.
    if (!ended) return fail("the recording stops without its end line: it was cut off");
    // The version comparison runs only when a version line turns up, so a file without one is
    // caught here.
    if (out.start.version.empty()) return fail("the recording names no version");
    out.frames = frames;
    return true;
}

namespace {

// Feeds a recording's items into the world in their order, up to each recorded frame.
class ReplayRun : public FrameFeed {
public:
    // Keeps a reference to replay, so the recording must outlive the feed. Violations from before
    // the replay are remembered so that Finish counts only the new ones: 2 before and 5 after give
    // 3, and a return value of 1. Finish also relies on the level watch installed here.
    ReplayRun(engine::World& world, const Replay& replay, std::FILE* out) : replay_(replay), out_(out) {
        PlayChecks* checks = PlayChecks::Of(world);
        before_ = checks ? checks->Total() : 0;
        LevelWatch::Install(world, [out](const LevelRun& r) {
            std::fprintf(out, "%s\n", FormatLevelLine(r).c_str());
            std::fflush(out);
        });
    }

    // Applies items until it meets a frame item, then returns true with that frame's time steps;
    // next_ resumes after it on the next call. Input after the last frame item is still applied
    // before the false that ends the run.
    bool Before(FrameDriver& d, FrameRequest& request) override {
        engine::World& world = d.World();
        auto* finger = world.GetSystem<engine::Finger>();
        auto* ui = world.GetSystem<engine::UiSystem>();
        while (next_ < replay_.items.size()) {
            // Asked before each item, so a quit leaves the rest of the recording unplayed.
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

// Plays just the items. Nothing here applies replay.start, so the seed, tick start, platform and
// stored keys have to be in place before the call.
int RunReplay(engine::World& world, const Replay& replay, std::FILE* out) {
    FrameDriver driver(world, {}, ReplayFeed(world, replay, out));
    return RunDesktop(driver);
}

} // namespace app
