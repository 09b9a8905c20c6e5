/*
 * Drives a level from build to result and keeps the player's progress in the world's key-value
 * store. Start loads the stored counters and calls Reset, which builds CurrentLevel; StartPlay
 * opens the game screen, and CompleteLevel or FailLevel ends the level, saves and reports it.
 * NextLevel and RestartGame lead back to Reset, which clears the flags guarding those steps.
 * Screens, level, sound and haptics are looked up in the world at each use and skipped when
 * absent. Connect belongs before Start, because LoadData hands the skin's template only to a pool
 * that is already set.
 */
#include "game/flow/game_manager.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween_manager.h"
#include "game/balls/camera_move.h"
#include "game/balls/rotate_controller.h"
#include "game/base/ab_test_variables.h"
#include "game/base/audio_manager.h"
#include "game/base/game_storage.h"
#include "game/base/haptic_manager.h"
#include "game/flow/game_screens.h"
#include "game/host/ad_control.h"
#include "game/host/umeng_dis_mgr.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"
#include "game/level/skin_manager.h"

namespace {
void SetActive(engine::Node* n, bool on) {
    if (n) n->SetActive(on);
}
void ShowScreen(engine::World& world, GameScreens::Id screen, bool on) {
    if (GameScreens* s = GameScreens::Of(world)) s->SetActive(screen, on);
}
int BoolKey(bool b) { return b ? 1 : 0; }

// A stored value as a log line shows it: its type, and at most 40 characters of a text.
std::string ShownValue(engine::KeyValueStore& k, const char* key) {
    switch (k.TypeOf(key)) {
        case engine::KeyValueStore::Type::Int: return std::to_string(k.GetInt(key));
        case engine::KeyValueStore::Type::Double: {
            const double d = k.GetDouble(key);
            return std::isnan(d) ? "NULL" : std::to_string(d);
        }
        case engine::KeyValueStore::Type::String: break;
    }
    const std::string text = k.GetString(key);
    std::string shown = "'";
    for (char ch : text.substr(0, 40)) {
        // A plain char may be signed: a byte such as 0xe9 would then be negative and print as more
        // than two hex digits.
        const auto c = static_cast<unsigned char>(ch);
        char hex[8];
        std::snprintf(hex, sizeof hex, "\\x%02x", c);
        // Control and non-ASCII bytes are escaped, so the value stays on one log line: a newline
        // shows as \x0a.
        shown += c < 0x20 || c >= 0x7f ? std::string(hex) : std::string(1, static_cast<char>(c));
    }
    shown += text.size() > 40 ? "'... (" + std::to_string(text.size()) + " bytes)" : "'";
    return shown;
}

// A stored whole number read back: of its type and in its range, or the default, with one line
// naming the key and the value; the default is what the next save writes.
int StoredInt(engine::KeyValueStore& k, const char* key, StoredRange range, int fallback) {
    // A missing key is normal on a first run: no warning, and nothing is written.
    if (!k.HasKey(key)) return fallback;
    if (k.TypeOf(key) == engine::KeyValueStore::Type::Int) {
        const int64_t v = k.GetInt(key);
        // The range is checked in 64 bits, before narrowing: 4294967297 cast to int first would
        // become 1 and pass as a level.
        if (v >= range.lo && v <= range.hi) return static_cast<int>(v);
    }
    engine::Log::Warning("progress: stored ", key, " = ", ShownValue(k, key), " is not a whole number from ", range.lo,
                         " to ", range.hi, "; using ", fallback);
    // Replaces the bad value in the store as well. Callers pass a fallback already clamped to the
    // range, so the next read accepts it.
    k.SetInt(key, fallback);
    return fallback;
}
} // namespace

