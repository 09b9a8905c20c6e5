#include "game/flow/game_manager.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/tween/tween_manager.h"
#include "game/balls/rotate_controller.h"
#include "game/flow/ab_test_variables.h"
#include "game/flow/audio_manager.h"
#include "game/flow/game_storage.h"
#include "game/flow/haptic_manager.h"
#include "game/host/ad_control.h"
#include "game/host/umeng_dis_mgr.h"
#include "game/level/camera_move.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"
#include "game/level/skin_manager.h"
#include "game/screens/screens.h"

namespace {
void SetActive(engine::Component* c, bool on) {
    if (c) c->GetNode()->SetActive(on);
}
void SetActive(engine::Node* n, bool on) {
    if (n) n->SetActive(on);
}
int BoolKey(bool b) { return b ? 1 : 0; }
} // namespace

float GameManager::FieldOfViewFor(float width, float height) {
    float aspect = width / height;
    if (aspect < 0.5625f) return 2.0f * std::atan(0.26229808f / aspect) * 57.29578f;
    return 50.0f;
}

void GameManager::Awake() {
    SingletonBehaviour<GameManager>::Awake();
    if (instance() != this) return;
    engine::Log::Info("GameManager: 显示banner");
    AdControl::Instance().ShowBanner();
    bannerTimer = GetWorld().GetTimers().Every(30.0, [] {
        AdControl::Instance().ShowBanner();
        engine::Log::Info("每30秒刷新一次banner");
    });
}

void GameManager::Start() {
    GetWorld().GetTime().targetFrameRate = 60;
    // Multi-touch is off: the finger model only ever tracks the first pointer.
    if (screenWidth && screenHeight && applyFieldOfView) applyFieldOfView(FieldOfViewFor(screenWidth(), screenHeight()));
    LoadData();
    Reset();
}

void GameManager::Update(float) {
    if (GetWorld().BackPressed()) {
        AdControl::Instance().Quit();
        engine::Log::Info("退出游戏");
    }
}

void GameManager::OnApplicationFocus(bool focused) {
    if (!focused) {
        engine::Log::Info("退出保存数据");
        return;
    }
    auto& ad = AdControl::Instance();
    if (ad.canAwake) ad.ShowIntAd("game_awaken", nullptr, nullptr);
    else ad.canAwake = true;
}

void GameManager::LoadData() {
    auto& k = GameStorage::Keys();
    if (k.HasKey("current_level")) CurrentLevel = static_cast<int>(k.GetInt("current_level"));
    if (k.HasKey("gem_counter")) GemCounter = static_cast<int>(k.GetInt("gem_counter"));
    if (k.HasKey("best_score")) BestScore = static_cast<int>(k.GetInt("best_score"));
    if (k.HasKey("leader_board_score")) LeaderBoardScore = static_cast<int>(k.GetInt("leader_board_score"));
    if (auto* am = AudioManager::instance()) {
        if (k.HasKey("sounds_enable") && k.GetInt("sounds_enable") != 1) am->SoundOff();
        else am->SoundOn();
    }
    if (auto* hm = HapticManager::instance())
        hm->isHapticPlay = !(k.HasKey("haptic_enable") && k.GetInt("haptic_enable") != 1);
    SkinManager* skins = SkinManager::instance;
    if (!skins || skins->Balls.empty()) {
        engine::Log::Error("GameManager: the skin catalogue is empty");
        return;
    }
    if (k.HasKey("current_ball")) {
        std::string name = k.GetString("current_ball");
        CurrentBallSkin = skins->GetBall(name);
        if (!CurrentBallSkin) {
            // A stale or foreign name must not leave the ball pool without a template.
            engine::Log::Warning("GameManager: stored skin \"", name, "\" is not in the catalogue; using \"",
                                 skins->Balls.front().Name, "\"");
            CurrentBallSkin = &skins->Balls.front();
        }
        if (BallsPool) BallsPool->SetTemplate(CurrentBallSkin->ItemTemplate);
    } else {
        CurrentBallSkin = &skins->Balls.front();
        if (BallsPool) BallsPool->SetTemplate(CurrentBallSkin->ItemTemplate);
        if (shopScreen) shopScreen->InitData();
    }
}

