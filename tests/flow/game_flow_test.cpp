// The level lifecycle on the real stages: boot, first launch, play, completion, failure, restart,
// the stored progress, the level-end interstitial and focus handling.
#include "flow_fixture.h"

#include <sqlite3.h>

#include <climits>
#include <functional>
#include <set>

#include "engine/core/log.h"
#include "engine/input/finger.h"
#include "engine/storage/key_value_store.h"
#include "game/balls/rotate_controller.h"
#include "game/base/audio_manager.h"
#include "game/base/haptic_manager.h"
#include "game/level/level_template.h"
#include "game/level/skin_manager.h"
#include "game/screens/screens.h"

namespace {
// Reduces each call to its first argument and keeps call order, so a whole list can be compared at
// once. A call without arguments becomes an empty string and still counts towards the length; a
// first argument that isn't a string makes std::get throw.
std::vector<std::string> Positions(const std::vector<engine::HostCall>& calls) {
    std::vector<std::string> out;
    for (const auto& c : calls) out.push_back(c.args.empty() ? "" : std::get<std::string>(c.args[0]));
    return out;
}
// Walks the events from the newest back, so the answer belongs to the latest StartPlay even when
// earlier missions are still recorded. With no MissionStarted event the result is an empty string,
// which matches neither "new" nor "retry".
std::string MissionType(const ScriptedPublisherKit& kit) {
    for (auto it = kit.events.rbegin(); it != kit.events.rend(); ++it)
        if (it->name == "MissionStarted") return std::get<std::string>(it->params.at("missionStartedType"));
    return "";
}
} // namespace

TEST(GameFlow, FirstLaunchBootsIntoTheMainScreenWithDefaults) {
    // FlowTempDir empties the directory first, so no key is stored when the game boots and each
    // value checked below is a default.
    std::string db = FlowTempDir("first") + "/progress.db";
    GameRun run(db, false);
    EXPECT_EQ(run.world.CurrentStage(), "Main");
    GameManager& gm = run.gm();
    EXPECT_EQ(gm.CurrentLevel, 1);
    EXPECT_EQ(gm.GemCounter, 0);
    EXPECT_TRUE(AudioManager::instance(run.world)->isSoundsPlay);
    EXPECT_TRUE(HapticManager::instance(run.world)->isHapticPlay);
    ASSERT_NE(gm.CurrentBallSkin, nullptr);
    EXPECT_EQ(gm.CurrentBallSkin->Name, SkinManager::instance(run.world)->Balls.front().Name);
    // The shop's first-run data.
    EXPECT_EQ(GameStorage::Keys().GetString("current_ball"), gm.CurrentBallSkin->Name);
    // The skin's own name serves as a key here, next to "current_ball", which holds that name as
    // its value.
    EXPECT_EQ(GameStorage::Keys().GetInt(gm.CurrentBallSkin->Name), 1);
    EXPECT_TRUE(run.Active(gm.mainScreen));
    EXPECT_FALSE(run.Active(gm.gameScreen));
    EXPECT_TRUE(gm.Tutorial->ActiveSelf());
    EXPECT_NE(run.level(), nullptr);
}

TEST(GameFlow, StoredSwitchesAndLevelAreRead) {
    std::string db = FlowTempDir("stored") + "/progress.db";
    {
        // The inner block ends this connection before GameRun opens the same file, and Save comes
        // before the block closes.
        engine::Storage s;
        s.Open(db);
        s.Keys().SetInt("current_level", 7);
        s.Keys().SetInt("gem_counter", 120);
        s.Keys().SetInt("sounds_enable", 2);  // anything but 1 is off
        s.Keys().SetString("current_ball", "NoSuchSkin");
        s.Keys().Save();
    }
    GameRun run(db, false);
    EXPECT_EQ(run.gm().CurrentLevel, 7);
    EXPECT_EQ(run.gm().GemCounter, 120);
    EXPECT_FALSE(AudioManager::instance(run.world)->isSoundsPlay);
    EXPECT_TRUE(HapticManager::instance(run.world)->isHapticPlay);  // absent: on
    // An unknown stored skin falls back to the first catalogue entry instead of leaving none.
    ASSERT_NE(run.gm().CurrentBallSkin, nullptr);
    EXPECT_EQ(run.gm().CurrentBallSkin->Name, SkinManager::instance(run.world)->Balls.front().Name);
}

