// The game manager: saved progress, the level lifecycle (reset, play, complete, fail, next,
// restart), screen switching, the camera's field of view, the banner refresh, and the mission and
// rewarded-video events.
#pragma once
#include <cstdint>
#include <string>

#include "engine/pool/pool.h"
#include "game/base/game_manager_base.h"
#include "game/base/singleton.h"
#include "game/publisher/publisher_kit.h"

class MainScreen;
class FailLevelScreen;
class CompleteLevelScreen;
class GameScreen;
class SettingsScreen;
class ShopScreen;
class NoGoldScreen;
class UserInfoScreen;
namespace engine {
class Camera;
}

// Counts kept in the progress file add up to at most INT_MAX (or down to INT_MIN), never past it.
int SaturatingAdd(int a, int b);

// The values a stored whole number may take: the writer keeps to them and the reader accepts
// every one of them, so nothing the game saves is refused at the next start.
struct StoredRange {
    int lo, hi;
    int Clamp(int64_t v) const { return static_cast<int>(v < lo ? lo : v > hi ? hi : v); }
};
inline constexpr StoredRange kStoredLevel{1, 1000000};
inline constexpr StoredRange kStoredCount{0, 2147483647};

// The fields the level, the pieces and the host read (MainCam, the controller values, the three
// pools, CurrentBallSkin, ReferencePoint, cameraMove, CurrentLevel) are in GameManagerBase.
class GameManager : public SingletonBehaviour<GameManager>, public GameManagerBase {
public:
    using SingletonBehaviour<GameManager>::instance;
    MainScreen* mainScreen = nullptr;
    FailLevelScreen* failLevelScreen = nullptr;
    CompleteLevelScreen* completeLevelScreen = nullptr;
    GameScreen* gameScreen = nullptr;
    SettingsScreen* settingsScreen = nullptr;
    ShopScreen* shopScreen = nullptr;
    NoGoldScreen* noGoldScreen = nullptr;
    UserInfoScreen* userInfoScreen = nullptr;
    engine::Node* Tutorial = nullptr;
    engine::Node* DestoryTrigger = nullptr;
    engine::Node* Fogs = nullptr;
    int GemCounter = 0;
    bool GameStarted = false;
    bool LevelCompleted = false;
    int BestScore = 0;
    int LeaderBoardScore = 0;
    int LastLeaderBoardScore = 0;

    void StartPlay();
    void CompleteLevel() override;
    void FailLevel() override;
    void NextLevel();
    void RestartGame();
    void Reset();
    void GemCollect(int value);
    void SetProgress(float value);
    void SetSoundsEnable(bool value);
    void SetHapticEnable(bool value);
    void SaveData(int level);
    void LoadData();
    void SednMissionStart();
    void SandMissionCompleted();
    void SendMissionFailed();
    void SendRVImpression(const std::string& _location);
    void SendRVClicked(const std::string& _location);
    void SendRVWatched(const std::string& _location);

    // The game manager applies its field of view through this hook (the renderer's camera).
    std::function<void(float)> applyFieldOfView;
    std::function<float()> screenWidth;
    std::function<float()> screenHeight;

    // What the stage builds for the manager: its screens, camera, pools, scene nodes, controller
    // tuning and the renderer's hooks, handed over at once by Connect.
    struct Scene {
        GameScreen* gameScreen = nullptr;
        MainScreen* mainScreen = nullptr;
        engine::Node* Tutorial = nullptr;
        FailLevelScreen* failLevelScreen = nullptr;
        CompleteLevelScreen* completeLevelScreen = nullptr;
        ShopScreen* shopScreen = nullptr;
        SettingsScreen* settingsScreen = nullptr;
        UserInfoScreen* userInfoScreen = nullptr;
        NoGoldScreen* noGoldScreen = nullptr;
        float ControllerMultiplier = 1.0f;
        float ControllerDamping = 1.0f;
        engine::Node* MainCam = nullptr;
        engine::ObjectPool* BallsPool = nullptr;
        engine::ObjectPool* SubEffectPool = nullptr;
        engine::ObjectPool* DivideEffectPool = nullptr;
        engine::Node* ReferencePoint = nullptr;
        CameraMove* cameraMove = nullptr;
        engine::Node* DestoryTrigger = nullptr;
        engine::Node* Fogs = nullptr;
        std::function<void(float)> applyFieldOfView;
        std::function<float()> screenWidth;
        std::function<float()> screenHeight;
    };
    void Connect(Scene scene);

    // The player's counters as a whole, for tools that play levels out of turn and then put the
    // progress back as it was.
    struct Progress {
        int CurrentLevel, GemCounter, BestScore, LeaderBoardScore, LastLeaderBoardScore;
    };
    Progress CurrentProgress() const;
    // Sets the counters (nothing is saved: SaveData does that).
    void RestoreProgress(const Progress& p);
    // The level number the next Reset builds (tools that pick the level themselves).
    void GoToLevel(int level) { CurrentLevel = level; }
    // The shop's unlock: the price comes off the gems (the shop checked there are enough).
    void SpendGems(int price) { GemCounter -= price; }
    // The balls wear this skin from now on (the pool's template is the shop's to switch).
    void WearBallSkin(SkinBallItem* skin) { CurrentBallSkin = skin; }
    // The leader board's video reward: the score the last level added counts three times.
    void TripleLeaderBoardGain() {
        LeaderBoardScore = LeaderBoardScore + 2 * (LeaderBoardScore - LastLeaderBoardScore);
    }

    bool FailedThisLevel() const { return levelFailed; }
    // Gems of the level just won that are already credited and saved with it, but not yet shown
    // by the result screen's count-up (0 outside the result screen).
    int LevelGemsBanked() const { return levelGemsBanked; }

    void Awake() override;
    void Start() override;
    void Update(float dt) override;
    void OnApplicationFocus(bool focused) override;

private:
    EventParams eventParameters;
    bool gameRestarted = false;
    bool levelFailed = false;  // a level fails at most once per build of it
    int levelGemsBanked = 0;
    float fittedWidth = 0, fittedHeight = 0;  // the screen the field of view was last fitted to
    void FitFieldOfView();
    uint64_t bannerTimer = 0;
};
