// The game's single entry to advertising and host statistics: the global ad switch, the
// "leaves the game" mark (canAwake), the hand-over of every request to AndroidControl, and the
// level-end interstitial decision (Parameter) from the host's per-position configuration.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "game/base/singleton.h"
#include "game/host/android_control.h"

// Kept for the host protocol's completeness; nothing in the game reads or writes it.
struct AdModel {
    bool m_IsLoad = false;
    bool m_IsRedEnvelope = false;
    bool m_IsChannel = false;
    std::string m_SDKInfo;
};

class AdControl : public Util::Singleton<AdControl> {
public:
    using Callback = AndroidControl::Callback;
    using Callback2 = AndroidControl::Callback2;

    bool canAwake = false;  // may the next focus regain show "game_awaken"
    bool isShowAd = true;   // the global ad switch

    // The current level number for Parameter; unset reads GameManager::CurrentLevel. Nothing
    // (no game manager) takes the decision's failure path.
    std::function<std::optional<int>()> currentLevel;

    void ShowIntAd(const std::string& id, Callback succ, Callback fail);
    void ShowRwAd(const std::string& id, Callback complete, Callback close, Callback fail);
    void ShowMessageAd(const std::string& id, int32_t x, int32_t y, Callback succ, Callback close, Callback fail);
    void SetMessageAdWithDP(int32_t x, int32_t y);
    void HideMessageAd();
    void ShowBanner();
    void HideBanner();
    void ShowSplash();
    void ShowOpenOrInstallAppDialog();
    void ShowProtocol();
    void ShowUser();
    void SendEvent(const std::string& id);
    void SendEvent(const std::string& id, const std::string& value);
    // num is sent unless empty.
    void UMStatistics(const std::string& id, const std::string& num = {});
    void GetServerMessage(const std::string& poisitonName, Callback succ, Callback fail);
    // The level-end decision: video interstitial at levels S, S+N, S+2N... of the host's "S#N".
    void Parameter(const std::string& str, Callback succ, Callback fail);

    // These ignore the ad switch.
    void Quit();
    void CallShake();
    void GetAdIntExtraParams(const std::string& id, Callback2 succ);
    void GetConfigParams(Callback2 succ);
    void GetAdIntDynamicParams(Callback2 succ);
    void GetAdIntDynamicParams2(Callback2 succ);
    void GetConfigUrlParams(Callback2 succ, Callback fail);
    void MySendEvent(const std::string& levelID, int32_t type, int32_t completeTime);
    void RYGameTime(int64_t time);
    void MyOnLogin();
    void GetAndroidID(Callback2 complete, Callback close, Callback fail);
    void GetEdition(Callback2 complete, Callback close, Callback fail);
    void BugItem(const std::string&, Callback, Callback) {}
    void GetAdInfo() {}

    // "S#N" -> {S, N}: at least two '#'-separated parts, both 32-bit decimal integers (a sign
    // and surrounding blanks allowed); further parts are ignored. Nothing otherwise.
    struct LevelEndConfig {
        int32_t start = 0;
        int32_t interval = 0;
    };
    static std::optional<LevelEndConfig> ParseLevelEndConfig(const std::string& text);
    // Whether level gets the video interstitial under config (never for an interval of 0).
    static bool VideoAtLevel(const LevelEndConfig& config, int level);

private:
    friend class Util::Singleton<AdControl>;
    AdControl() = default;
    void Decide(const std::string& str, const Callback& result, const Callback& failRelay);
};