TEST(GameFlow, CompletionUpdatesScoresOnceAndStoresTheNextLevel) {
    std::string db = FlowTempDir("complete") + "/progress.db";
    GameRun run(db, false);
    GameManager& gm = run.gm();
    gm.StartPlay();
    EXPECT_TRUE(gm.GameStarted);
    EXPECT_TRUE(run.Active(gm.mainScreen));  // its closing animation plays first
    // Seconds turns time into frames at 60 a second, rounded to the nearest: 0.6 becomes 36
    // frames, enough for the closing animation to end and the screens to swap.
    run.Seconds(0.6);
    EXPECT_TRUE(run.Active(gm.gameScreen));
    EXPECT_FALSE(run.Active(gm.mainScreen));
    EXPECT_FALSE(gm.Tutorial->ActiveSelf());
    gm.StartPlay();  // already started: only the mission event
    EXPECT_EQ(run.Count("MissionStarted"), 2);

    // The three numbers are chosen so that a double count would show. The first completion keeps
    // 100 as the last score and makes 100 + 37 = 137; a second one would leave 137 and 174.
    // BestScore stays at 40 although 137 is higher.
    gm.LeaderBoardScore = 100;
    gm.BestScore = 40;
    run.level()->TotalCount = 37;
    gm.CompleteLevel();
    gm.CompleteLevel();  // the level's trigger and the button: the second changes nothing
    EXPECT_EQ(gm.LastLeaderBoardScore, 100);
    EXPECT_EQ(gm.LeaderBoardScore, 137);
    EXPECT_EQ(gm.BestScore, 40);
    EXPECT_EQ(run.Count("MissionCompleted"), 1);
    EXPECT_FALSE(run.level()->Controller->Enabled());
    EXPECT_TRUE(run.Active(gm.completeLevelScreen));
    // In memory the level stays 1 until NextLevel is called, while the file already holds 2. A
    // game closed on the completion screen therefore resumes at the next level.
    EXPECT_EQ(gm.CurrentLevel, 1);
    // Another connection sees the saved batch on disk: the stored level already points ahead.
    engine::Storage reader;
    reader.Open(db);
    EXPECT_EQ(reader.Keys().GetInt("current_level"), 2);
    EXPECT_EQ(reader.Keys().GetInt("leader_board_score"), 137);
    EXPECT_EQ(reader.Keys().GetInt("has_no_rv"), 1);
    EXPECT_EQ(reader.Keys().GetInt("with_boss_levels"), 1);
    EXPECT_EQ(reader.Keys().GetInt("is_quorvex_themes"), 0);
}

TEST(GameFlow, FailureShowsTheScreenOnceAndARestartIsARetryUntilTheNextCompletion) {
    std::string db = FlowTempDir("fail") + "/progress.db";
    GameRun run(db, false);
    GameManager& gm = run.gm();
    gm.StartPlay();
    EXPECT_EQ(MissionType(*run.kit), "new");
    gm.FailLevel();
    gm.FailLevel();  // a ball bouncing back into the bucket: still one failure
    EXPECT_FALSE(run.Active(gm.failLevelScreen));  // shown after a second
    // 1.1 seconds is 66 frames, just past the one-second delay of the fail screen.
    run.Seconds(1.1);
    EXPECT_TRUE(run.Active(gm.failLevelScreen));
    EXPECT_EQ(run.Count("MissionFailed"), 1);
    // A restart goes back to the main screen with the controller enabled again, so StartPlay has
    // to be called once more before the level is played.
    gm.RestartGame();
    EXPECT_FALSE(run.Active(gm.failLevelScreen));
    EXPECT_TRUE(run.Active(gm.mainScreen));
    EXPECT_TRUE(run.level()->Controller->Enabled());
    gm.StartPlay();
    EXPECT_EQ(MissionType(*run.kit), "retry");
    // The guard is per build of the level: a failed retry fails again, with its own screen.
    gm.FailLevel();
    run.Seconds(1.1);
    EXPECT_TRUE(run.Active(gm.failLevelScreen)) << "the second failure of the session shows its screen";
    EXPECT_EQ(run.Count("MissionFailed"), 2);
    // The level is now won after two failures. NextLevel brings CurrentLevel up to 2, and the
    // mission that starts there must be "new" again, not a third try.
    gm.RestartGame();
    gm.StartPlay();
    gm.CompleteLevel();
    gm.NextLevel();
    EXPECT_EQ(gm.CurrentLevel, 2);
    gm.StartPlay();
    EXPECT_EQ(MissionType(*run.kit), "new");
}