void GameManager::SaveData(int level) {
    auto& k = GameStorage::Keys();
    k.SetInt("current_level", level);
    k.SetInt("gem_counter", GemCounter);
    k.SetInt("best_score", BestScore);
    k.SetInt("leader_board_score", LeaderBoardScore);
    k.SetString("current_ball", CurrentBallSkin ? CurrentBallSkin->Name : std::string());
    ABTestVariables* ab = ABTestVariables::instance();
    ABTestFlags shipped;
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
    SetActive(mainScreen, false);
    SetActive(Tutorial, false);
    engine::TweenManager::Of(GetWorld()).KillAll();
    GameStarted = false;
    LevelCompleted = false;
    levelFailed = false;
    if (auto* lm = LevelManager::instance()) lm->CreateLevel(CurrentLevel);
    if (cameraMove) cameraMove->Reset();
    SetActive(gameScreen, false);
    SetActive(completeLevelScreen, false);
    SetActive(failLevelScreen, false);
    SetActive(mainScreen, true);
    SetActive(Tutorial, true);
    if (auto* am = AudioManager::instance()) am->Reset();
    if (auto* hm = HapticManager::instance()) hm->waitTimer = 0;
    bool boss = LevelManager::instance() && LevelManager::instance()->isBossLevel;
    SetActive(DestoryTrigger, !boss);
    SetActive(Fogs, !boss);
}

void GameManager::StartPlay() {
    if (!GameStarted) {
        std::string level = std::to_string(CurrentLevel);
        UmengDisMgr::Instance().CountOnPeoples("all01", level);
        UmengDisMgr::Instance().CountOnNumber("all02", level);
        GameStarted = true;
        if (mainScreen) {
            mainScreen->Close([this] {
                SetActive(mainScreen, false);
                SetActive(gameScreen, true);
                if (gameScreen) {
                    gameScreen->SetLevel(CurrentLevel);
                    Level* lv = LevelManager::instance() ? LevelManager::instance()->CurrentLevel : nullptr;
                    gameScreen->SetBalls(lv ? lv->TotalCount : 0);
                    gameScreen->SetProgress(0);
                }
            });
        }
        SetActive(Tutorial, false);
    }
    SednMissionStart();
}

namespace {
void DisableController() {
    LevelManager* lm = LevelManager::instance();
    if (lm && lm->CurrentLevel && lm->CurrentLevel->Controller) lm->CurrentLevel->Controller->SetEnabled(false);
}
} // namespace

void GameManager::CompleteLevel() {
    if (LevelCompleted) return;
    LevelCompleted = true;
    SandMissionCompleted();
    gameRestarted = false;
    DisableController();
    Level* lv = LevelManager::instance() ? LevelManager::instance()->CurrentLevel : nullptr;
    int total = lv ? lv->TotalCount : 0;
    LastLeaderBoardScore = LeaderBoardScore;
    LeaderBoardScore += total;
    if (total > BestScore) BestScore = total;
    SaveData(CurrentLevel + 1);
    SetActive(gameScreen, false);
    SetActive(completeLevelScreen, true);
    GetWorld().GetTimers().After(1.0, [] {
        AdControl::Instance().Parameter(
            "game_slsp", [] { engine::Log::Info("视频播放成功回调"); },
            [] {
                engine::Log::Info("广告加载失败播放图片插屏");
                AdControl::Instance().ShowIntAd("game_sltp", nullptr, nullptr);
            });
    });
    std::string level = std::to_string(CurrentLevel);
    UmengDisMgr::Instance().CountOnPeoples("all03", level);
    UmengDisMgr::Instance().CountOnNumber("all04", level);
}