int SaturatingAdd(int a, int b) {
    // Two ints cannot overflow in 64 bits: 2147483647 + 50 gives 2147483697, which the clamp
    // brings back to 2147483647.
    const int64_t sum = static_cast<int64_t>(a) + b;
    return static_cast<int>(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

// Overwrites every field of the scene, so one left unset in the argument resets the manager's to
// its default (a null pointer, a multiplier of 1). The scene comes by value so that the hooks can
// be moved out of it.
void GameManager::Connect(Scene scene) {
    gameScreen = scene.gameScreen;
    mainScreen = scene.mainScreen;
    Tutorial = scene.Tutorial;
    failLevelScreen = scene.failLevelScreen;
    completeLevelScreen = scene.completeLevelScreen;
    shopScreen = scene.shopScreen;
    settingsScreen = scene.settingsScreen;
    userInfoScreen = scene.userInfoScreen;
    noGoldScreen = scene.noGoldScreen;
    ControllerMultiplier = scene.ControllerMultiplier;
    ControllerDamping = scene.ControllerDamping;
    MainCam = scene.MainCam;
    BallsPool = scene.BallsPool;
    SubEffectPool = scene.SubEffectPool;
    DivideEffectPool = scene.DivideEffectPool;
    ReferencePoint = scene.ReferencePoint;
    cameraMove = scene.cameraMove;
    DestoryTrigger = scene.DestoryTrigger;
    Fogs = scene.Fogs;
    applyFieldOfView = std::move(scene.applyFieldOfView);
    screenWidth = std::move(scene.screenWidth);
    screenHeight = std::move(scene.screenHeight);
}

GameManager::Progress GameManager::CurrentProgress() const {
    // The values follow the declaration order in Progress. All are ints, so a swapped pair would
    // still compile.
    return {CurrentLevel, GemCounter, BestScore, LeaderBoardScore, LastLeaderBoardScore};
}

// The level already built stays as it is; the restored CurrentLevel takes effect with the next
// Reset.
void GameManager::RestoreProgress(const Progress& p) {
    CurrentLevel = p.CurrentLevel;
    GemCounter = p.GemCounter;
    BestScore = p.BestScore;
    LeaderBoardScore = p.LeaderBoardScore;
    LastLeaderBoardScore = p.LastLeaderBoardScore;
}

void GameManager::Awake() {
    SingletonBehaviour<GameManager>::Awake();
    // A duplicate has just been marked for destruction by the base Awake. It must stop here, or it
    // would replace the first manager as the provided GameManagerBase and start a second banner
    // timer.
    if (instance(GetWorld()) != this) return;
    Provided<GameManagerBase>::Provide(*this, *this);
    engine::Log::Info("GameManager: 显示banner");
    AdControl::Instance(GetWorld()).ShowBanner();
    // The callback holds the world, not this, so a tick does not depend on the manager still being
    // there.
    bannerTimer = GetWorld().GetTimers().Every(30.0, [&world = GetWorld()] {
        AdControl::Instance(world).ShowBanner();
        engine::Log::Info("每30秒刷新一次banner");
    });
}

void GameManager::Start() {
    GetWorld().GetTime().targetFrameRate = 60;
    // Multi-touch is off: the finger model only ever tracks the first pointer.
    FitFieldOfView();
    // Must come before Reset, which builds the level that CurrentLevel names.
    LoadData();
    Reset();
}

void GameManager::FitFieldOfView() {
    if (!screenWidth || !screenHeight || !applyFieldOfView) return;
    const float w = screenWidth(), h = screenHeight();
    // Runs every frame but calls the hook only when the size changes. The fitted size starts at 0
    // x 0, so the first real size gets through; a screen without width or height keeps the last
    // fit and never reaches the division of a ratio.
    if (w <= 0 || h <= 0 || (w == fittedWidth && h == fittedHeight)) return;
    fittedWidth = w;
    fittedHeight = h;
    applyFieldOfView(FieldOfViewFor(w, h));
}

void GameManager::Update(float) {
    // A resized window, fullscreen or a turned phone: the view keeps the width of a 9:16 screen.
    FitFieldOfView();
    if (GetWorld().BackPressed()) {
        AdControl::Instance(GetWorld()).Quit();
        engine::Log::Info("退出游戏");
    }
}

void GameManager::OnApplicationFocus(bool focused) {
    if (!focused) {
        engine::Log::Info("退出保存数据");
        return;
    }
    auto& ad = AdControl::Instance(GetWorld());
    // A false canAwake skips the ad for one return to the game: this branch sets it again, so the
    // following return shows one.
    if (ad.canAwake) ad.ShowIntAd("game_awaken", nullptr, nullptr);
    else ad.canAwake = true;
}

void GameManager::LoadData() {
    auto& k = GameStorage::Keys(GetWorld());
    // A bad stored value must never leave the player without a level to play.
    CurrentLevel = StoredInt(k, "current_level", kStoredLevel, kStoredLevel.Clamp(CurrentLevel));
    // The field's present value, pulled into range, is the default: with no stored key, 0 gems
    // stay 0 and a count of -5 would become 0.
    GemCounter = StoredInt(k, "gem_counter", kStoredCount, kStoredCount.Clamp(GemCounter));
    BestScore = StoredInt(k, "best_score", kStoredCount, kStoredCount.Clamp(BestScore));
    LeaderBoardScore = StoredInt(k, "leader_board_score", kStoredCount, kStoredCount.Clamp(LeaderBoardScore));
    // Switches: a stored 1 is on, anything else off; absent is on.
    const bool sounds = !k.HasKey("sounds_enable") || k.GetInt("sounds_enable") == 1;
    const bool haptics = !k.HasKey("haptic_enable") || k.GetInt("haptic_enable") == 1;
    if (auto* am = AudioManager::instance(GetWorld())) sounds ? am->SoundOn() : am->SoundOff();
    if (auto* hm = HapticManager::instance(GetWorld())) hm->isHapticPlay = haptics;
    SkinManager* skins = SkinManager::instance(GetWorld());
    // By now the counters and switches are in place; without a catalogue only the skin and the
    // pool's template stay as they were.
    if (!skins || skins->Balls.empty()) {
        engine::Log::Error("GameManager: the skin catalogue is empty");
        return;
    }
    if (k.HasKey("current_ball")) {
        // Skins are stored by name, so a value of another type is not looked up and takes the same
        // path as an unknown name.
        const bool text = k.TypeOf("current_ball") == engine::KeyValueStore::Type::String;
        CurrentBallSkin = text ? skins->GetBall(k.GetString("current_ball")) : nullptr;
        if (!CurrentBallSkin) {
            // A stale or foreign name must not leave the ball pool without a template.
            engine::Log::Warning("GameManager: stored skin ", ShownValue(k, "current_ball"),
                                 " is not in the catalogue; using \"", skins->Balls.front().Name, "\"");
            // Points into the catalogue itself, so Balls must not be rebuilt while this skin is
            // worn.
            CurrentBallSkin = &skins->Balls.front();
        }
        if (BallsPool) BallsPool->SetTemplate(CurrentBallSkin->ItemTemplate);
    } else {
        // SaveData writes current_ball every time, so a missing key means it has not yet written
        // this store: the first skin is worn and the shop gets its first-run data.
        CurrentBallSkin = &skins->Balls.front();
        if (BallsPool) BallsPool->SetTemplate(CurrentBallSkin->ItemTemplate);
        if (GameScreens* s = GameScreens::Of(GetWorld())) s->InitShop();
    }
}

// The level is a parameter because the stored one can run ahead of the field: CompleteLevel stores
// the next level while CurrentLevel still names the one just won.
void GameManager::SaveData(int level) {
    auto& k = GameStorage::Keys(GetWorld());
    // Within what LoadData accepts: winning the last level keeps the player on it.
    k.SetInt("current_level", kStoredLevel.Clamp(level));
    k.SetInt("gem_counter", kStoredCount.Clamp(GemCounter));
    k.SetInt("best_score", kStoredCount.Clamp(BestScore));
    k.SetInt("leader_board_score", kStoredCount.Clamp(LeaderBoardScore));
    k.SetString("current_ball", CurrentBallSkin ? CurrentBallSkin->Name : std::string());
    ABTestVariables* ab = ABTestVariables::instance(GetWorld());
    ABTestFlags shipped;
    // Reads one switch through a pointer to its getter and gives 1 or 0; without an
    // ABTestVariables in the world, the default of a fresh ABTestFlags is stored.
    auto flag = [&](bool (ABTestVariables::*get)() const, bool fallback) { return BoolKey(ab ? (ab->*get)() : fallback); };
    k.SetInt("is_quorvex_themes", flag(&ABTestVariables::IsQuorvexThemes, shipped.isQuorvexThemes));
    k.SetInt("has_no_obstacles", flag(&ABTestVariables::HasNoObstacles, shipped.hasNoObstacles));
    k.SetInt("has_no_rv", flag(&ABTestVariables::HasNoRV, shipped.hasNoRV));
    k.SetInt("mixed_levels", flag(&ABTestVariables::IsMixedLevels, shipped.isMixedLevels));
    k.SetInt("with_boss_levels", flag(&ABTestVariables::WithBossLevels, shipped.withBossLevels));
    k.SetInt("boss_level_every_five", flag(&ABTestVariables::BossLevelEveryFive, shipped.bossLevelEveryFive));
    k.SetInt("white_balls", flag(&ABTestVariables::WhiteBalls, shipped.whiteBalls));
    k.Save();
}

void GameManager::Reset() {
    // The screens shown again below go off first: the reset stops every tween, and a screen that
    // stayed on (the main screen under the shop, the tutorial hand) would keep its animations
    // frozen wherever they were instead of running its switch-on steps again.
    ShowScreen(GetWorld(), GameScreens::Id::Main, false);
    SetActive(Tutorial, false);
    engine::TweenManager::Of(GetWorld()).KillAll();
    // Clearing these flags lets StartPlay switch screens again and CompleteLevel and FailLevel act
    // on the new level.
    GameStarted = false;
    LevelCompleted = false;
    levelFailed = false;
    levelGemsBanked = 0;
    if (auto* lm = LevelManager::instance(GetWorld())) lm->CreateLevel(CurrentLevel);
    if (cameraMove) cameraMove->Reset();
    ShowScreen(GetWorld(), GameScreens::Id::Game, false);
    ShowScreen(GetWorld(), GameScreens::Id::CompleteLevel, false);
    ShowScreen(GetWorld(), GameScreens::Id::FailLevel, false);
    // Goes on only after KillAll, which would otherwise stop the animations this screen starts
    // when it is switched on.
    ShowScreen(GetWorld(), GameScreens::Id::Main, true);
    SetActive(Tutorial, true);
    if (auto* am = AudioManager::instance(GetWorld())) am->Reset();
    // Pulses are dropped for the first 0.05 s after a reset, as after a pulse.
    if (auto* hm = HapticManager::instance(GetWorld())) hm->waitTimer = 0;
    // Asked after CreateLevel, so the answer is about the new level. Without a level manager the
    // level counts as an ordinary one, and the trigger and fogs go on.
    bool boss = LevelManager::instance(GetWorld()) && LevelManager::instance(GetWorld())->isBossLevel;
    SetActive(DestoryTrigger, !boss);
    SetActive(Fogs, !boss);
}

void GameManager::StartPlay() {
    if (!GameStarted) {
        std::string level = std::to_string(CurrentLevel);
        UmengDisMgr::Instance(GetWorld()).CountOnPeoples("all01", level);
        UmengDisMgr::Instance(GetWorld()).CountOnNumber("all02", level);
        // Set before the closing animation begins, so a second call during it does not count the
        // level or close the main screen again.
        GameStarted = true;
        if (GameScreens* screens = GameScreens::Of(GetWorld())) {
            // The game screen opens only once the main one has closed. The screens and the level
            // are looked up afresh in the callback, since either may be gone by the time the
            // animation ends.
            screens->CloseMain([this] {
                GameScreens* s = GameScreens::Of(GetWorld());
                if (!s) return;
                s->SetActive(GameScreens::Id::Main, false);
                s->SetActive(GameScreens::Id::Game, true);
                LevelManager* lm = LevelManager::instance(GetWorld());
                Level* lv = lm ? lm->CurrentLevel : nullptr;
                s->ShowLevel(CurrentLevel, lv ? lv->TotalCount : 0);
            });
        }
        SetActive(Tutorial, false);
    }
    SednMissionStart();
}

namespace {
void DisableController(engine::World& world) {
    LevelManager* lm = LevelManager::instance(world);
    // Each link may be missing, for instance before a first level is built.
    if (lm && lm->CurrentLevel && lm->CurrentLevel->Controller) lm->CurrentLevel->Controller->SetEnabled(false);
}
} // namespace

void GameManager::CompleteLevel() {
    if (LevelCompleted) return;
    LevelCompleted = true;
    SandMissionCompleted();
    // The win ends the run of retries, so the next mission start is reported as "new".
    gameRestarted = false;
    DisableController(GetWorld());
    Level* lv = LevelManager::instance(GetWorld()) ? LevelManager::instance(GetWorld())->CurrentLevel : nullptr;
    int total = lv ? lv->TotalCount : 0;
    // The old score must be kept before the addition: TripleLeaderBoardGain works out the gain
    // from the two. From 100 with 30 balls, the score is 130 and tripling gives 130 + 2 * 30 =
    // 190.
    LastLeaderBoardScore = LeaderBoardScore;
    LeaderBoardScore = SaturatingAdd(LeaderBoardScore, total);
    if (total > BestScore) BestScore = total;
    // The level's base reward goes into the same save that stores the level as won: a kill or a
    // reload on the result screen must not keep the win and lose its gems. The screen still
    // counts them up when the player goes on; a taken video offer adds the rest then.
    const int gemsBefore = GemCounter;
    GemCounter = SaturatingAdd(GemCounter, kLevelBaseGems);
    // Taken as a difference because the addition may saturate: from 2147483627 gems only 20 of the
    // 50 fit, and 20 is what counts as banked.
    levelGemsBanked = GemCounter - gemsBefore;
    // Only the stored level moves on; CurrentLevel stays on the won level until NextLevel. On
    // level 1000000 the stored value is clamped back to 1000000.
    SaveData(CurrentLevel + 1);
    engine::Log::Info("GemCounter", GemCounter);
    ShowScreen(GetWorld(), GameScreens::Id::Game, false);
    ShowScreen(GetWorld(), GameScreens::Id::CompleteLevel, true);
    // A timer, unlike the tween in FailLevel, is not stopped by KillAll in Reset, so the ad is
    // still requested if the player goes on within this second.
    GetWorld().GetTimers().After(1.0, [&world = GetWorld()] {
        // The second callback is the fallback: when the video fails to load, it asks for an
        // interstitial instead.
        AdControl::Instance(world).Parameter(
            "game_slsp", [] { engine::Log::Info("视频播放成功回调"); },
            [&world] {
                engine::Log::Info("广告加载失败播放图片插屏");
                AdControl::Instance(world).ShowIntAd("game_sltp", nullptr, nullptr);
            });
    });
    // SaveData left CurrentLevel alone, so both counts name the level just won.
    std::string level = std::to_string(CurrentLevel);
    UmengDisMgr::Instance(GetWorld()).CountOnPeoples("all03", level);
    UmengDisMgr::Instance(GetWorld()).CountOnNumber("all04", level);
}

void GameManager::FailLevel() {
    // A ball bouncing out of the bucket and back must not fail the level twice.
    if (levelFailed) return;
    levelFailed = true;
    DisableController(GetWorld());
    ShowScreen(GetWorld(), GameScreens::Id::Game, false);
    // Stores the same level, so the player comes back to it after a restart of the game.
    SaveData(CurrentLevel);
    SendMissionFailed();
    // A tween, not a timer: a reset within this second cancels it.
    engine::TweenManager::Of(GetWorld()).NewSequence().AppendInterval(1.0f).OnComplete([this] {
        ShowScreen(GetWorld(), GameScreens::Id::FailLevel, true);
        // Starts counting when the fail screen appears, so the ad comes about two seconds after
        // the failure. A reset within the first second cancels both; after that, only the world's
        // timer remains.
        GetWorld().GetTimers().After(1.0,
                                     [&world = GetWorld()] { AdControl::Instance(world).ShowIntAd("game_sb", [] {}, nullptr); });
    });
    std::string level = std::to_string(CurrentLevel);
    UmengDisMgr::Instance(GetWorld()).CountOnPeoples("all05", level);
    UmengDisMgr::Instance(GetWorld()).CountOnNumber("all06", level);
}

void GameManager::NextLevel() {
    // Added in 64 bits, so the step cannot overflow before the clamp; level 1000000 stays where it
    // is.
    CurrentLevel = kStoredLevel.Clamp(int64_t{CurrentLevel} + 1);
    SaveData(CurrentLevel);
    Reset();
}

void GameManager::RestartGame() {
    DisableController(GetWorld());
    GameStarted = false;
    // Reset leaves this flag alone, so the next StartPlay reports the mission as "retry"; a win
    // clears it.
    gameRestarted = true;
    Reset();
    // Looked up after Reset, because the level and its controller may be new ones by then.
    LevelManager* lm = LevelManager::instance(GetWorld());
    if (lm && lm->CurrentLevel && lm->CurrentLevel->Controller) {
        engine::Node* n = lm->CurrentLevel->Controller->GetNode();
        // Off and on again, so that the controller's node goes through its switch-on steps for the
        // rebuilt level even if it was already on.
        n->SetActive(false);
        n->SetActive(true);
    }
}

void GameManager::GemCollect(int value) {
    // Changes the count in memory and on the screen; the gems reach the store with the next
    // SaveData.
    GemCounter = SaturatingAdd(GemCounter, value);
    engine::Log::Info("GemCounter", GemCounter);
    if (GameScreens* s = GameScreens::Of(GetWorld())) s->SetGems(GemCounter);
}

void GameManager::SetProgress(float value) {
    if (GameScreens* s = GameScreens::Of(GetWorld())) s->SetProgress(value);
}

void GameManager::SetSoundsEnable(bool value) {
    GameStorage::Keys(GetWorld()).SetInt("sounds_enable", BoolKey(value));
    // Saved at once, because SaveData does not write the sound and haptic switches.
    GameStorage::Keys(GetWorld()).Save();
    if (auto* am = AudioManager::instance(GetWorld())) value ? am->SoundOn() : am->SoundOff();
}

void GameManager::SetHapticEnable(bool value) {
    GameStorage::Keys(GetWorld()).SetInt("haptic_enable", BoolKey(value));
    GameStorage::Keys(GetWorld()).Save();
    if (auto* hm = HapticManager::instance(GetWorld())) hm->isHapticPlay = value;
}

void GameManager::SednMissionStart() {
    // The three mission events share this map. Clearing it first keeps missionStartedType of an
    // earlier start out of the completed and failed events.
    eventParameters.clear();
    eventParameters["missionStartedType"] = std::string(gameRestarted ? "retry" : "new");
    eventParameters["CoinBalance"] = 0;
    KorvoAnalyticsService::MissionStarted(GetWorld(), CurrentLevel, eventParameters);
}

void GameManager::SandMissionCompleted() {
    eventParameters.clear();
    eventParameters["CoinBalance"] = 0;
    KorvoAnalyticsService::MissionCompleted(GetWorld(), CurrentLevel, eventParameters);
}

void GameManager::SendMissionFailed() {
    eventParameters.clear();
    eventParameters["CoinBalance"] = 0;
    KorvoAnalyticsService::MissionFailed(GetWorld(), CurrentLevel, eventParameters);
}

void GameManager::SendRVImpression(const std::string& location) {
    // The rewarded-video events build a map of their own and leave eventParameters untouched.
    // Readiness is asked at the moment of sending and goes out as 1 or 0.
    EventParams p{{"location", location},
                  {"adReady", KorvoRewardedAds::IsReady(GetWorld()) ? 1 : 0},
                  {"lastMissionID", CurrentLevel}};
    KorvoAnalyticsService::LogCustomEvent(GetWorld(), "rvImpression", p);
}

void GameManager::SendRVClicked(const std::string& location) {
    EventParams p{{"location", location},
                  {"adReady", KorvoRewardedAds::IsReady(GetWorld()) ? 1 : 0},
                  {"lastMissionID", CurrentLevel}};
    KorvoAnalyticsService::LogCustomEvent(GetWorld(), "rvClicked", p);
}

void GameManager::SendRVWatched(const std::string& location) {
    EventParams p{{"location", location}, {"lastMissionID", CurrentLevel}};
    KorvoAnalyticsService::LogCustomEvent(GetWorld(), "rvWatched", p);
}