TEST(GameFlow, AResetWithinTheFailSecondCancelsTheFailScreen) {
    std::string db = FlowTempDir("failreset") + "/progress.db";
    GameRun run(db, false);
    run.gm().StartPlay();
    run.gm().FailLevel();
    // The reset falls halfway through the delay. The two seconds that follow run well past the
    // moment the screen was due, so a timer left pending would have shown it by the time of the
    // check.
    run.Seconds(0.5);
    run.gm().Reset();
    run.Seconds(2);
    EXPECT_FALSE(run.Active(run.gm().failLevelScreen));
}

TEST(GameFlow, LevelEndInterstitialAcrossLevelsOneToFive) {
    struct Case {
        const char* name;
        std::function<void(SimulatedAndroidHost&)> script;
        std::vector<std::vector<std::string>> shown;  // showIntAd positions per level
    };
    // These name the possible outcomes of one level end: no interstitial, the video position or
    // the picture position. The rows below list one outcome for each of levels 1 to 5.
    const std::vector<std::string> none, video{"game_slsp"}, picture{"game_sltp"};
    // The first row leaves the simulated host's settings alone and expects nothing at level 1,
    // then picture, video, picture, video. An empty or non-numeric parameter gives the picture at
    // each level, while a host that doesn't answer gives no interstitial at all.
    const std::vector<Case> cases = {
        {"3#2", [](SimulatedAndroidHost&) {}, {none, picture, video, picture, video}},
        {"empty", [](SimulatedAndroidHost& h) { h.SetExtraParams("game_slsp", ""); },
         {picture, picture, picture, picture, picture}},
        {"abc", [](SimulatedAndroidHost& h) { h.SetExtraParams("game_slsp", "abc"); },
         {picture, picture, picture, picture, picture}},
        {"no answer", [](SimulatedAndroidHost& h) { h.AnswerNever("GetExtraParams"); }, {none, none, none, none, none}},
    };
    for (const Case& c : cases) {
        // The cases share one directory name. That works because the previous GameRun is destroyed
        // at the end of the loop body, before FlowTempDir deletes its file and makes the directory
        // again.
        std::string db = FlowTempDir("levelend") + "/progress.db";
        GameRun run(db, true);
        // The script runs after the boot, so the rows can differ only through what the game asks
        // the host from here on.
        c.script(*run.sim);
        for (int level = 1; level <= 5; ++level) {
            ASSERT_EQ(run.gm().CurrentLevel, level);
            // Dropping the recorded calls makes the comparison below cover this level alone;
            // otherwise the positions of earlier levels would pile up in the list.
            run.sim->Clear();
            run.gm().StartPlay();
            run.gm().CompleteLevel();
            // The two waits bracket the delay: nothing may be shown after 54 frames, and the
            // interstitial must have been asked for by frame 72.
            run.Seconds(0.9);
            EXPECT_TRUE(run.sim->CallsOf("showIntAd").empty()) << c.name << " level " << level << ": too early";
            run.Seconds(0.3);
            EXPECT_EQ(Positions(run.sim->CallsOf("showIntAd")), c.shown[static_cast<size_t>(level - 1)])
                << c.name << " level " << level;
            while (run.sim->Close()) run.Seconds(0.1);
            run.Seconds(2.5);  // interstitials close themselves
            run.gm().NextLevel();
        }
    }
}

TEST(GameFlow, FocusRegainedShowsTheAwakenInterstitialOnlyAfterTheGameWasLeftOnItsOwn) {
    std::string db = FlowTempDir("focus") + "/progress.db";
    SimulatedAndroidHost::Settings settings;
    settings.emulateFocus = false;  // the test plays the focus changes itself
    GameRun run(db, true, settings);
    // Counts over the whole run, since the calls are not cleared in this test. The expected
    // numbers below are therefore running totals, and an unchanged total means that the last
    // return showed nothing.
    auto awakens = [&] {
        int n = 0;
        for (auto& p : Positions(run.sim->CallsOf("showIntAd"))) n += p == "game_awaken";
        return n;
    };
    // First return from the background only arms the flag.
    run.world.BroadcastFocus(false);
    run.world.BroadcastFocus(true);
    EXPECT_EQ(awakens(), 0);
    run.world.BroadcastFocus(false);
    run.world.BroadcastFocus(true);
    EXPECT_EQ(awakens(), 1);
    // Around an interstitial (which leaves the game) the return shows nothing.
    AdControl::Instance(run.world).ShowIntAd("game_sx", nullptr, nullptr);
    run.world.BroadcastFocus(false);
    run.world.BroadcastFocus(true);
    EXPECT_EQ(awakens(), 1);
    // Around the privacy page too.
    AdControl::Instance(run.world).ShowProtocol();
    run.world.BroadcastFocus(false);
    run.world.BroadcastFocus(true);
    EXPECT_EQ(awakens(), 1);
    // The ad and the privacy page each excuse only the return that belongs to them. A plain round
    // trip afterwards shows the interstitial again, taking the total from 1 to 2.
    run.world.BroadcastFocus(false);
    run.world.BroadcastFocus(true);
    EXPECT_EQ(awakens(), 2);
}