void GameManager::FailLevel() {
    // A ball bouncing out of the bucket and back must not fail the level twice.
    if (levelFailed) return;
    levelFailed = true;
    DisableController();
    SetActive(gameScreen, false);
    SaveData(CurrentLevel);
    SendMissionFailed();
    // A tween, not a timer: a reset within this second cancels it.
    engine::TweenManager::Of(GetWorld()).NewSequence().AppendInterval(1.0f).OnComplete([this] {
        SetActive(failLevelScreen, true);
        GetWorld().GetTimers().After(1.0, [] { AdControl::Instance().ShowIntAd("game_sb", [] {}, nullptr); });
    });
    std::string level = std::to_string(CurrentLevel);
    UmengDisMgr::Instance().CountOnPeoples("all05", level);
    UmengDisMgr::Instance().CountOnNumber("all06", level);
}

void GameManager::NextLevel() {
    CurrentLevel += 1;
    SaveData(CurrentLevel);
    Reset();
}

void GameManager::RestartGame() {
    DisableController();
    GameStarted = false;
    gameRestarted = true;
    Reset();
    LevelManager* lm = LevelManager::instance();
    if (lm && lm->CurrentLevel && lm->CurrentLevel->Controller) {
        engine::Node* n = lm->CurrentLevel->Controller->GetNode();
        n->SetActive(false);
        n->SetActive(true);
    }
}

void GameManager::GemCollect(int value) {
    GemCounter += value;
    engine::Log::Info("GemCounter", GemCounter);
    if (completeLevelScreen) completeLevelScreen->SetGems(GemCounter);
}

void GameManager::SetProgress(float value) {
    if (gameScreen) gameScreen->SetProgress(value);
}

void GameManager::SetSoundsEnable(bool value) {
    GameStorage::Keys().SetInt("sounds_enable", BoolKey(value));
    GameStorage::Keys().Save();
    if (auto* am = AudioManager::instance()) value ? am->SoundOn() : am->SoundOff();
}

void GameManager::SetHapticEnable(bool value) {
    GameStorage::Keys().SetInt("haptic_enable", BoolKey(value));
    GameStorage::Keys().Save();
    if (auto* hm = HapticManager::instance()) hm->isHapticPlay = value;
}

void GameManager::SednMissionStart() {
    eventParameters.clear();
    eventParameters["missionStartedType"] = std::string(gameRestarted ? "retry" : "new");
    eventParameters["CoinBalance"] = 0;
    KorvoAnalyticsService::MissionStarted(CurrentLevel, eventParameters);
}

void GameManager::SandMissionCompleted() {
    eventParameters.clear();
    eventParameters["CoinBalance"] = 0;
    KorvoAnalyticsService::MissionCompleted(CurrentLevel, eventParameters);
}

void GameManager::SendMissionFailed() {
    eventParameters.clear();
    eventParameters["CoinBalance"] = 0;
    KorvoAnalyticsService::MissionFailed(CurrentLevel, eventParameters);
}

void GameManager::SendRVImpression(const std::string& location) {
    EventParams p{{"location", location}, {"adReady", KorvoRewardedAds::IsReady() ? 1 : 0}, {"lastMissionID", CurrentLevel}};
    KorvoAnalyticsService::LogCustomEvent("rvImpression", p);
}

void GameManager::SendRVClicked(const std::string& location) {
    EventParams p{{"location", location}, {"adReady", KorvoRewardedAds::IsReady() ? 1 : 0}, {"lastMissionID", CurrentLevel}};
    KorvoAnalyticsService::LogCustomEvent("rvClicked", p);
}

void GameManager::SendRVWatched(const std::string& location) {
    EventParams p{{"location", location}, {"lastMissionID", CurrentLevel}};
    KorvoAnalyticsService::LogCustomEvent("rvWatched", p);
}
