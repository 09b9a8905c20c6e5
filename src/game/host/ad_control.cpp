// The ad facade over the host bridge and the level-end interstitial decision.
#include "game/host/ad_control.h"

#include <charconv>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "game/base/game_manager_base.h"
#include "game/context/game_context.h"
#include "game/host/host_text.h"
#include "game/host/um_check.h"

using engine::Log;

namespace {

bool OnAndroid(engine::World& world) { return AndroidControl::RunningPlatform(world) == engine::Platform::Android; }

// Accepts a whole number and nothing else: " +5 " gives 5, while "5x", a blank text or a value
// beyond 32 bits gives nothing.
std::optional<int32_t> ParseInt(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    // std::from_chars understands a minus sign but not a plus, so the plus is removed by hand.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    int32_t v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // from_chars stops quietly at the first character it can't use; comparing the end pointer is
    // what rejects "5x".
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<int> GameManagerLevel(engine::World& world) {
    if (GameManagerBase* gm = GameManagerBase::instance(world)) return gm->CurrentLevel;
    return std::nullopt;
}

} // namespace

// With the switch off the ad counts as shown: succ runs before this returns and fail is dropped.
// Otherwise both move into the bridge's slots, where the next interstitial request replaces them.
void AdControl::ShowIntAd(const std::string& id, Callback succ, Callback fail) {
    if (!isShowAd) {
        if (succ) succ();
        return;
    }
    // Cleared before the hand-over, because on platform Other the bridge runs succ inside the
    // call, and succ should already find the mark down.
    canAwake = false;
    AndroidControl::Instance(GetWorld()).CallAndroidFunc("showIntAd", id, std::move(succ), std::move(fail));
    Log::Info("播放插屏：", id);
}

void AdControl::ShowRwAd(const std::string& id, Callback complete, Callback close, Callback fail) {
    Log::Info("广告:视频:", id);
    // With the switch off the player still gets what complete grants, at once; close and fail
    // don't run.
    if (!isShowAd) {
        if (complete) complete();
        return;
    }
    canAwake = false;
    AndroidControl::Instance(GetWorld())
        .CallAndroidFunc("showRwAd", id, std::move(complete), std::move(close), std::move(fail));
}

void AdControl::ShowMessageAd(const std::string& id, int32_t x, int32_t y, Callback succ, Callback, Callback) {
    if (!isShowAd) {
        if (succ) succ();
        return;
    }
    AndroidControl::Instance(GetWorld()).CallAndroidFunc("showMessageAd", id, x, y);
}

void AdControl::SetMessageAdWithDP(int32_t x, int32_t y) {
    if (isShowAd) AndroidControl::Instance(GetWorld()).CallAndroidFunc("setMessageAdSizeDP", x, y);
}

void AdControl::HideMessageAd() {
    if (isShowAd) AndroidControl::Instance(GetWorld()).HideMessageAd("hideMessageAd");
}

void AdControl::ShowBanner() {
    if (isShowAd) AndroidControl::Instance(GetWorld()).ShowBanner();
}

void AdControl::HideBanner() {
    if (isShowAd) AndroidControl::Instance(GetWorld()).HideBanner("hideBanner");
}

void AdControl::ShowSplash() {
    if (isShowAd && OnAndroid(GetWorld())) AndroidControl::CallActivity(GetWorld(), "showSplash");
}

void AdControl::ShowOpenOrInstallAppDialog() {
    if (isShowAd && OnAndroid(GetWorld())) AndroidControl::CallActivity(GetWorld(), "showOpenOrInstallAppDialog");
}

void AdControl::ShowProtocol() {
    if (!isShowAd) return;
    // The mark drops on every platform while the switch is on, although the request itself goes
    // out on Android only.
    canAwake = false;
    if (OnAndroid(GetWorld())) AndroidControl::CallActivity(GetWorld(), "showProtocol");
}

void AdControl::ShowUser() {
    if (!isShowAd) return;
    canAwake = false;
    if (OnAndroid(GetWorld())) AndroidControl::CallActivity(GetWorld(), "showUser");
}

void AdControl::SendEvent(const std::string& id) {
    if (isShowAd) AndroidControl::Instance(GetWorld()).CallUmengOnEvent(id);
    // Outside the switch on purpose of the condition above: the switch gates the host call, while
    // SaveUmeng receives the event either way.
    UMCheck::SaveUmeng(GetWorld(), id);
}

void AdControl::SendEvent(const std::string& id, const std::string& value) {
    if (isShowAd) AndroidControl::Instance(GetWorld()).CallUmengOnEvent(id, value);
    UMCheck::SaveUmeng(GetWorld(), id, value);
}

void AdControl::UMStatistics(const std::string& id, const std::string& num) {
    if (isShowAd) AndroidControl::Instance(GetWorld()).CallAndroidOnEvent("UMOnEvent", id, num);
}

void AdControl::GetServerMessage(const std::string& poisitonName, Callback succ, Callback fail) {
    if (isShowAd)
        AndroidControl::Instance(GetWorld())
            .CallGetMessage("GetExtraParams", poisitonName, std::move(succ), std::move(fail));
}

// Asks the host for the text configured under str and decides when it arrives. The answer comes in
// through AndroidControl::GerExcString, which stores it in serverMessage and then runs the
// decision, so Decide reads it from there. An empty answer runs fail directly. With the switch off
// neither callback runs.
void AdControl::Parameter(const std::string& str, Callback succ, Callback fail) {
    if (!isShowAd) return;
    // The two wrappers absorb null callbacks, so Decide can call both without checking.
    Callback result = [succ] {
        if (succ) succ();
    };
    Callback failRelay = [fail] {
        if (fail) fail();
    };
    // Through the world's Instance, not this: the bridge may keep the callback longer than tests
    // keep us.
    Callback decision = [&world = GetWorld(), str, result, failRelay] {
        AdControl::Instance(world).Decide(str, result, failRelay);
    };
    GetServerMessage(str, std::move(decision), fail);
}

// "5#3#9" gives {5, 3}. "5" has only one part and gives nothing, and so does "#3", whose first
// part is empty.
std::optional<AdControl::LevelEndConfig> AdControl::ParseLevelEndConfig(const std::string& text) {
    std::vector<std::string_view> parts;
    std::string_view rest(text);
    // Only the first two parts matter; the rest of a long text is never split.
    while (parts.size() < 2) {
        size_t hash = rest.find('#');
        if (hash == std::string_view::npos) {
            parts.push_back(rest);
            break;
        }
        parts.push_back(rest.substr(0, hash));
        rest.remove_prefix(hash + 1);
    }
    if (parts.size() < 2) return std::nullopt;
    auto s = ParseInt(parts[0]);
    auto n = ParseInt(parts[1]);
    if (!s || !n) return std::nullopt;
    return LevelEndConfig{*s, *n};
}

// With start 5 and interval 3, level 4 is before the start (-1), level 5 gives 0 and level 8 gives
// 3, both multiples of 3, while level 9 gives 4 and is refused. A negative interval acts like its
// positive counterpart, since only a zero remainder counts.
bool AdControl::VideoAtLevel(const LevelEndConfig& config, int level) {
    // Must come before the remainder below, which is undefined for a divisor of 0.
    if (config.interval == 0) return false;
    int64_t since = int64_t{level} - config.start;  // 64-bit: no overflow at the ends of the range
    return since >= 0 && since % config.interval == 0;
}

// Has four outcomes. An empty message runs failRelay alone; an unusable configuration or unknown
// level runs result and then failRelay; a video level leaves both to ShowIntAd; any other level
// runs result at once and may then show a second kind of interstitial.
void AdControl::Decide(const std::string& str, const Callback& result, const Callback& failRelay) {
    const std::string message = AndroidControl::Instance(GetWorld()).serverMessage.value_or("");
    if (message.empty()) {
        Log::Info("获取参数为空,播放通关图片插屏");
        failRelay();
        return;
    }
    auto config = ParseLevelEndConfig(message);
    // A currentLevel function that returns nothing is final: the game manager is asked only when
    // no function is set.
    std::optional<int> level = currentLevel ? currentLevel() : GameManagerLevel(GetWorld());
    if (config && level) Log::Info("configStrArr", config->start, "#", config->interval);
    // An interval of 0 parses correctly but names no series of levels, so it is treated like a
    // broken configuration.
    if (!config || config->interval == 0 || !level) {
        if (!config) Log::Warning("AdControl: level-end configuration \"", host_text::Clip(message), "\" is not S#N");
        if (!level) Log::Warning("AdControl: no game manager for the current level");
        Log::Info("获取异常播放通关图片插屏");
        result();
        failRelay();
        return;
    }
    if (VideoAtLevel(*config, *level)) {
        ShowIntAd(str, result, [failRelay] { failRelay(); });
        Log::Info("播放通关视频插屏");
        return;
    }
    result();
    // result has already run, so this request carries null callbacks; passing result again would
    // report the level end twice. Level 1 goes without an interstitial here.
    if (*level > 1) {
        ShowIntAd("game_sltp", nullptr, nullptr);
        Log::Info("播放通关图片插屏");
    }
}

// These ignore the ad switch.

void AdControl::Quit() {
    if (OnAndroid(GetWorld())) AndroidControl::CallActivity(GetWorld(), "quit");
}

void AdControl::CallShake() { AndroidControl::Instance(GetWorld()).CallAndroidFunc("vibrate"); }

void AdControl::GetAdIntExtraParams(const std::string& id, Callback2 succ) {
    // Uses the same host method as GetServerMessage, but the callback waits in a different slot,
    // which IntExtraParamsCompleteCallback serves instead of GerExcString.
    AndroidControl::Instance(GetWorld()).CallAndroidExtraParams("GetExtraParams", id, std::move(succ));
}

void AdControl::GetConfigParams(Callback2 succ) {
    AndroidControl::Instance(GetWorld()).CallAndroidConfigParams("GetDynamicConfig", std::move(succ));
}

void AdControl::GetAdIntDynamicParams(Callback2 succ) {
    AndroidControl::Instance(GetWorld()).CallAndroidDynamicParams("GetDynamicInfo", std::move(succ));
}

void AdControl::GetAdIntDynamicParams2(Callback2 succ) {
    // Shares one callback slot with GetAdIntDynamicParams, so the later of the two requests
    // receives the answers to both.
    AndroidControl::Instance(GetWorld()).CallAndroidDynamicParams("GetDynamicInfo2", std::move(succ));
}

void AdControl::GetConfigUrlParams(Callback2 succ, Callback fail) {
    // succ goes into the slot that GetConfigParams also uses; a request of either kind replaces
    // the other's callback.
    AndroidControl::Instance(GetWorld()).CallConfigUrlParams("GetDynamicUrl", std::move(succ), std::move(fail));
}

void AdControl::MySendEvent(const std::string& levelID, int32_t type, int32_t completeTime) {
    AndroidControl::Instance(GetWorld()).CallMyOnEvent(levelID, type, completeTime);
}

void AdControl::RYGameTime(int64_t time) { AndroidControl::Instance(GetWorld()).CallRYTime(time); }

void AdControl::MyOnLogin() { AndroidControl::Instance(GetWorld()).CallOnLogin(); }

void AdControl::GetAndroidID(Callback2 complete, Callback, Callback) {
    // The type of complete picks the bridge overload that fills AdAndroidId; that overload ignores
    // the empty text.
    AndroidControl::Instance(GetWorld()).CallAndroidFunc("GetAndroidId", std::string(), std::move(complete));
}

void AdControl::GetEdition(Callback2 complete, Callback, Callback) {
    AndroidControl::Instance(GetWorld()).CallAndroidEditionFunc("GetEdition", std::string(), std::move(complete));
}