TEST(GameFlow, FirstLaunchEventsAreCountedOncePerPlayerAcrossRuns) {
    std::string dir = FlowTempDir("stats");
    std::string db = dir + "/progress.db";
    // Picks the calls whose method starts with "Umeng" (rfind from position 0 is a prefix test) or
    // contains "OnEvent", and joins method and first argument with a colon so that an event id can
    // be found by substring.
    auto umengEvents = [](SimulatedAndroidHost& sim) {
        std::vector<std::string> ids;
        for (const auto& c : sim.Calls())
            if (c.method.rfind("Umeng", 0) == 0 || c.method.find("OnEvent") != std::string::npos)
                ids.push_back(c.method + ":" + (c.args.empty() ? "" : std::get<std::string>(c.args[0])));
        return ids;
    };
    std::vector<std::vector<std::string>> runs;
    // Both passes open the same file, and the first run is gone before the second starts, so only
    // stored data can tell the second that an event was already sent. The ids are copied out
    // because the simulated host goes with its run.
    for (int i = 0; i < 2; ++i) {
        GameRun run(db, true);
        run.gm().StartPlay();
        runs.push_back(umengEvents(*run.sim));
    }
    auto count = [](const std::vector<std::string>& v, const std::string& needle) {
        int n = 0;
        for (auto& s : v) n += s.find(needle) != std::string::npos;
        return n;
    };
    // "new01" and "all01" belong to the player and appear in the first run only; "all02" is sent
    // once in each run.
    EXPECT_EQ(count(runs[0], "new01"), 1);
    EXPECT_EQ(count(runs[1], "new01"), 0);
    EXPECT_EQ(count(runs[0], "all01"), 1);
    EXPECT_EQ(count(runs[1], "all01"), 0);
    EXPECT_EQ(count(runs[0], "all02"), 1);
    EXPECT_EQ(count(runs[1], "all02"), 1);
}

TEST(GameFlow, ATapOnThePlayAreaStartsPlayAndThePressNeverReachesTheMaze) {
    std::string db = FlowTempDir("tap") + "/progress.db";
    GameRun run(db, false);
    auto* finger = run.world.GetSystem<engine::Finger>();
    // Press and release are fed in separate frames. The finger must already read as up after the
    // first frame although the pointer is still held, and play has started once the release has
    // been handled.
    finger->PointerDown({540, 900});
    run.world.Frame(1.0f / 60);
    EXPECT_FALSE(finger->Down());  // the UI took the press
    finger->PointerUp({540, 900});
    run.world.Frame(1.0f / 60);
    EXPECT_TRUE(run.gm().GameStarted);
    run.Seconds(0.6);  // the main screen animates out
    EXPECT_TRUE(run.Active(run.gm().gameScreen));
}

namespace {
// Writes `sqlValue` (an SQL literal of any type) under `key` straight into the file, as another
// program or a damaged disk might have left it.
void StoreRaw(const std::string& db, const std::string& key, const std::string& sqlValue) {
    {
        // This connection is closed at the end of the block, before the raw one opens; the INSERT
        // below needs the kv table it leaves behind.
        engine::Storage s;
        s.Open(db);  // makes the file and its tables
    }
    sqlite3* h = nullptr;
    // ASSERT macros need a function that returns void, and a failure here leaves only this helper:
    // the calling test carries on.
    ASSERT_EQ(sqlite3_open(db.c_str(), &h), SQLITE_OK);
    // The value goes in unquoted, so the caller picks its SQL type: 0 is an integer, 'abc' with
    // its quotes is text. The key is wrapped in quotes without escaping and must not contain one.
    const std::string sql = "INSERT OR REPLACE INTO kv(key, value) VALUES('" + key + "', " + sqlValue + ");";
    EXPECT_EQ(sqlite3_exec(h, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(h);
}
} // namespace

// A stored value of the wrong type or range falls back to its default, the game stays playable,
// and the next save writes the default over it.
TEST(StoredProgress, ABadValueFallsBackToItsDefaultAndIsRewritten) {
    struct Case {
        const char* key;
        const char* sql;
        int want;  // what the game plays with
    };
    // The type matters as well as the content: '12' in quotes is text and is refused although it
    // reads as a number. 9223372036854775807 and 99999999999 are proper SQL integers but too large
    // for an int.
    const Case cases[] = {
        {"current_level", "0", 1},          {"current_level", "-5", 1},
        {"current_level", "'abc'", 1},      {"current_level", "'12'", 1},
        {"current_level", "12.5", 1},       {"current_level", "NULL", 1},
        {"current_level", "x'00ff'", 1},    {"current_level", "9223372036854775807", 1},
        {"gem_counter", "-1", 0},           {"gem_counter", "'lots'", 0},
        {"gem_counter", "99999999999", 0},  {"leader_board_score", "-7", 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string db = FlowTempDir("bad-value-" + std::to_string(n++)) + "/progress.db";
        StoreRaw(db, c.key, c.sql);
        {
            GameRun run(db, false);
            GameManager& gm = run.gm();
            // A key other than the first two is read as LeaderBoardScore, so a case for a further
            // key needs a branch of its own here.
            const int got = std::string(c.key) == "current_level" ? gm.CurrentLevel
                            : std::string(c.key) == "gem_counter" ? gm.GemCounter
                                                                  : gm.LeaderBoardScore;
            EXPECT_EQ(got, c.want) << c.key << " = " << c.sql;
            EXPECT_NE(run.level(), nullptr) << c.key << " = " << c.sql << ": a level to play";
            EXPECT_TRUE(run.Active(gm.mainScreen)) << c.key << " = " << c.sql;
            run.storage.Keys().Save();
        }
        engine::Storage again;
        again.Open(db);
        // Checking the type shows that the text, real, NULL or blob value was really replaced. The
        // fallback of -99 differs from each wanted value, so a missing row can't pass for a
        // rewritten default.
        EXPECT_EQ(again.Keys().TypeOf(c.key), engine::KeyValueStore::Type::Int) << c.key << " = " << c.sql;
        EXPECT_EQ(again.Keys().GetInt(c.key, -99), c.want) << c.key << " = " << c.sql << ": rewritten";
    }
}

TEST(StoredProgress, CountsSaturateInsteadOfOverflowing) {
    EXPECT_EQ(SaturatingAdd(INT_MAX, 50), INT_MAX);
    EXPECT_EQ(SaturatingAdd(INT_MIN, -1), INT_MIN);
    EXPECT_EQ(SaturatingAdd(40, 2), 42);
    const std::string db = FlowTempDir("saturate") + "/progress.db";
    StoreRaw(db, "gem_counter", "2000000000");
    GameRun run(db, false);
    // Each amount fits an int, but the sum of 4000000000 is beyond 2147483647, and plain signed
    // addition would be undefined behaviour.
    run.gm().GemCollect(2000000000);
    EXPECT_EQ(run.gm().GemCounter, INT_MAX);
}

// One range per stored number, kept by the writer and accepted by the reader: each boundary value
// the game can reach is saved, and read back the same (or at the range's end) after a restart.
TEST(StoredProgress, EveryValueTheGameWritesIsReadBackAfterARestart) {
    // The play step changes and saves the state in one run; level and gems are what a second run
    // over the same file must start with.
    struct Case {
        const char* what;
        std::function<void(GameManager&)> play;
        int level, gems;  // read back at the next start
    };
    constexpr int kMax = INT_MAX;
    // SaveData takes the level to store as its argument and the gems from the manager.
    // Out-of-range values are brought to the nearest end when written: -3 gems come back as 0, and
    // kStoredLevel.hi + 1 comes back as kStoredLevel.hi.
    const Case cases[] = {
        {"gems 0", [](GameManager& g) { g.GemCounter = 0; g.SaveData(g.CurrentLevel); }, 1, 0},
        {"gems 1", [](GameManager& g) { g.GemCounter = 1; g.SaveData(g.CurrentLevel); }, 1, 1},
        {"gems max - 1", [](GameManager& g) { g.GemCounter = kMax - 1; g.SaveData(g.CurrentLevel); }, 1, kMax - 1},
        {"gems max", [](GameManager& g) { g.GemCounter = kMax; g.SaveData(g.CurrentLevel); }, 1, kMax},
        {"gems max + 1 (saturated)", [](GameManager& g) { g.GemCounter = kMax; g.GemCollect(1); g.SaveData(g.CurrentLevel); },
         1, kMax},
        {"gems below 0", [](GameManager& g) { g.GemCounter = -3; g.SaveData(g.CurrentLevel); }, 1, 0},
        {"level 1", [](GameManager& g) { g.SaveData(1); }, 1, 0},
        {"level max - 1", [](GameManager& g) { g.SaveData(kStoredLevel.hi - 1); }, kStoredLevel.hi - 1, 0},
        {"level max", [](GameManager& g) { g.SaveData(kStoredLevel.hi); }, kStoredLevel.hi, 0},
        {"level max + 1", [](GameManager& g) { g.SaveData(kStoredLevel.hi + 1); }, kStoredLevel.hi, 0},
        {"level INT_MAX", [](GameManager& g) { g.SaveData(kMax); }, kStoredLevel.hi, 0},
        {"level 1,000,000 won", [](GameManager& g) {
             g.CurrentLevel = 1000000;
             // Completion stores the level after the current one, which would be 1000001 here, yet
             // 1000000 is expected back because the range ends there. The gems expected are the
             // completion's own award, as the counter starts at 0.
             g.CompleteLevel();
         }, 1000000, CompleteLevelScreen::kBaseGems},
        {"next level after 1,000,000", [](GameManager& g) {
             g.CurrentLevel = 1000000;
             g.NextLevel();
         }, 1000000, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string db = FlowTempDir("boundary-" + std::to_string(n++)) + "/progress.db";
        {
            GameRun run(db, false);
            c.play(run.gm());
            run.storage.Keys().Save();
        }
        std::vector<std::string> refused;
        // The sink has to be in place before the second run is built, because stored values are
        // read during its boot. It keeps only the lines that report a stored progress value; for
        // values the game wrote itself there must be none.
        engine::Log::SetSink([&](engine::LogLevel, std::string_view l) {
            if (l.find("progress: stored") != std::string_view::npos) refused.emplace_back(l);
        });
        GameRun again(db, false);
        engine::Log::SetSink(nullptr);
        EXPECT_EQ(again.gm().CurrentLevel, c.level) << c.what;
        EXPECT_EQ(again.gm().GemCounter, c.gems) << c.what;
        // The streamed message is evaluated only when the check fails, and then the vector is not
        // empty, so front() is valid.
        EXPECT_TRUE(refused.empty()) << c.what << ": " << refused.front();
    }
    // A count an older build kept within a 32-bit int is kept too.
    const std::string db = FlowTempDir("boundary-older") + "/progress.db";
    // 2100000000 is still below INT_MAX, 2147483647, so it must be kept as it is and not replaced
    // by a default.
    StoreRaw(db, "best_score", "2100000000");
    GameRun run(db, false);
    EXPECT_EQ(run.gm().BestScore, 2100000000);
}

// A stored skin of the wrong type or size is shown as it is, in a bounded line.
TEST(StoredProgress, AStoredSkinIsShownAsItIsAndBounded) {
    // The second value is built by SQLite itself as ten million characters. Only the end of its
    // line is compared, because the text before the dots is cut.
    const std::pair<const char*, const char*> cases[] = {
        {"5", "stored skin 5 is not in the catalogue"},
        {"printf('%.*c', 10000000, 'x')", "'... (10000000 bytes) is not in the catalogue"},
    };
    int n = 0;
    for (const auto& [sql, shown] : cases) {
        const std::string db = FlowTempDir("skin-shown-" + std::to_string(n++)) + "/progress.db";
        StoreRaw(db, "current_ball", sql);
        std::vector<std::string> lines;
        engine::Log::SetSink([&](engine::LogLevel, std::string_view l) {
            if (l.find("stored skin") != std::string_view::npos) lines.emplace_back(l);
        });
        GameRun run(db, false);
        // The sink holds a reference to lines and outlives this scope, so it is removed before the
        // ASSERT below, which would leave the test early on failure.
        engine::Log::SetSink(nullptr);
        ASSERT_EQ(lines.size(), 1u) << sql;
        // The substr keeps the failure message short even if the bound on the logged line should
        // break.
        EXPECT_NE(lines[0].find(shown), std::string::npos) << lines[0].substr(0, 300);
        EXPECT_LT(lines[0].size(), 200u);
        EXPECT_NE(run.gm().CurrentBallSkin, nullptr);
    }
}
