// Host requests and answers of the bridge.
#include "game/host/android_control.h"

#include "engine/core/log.h"
#include "engine/host/host_facility.h"
#include "game/host/host_text.h"
#include "game/ui/background_controller.h"

using engine::HostArg;
using engine::Log;

namespace {

// A slot is copied before it runs: the callback may issue a new request of its own kind, which
// reassigns the slot (and would free the closure while it runs).
template <typename F, typename... A>
void Invoke(const F& slot, const A&... args) {
    if (!slot) return;
    F run = slot;
    run(args...);
}

// For the slots cleared after each attempt: cleared before the callback runs, so a request made
// from inside the callback keeps the slot it sets.
template <typename F, typename... A>
void Take(F& slot, const A&... args) {
    F run = std::move(slot);
    // A moved-from std::function is left in an unspecified state, so the slot is emptied
    // explicitly.
    slot = nullptr;
    if (run) run(args...);
}

// Whether the world has said it runs without a host facility.
struct NoFacilityWarned {
    bool warned = false;
};

} // namespace

// A world without a host facility counts as Other, so requests with a branch for Other still get
// their immediate answer. The flag lives in the world's context, which limits the error to one per
// world.
engine::Platform AndroidControl::RunningPlatform(engine::World& world) {
    if (auto* f = engine::HostFacility::Of(world)) return f->GetPlatform();
    bool& warned = world.Context().Get<NoFacilityWarned>().warned;
    if (!warned) {
        warned = true;
        Log::Error("AndroidControl: no host facility installed; running as platform other");
    }
    return engine::Platform::Other;
}

// The single way out to the host. A missing facility drops the call with an error each time, and
// the caller isn't told.
void AndroidControl::CallActivity(engine::World& world, const std::string& method, const std::vector<HostArg>& args) {
    auto* f = engine::HostFacility::Of(world);
    if (!f) {
        Log::Error("AndroidControl: no host facility for ", method);
        return;
    }
    f->Call(method, args);
}

// An empty para becomes no argument at all, not an empty text argument.
std::vector<HostArg> AndroidControl::ParaArgs(const std::string& para) {
    if (para.empty()) return {};
    return {HostArg(para)};
}

void AndroidControl::ShowBanner() {
    if (!OnAndroid()) return;
    CallActivity(GetWorld(), "showBanner");
    BackgroundController::SetBannerShown(GetWorld(), true);  // the layouts make room for it
}

void AndroidControl::HideBanner(const std::string& funcName) {
    if (!OnAndroid()) return;
    CallActivity(GetWorld(), funcName);
    // Reached on Android only, so on other platforms the banner flag is left as it was.
    BackgroundController::SetBannerShown(GetWorld(), false);
}

void AndroidControl::CallUmengOnEvent(const std::string& id) {
    if (OnAndroid()) CallActivity(GetWorld(), "umengOnEvent", {HostArg(id)});
}

void AndroidControl::CallUmengOnEvent(const std::string& id, const std::string& value) {
    if (OnAndroid()) CallActivity(GetWorld(), "umengOnEvent", {HostArg(id), HostArg(value)});
}

void AndroidControl::CallAndroidFunc(const std::string& funcName, int32_t x, int32_t y) {
    if (OnAndroid()) CallActivity(GetWorld(), funcName, {HostArg(x), HostArg(y)});
}

void AndroidControl::CallAndroidFunc(const std::string& funcName, const std::string& para, int32_t x, int32_t y) {
    if (!OnAndroid()) return;
    // Without para the two numbers are left out as well; the host method is then called with no
    // arguments.
    if (para.empty()) CallActivity(GetWorld(), funcName);
    else CallActivity(GetWorld(), funcName, {HostArg(para), HostArg(x), HostArg(y)});
}

void AndroidControl::HideMessageAd(const std::string& funcName) {
    if (OnAndroid()) CallActivity(GetWorld(), funcName);
}

// The interstitial request. Both slots are filled before the platform is looked at, because on
// Other the answer comes inside this call: IntCompleteCallback takes the callback just stored. On
// iOS nothing is sent and neither callback is run here.
void AndroidControl::CallAndroidFunc(const std::string& funcName, const std::string& para, Callback complete,
                                     Callback error) {
    AdInitErrorCallback = std::move(error);
    AdIntCompleteCallback = std::move(complete);
    switch (RunningPlatform(GetWorld())) {
    case engine::Platform::Android: CallActivity(GetWorld(), funcName, ParaArgs(para)); break;
    case engine::Platform::IOS: break;
    case engine::Platform::Other: IntCompleteCallback(); break;
    }
}

// The rewarded request, with three slots of its own, so it doesn't disturb a waiting interstitial.
// On Other only complete runs, at once; close and error stay stored until a later request replaces
// them.
void AndroidControl::CallAndroidFunc(const std::string& funcName, const std::string& para, Callback complete,
                                     Callback close, Callback error) {
    AdCompleteCallback = std::move(complete);
    AdCloseCallback = std::move(close);
    AdErrorCallback = std::move(error);
    switch (RunningPlatform(GetWorld())) {
    case engine::Platform::Android: CallActivity(GetWorld(), funcName, ParaArgs(para)); break;
    case engine::Platform::IOS: break;
    case engine::Platform::Other: Take(AdCompleteCallback); break;
    }
}

void AndroidControl::CallAndroidFunc(const std::string& funcName, const std::string&, Callback2 ready) {
    AdAndroidId = std::move(ready);
    // This slot belongs to the overload with close and error; emptying it keeps a later
    // ErrorCallback-style report from reaching a handler of an older request.
    AdErrorCallback = nullptr;
    if (OnAndroid()) CallActivity(GetWorld(), funcName);
}

void AndroidControl::CallAndroidFunc(const std::string& funcName, const std::string& para, Callback ready) {
    // ReadyCallback doesn't clear this slot, so repeated reports all reach the same callback until
    // another request replaces it.
    AdReadyCallback = std::move(ready);
    AdErrorCallback = nullptr;
    if (OnAndroid()) CallActivity(GetWorld(), funcName, ParaArgs(para));
}

void AndroidControl::CallAndroidEditionFunc(const std::string& funcName, const std::string&, Callback2 ready) {
    EditionCallBack = std::move(ready);
    AdErrorCallback = nullptr;
    if (OnAndroid()) CallActivity(GetWorld(), funcName);
}

void AndroidControl::CallAndroidFunc(const std::string& funcName) {
    if (OnAndroid()) CallActivity(GetWorld(), funcName);
}

void AndroidControl::CallAndroidOnEvent(const std::string& funcName, const std::string& para, const std::string& parb) {
    if (!OnAndroid()) return;
    if (parb.empty()) CallActivity(GetWorld(), funcName, {HostArg(para)});
    else CallActivity(GetWorld(), funcName, {HostArg(para), HostArg(parb)});
}

void AndroidControl::CallAndroidExtraParams(const std::string& funcName, const std::string& para, Callback2 succ) {
    AdIntExtraParamsCallback = std::move(succ);
    if (OnAndroid()) CallActivity(GetWorld(), funcName, ParaArgs(para));
}

void AndroidControl::CallAndroidDynamicParams(const std::string& funcName, Callback2 succ) {
    DynamicInfoCallback = std::move(succ);
    switch (RunningPlatform(GetWorld())) {
    case engine::Platform::Android: CallActivity(GetWorld(), funcName); break;
    case engine::Platform::IOS: break;
    // Off a phone a fixed text stands in for the host's answer, and the callback runs before this
    // method returns.
    case engine::Platform::Other: Invoke(DynamicInfoCallback, std::string("10:10:10")); break;
    }
}

void AndroidControl::CallAndroidConfigParams(const std::string& funcName, Callback2 succ) {
    ConifgInfoCallback = std::move(succ);
    if (OnAndroid()) CallActivity(GetWorld(), funcName);
}

// Differs from CallAndroidConfigParams in having a way to fail: anywhere but on Android, iOS
// included, fail runs before this returns. succ stays stored meanwhile.
void AndroidControl::CallConfigUrlParams(const std::string& funcName, Callback2 succ, Callback fail) {
    ConifgInfoCallback = std::move(succ);
    NoConfigCallback = std::move(fail);
    if (OnAndroid()) CallActivity(GetWorld(), funcName);
    else Invoke(NoConfigCallback);
}

// Stores the pair that GerExcString chooses between: complete for a text, error for an empty one.
// Off Android nothing is sent, so neither runs from here.
void AndroidControl::CallGetMessage(const std::string& funcName, const std::string& para, Callback complete,
                                    Callback error) {
    AdSetServerMessageback = std::move(complete);
    AdSetServerMessagebackError = std::move(error);
    // para is passed even when empty, unlike in the requests that go through ParaArgs.
    if (OnAndroid()) CallActivity(GetWorld(), funcName, {HostArg(para)});
}

void AndroidControl::CallMyOnEvent(const std::string& levelID, int32_t type, int32_t completeTime) {
    if (OnAndroid()) CallActivity(GetWorld(), "myOnEvent", {HostArg(levelID), HostArg(type), HostArg(completeTime)});
}

void AndroidControl::CallOnLogin() {
    if (OnAndroid()) CallActivity(GetWorld(), "myLogin");
}

void AndroidControl::CallRYTime(int64_t time) {
    if (OnAndroid()) CallActivity(GetWorld(), "ryGameTime", {HostArg(time)});
}

void AndroidControl::CallAndroidStartMissionFunc(const std::string& funcName, const std::string& para) {
    if (OnAndroid()) CallActivity(GetWorld(), funcName, {HostArg(para)});
}

void AndroidControl::CallAndroidEndMissionFunc(const std::string& funcName, const std::string& para, bool isWin,
                                               const std::string& failPara) {
    if (OnAndroid()) CallActivity(GetWorld(), funcName, {HostArg(para), HostArg(isWin), HostArg(failPara)});
}

void AndroidControl::CallAndroidUseToolsFunc(const std::string& funcName, const std::string& para) {
    if (OnAndroid()) CallActivity(GetWorld(), funcName, {HostArg(para)});
}

void AndroidControl::PlayShock(int64_t val) {
    // Not platform-checked: only a real activity has a vibrator behind this call.
    if (RunningPlatform(GetWorld()) != engine::Platform::Android)
        Log::Warning("AndroidControl PlayShock: no host activity off Android");
    // Runs after the warning too; without a facility, CallActivity logs and drops it. The
    // spelled-out types make the arguments a list of 64-bit numbers and one 32-bit number.
    CallActivity(GetWorld(), "StartShock", {HostArg(std::vector<int64_t>{0, val}), HostArg(int32_t{-1})});
}

void AndroidControl::Init() {
    if (!m_IsInit) m_IsInit = true;
}

// Taking the slot makes completion count once per request: a second report for the same ad finds
// it empty and does nothing, so a reward isn't granted twice.
void AndroidControl::CompleteCallback() { Take(AdCompleteCallback); }

// Reached from CallAndroidFunc itself on platform Other. The slot is emptied first, so a callback
// that requests the next interstitial doesn't lose what it stores.
void AndroidControl::IntCompleteCallback() {
    Log::Info("AndroidControl call succ");
    Take(AdIntCompleteCallback);
}

void AndroidControl::SkipCallback() {
    Log::Info("AndroidControl call Fail");
    Invoke(AdSkipCallback);
}

// The slot stays filled, unlike the one for completion: each further failure report runs the same
// callback until the next interstitial request replaces it.
void AndroidControl::ErrorCallback() {
    Log::Info("插屏+AndroidControl call Fail");
    Invoke(AdInitErrorCallback);
    Log::Info("视频插屏播放失败--图片插屏");
}

// Independent of completion: it runs whether or not CompleteCallback came first, and the slot
// stays filled afterwards.
void AndroidControl::CloseCallback() { Invoke(AdCloseCallback); }

void AndroidControl::ReadyCallback() { Invoke(AdReadyCallback); }

// Answers CallConfigUrlParams only, the one request that fills this slot here.
void AndroidControl::NoUrlConfigCallback() { Invoke(NoConfigCallback); }

void AndroidControl::IntExtraParamsCompleteCallback(const std::string& info) {
    Log::Info("AndroidControl call succ");
    Invoke(AdIntExtraParamsCallback, info);
}

// Carries no mark of which request it answers; the text goes to the callback stored last.
void AndroidControl::DynamicParamsCompleteCallback(const std::string& info) { Invoke(DynamicInfoCallback, info); }

// Serves both CallAndroidConfigParams and CallConfigUrlParams, since they store into the same
// slot.
void AndroidControl::ConfigParamsCompleteCallback(const std::string& info) { Invoke(ConifgInfoCallback, info); }

// Delivers the answer to CallGetMessage. For "5#3" with a callback waiting, the text is stored and
// the callback taken. An empty text takes the error callback and leaves serverMessage as it was. A
// text that nobody waits for is logged and not stored.
void AndroidControl::GerExcString(const std::string& message) {
    Log::Info(host_text::Clip(message), "??????", AdSetServerMessageback ? "AdSetServerMessageback" : "");
    if (!message.empty() && AdSetServerMessageback) {
        // Must be stored before the callback runs, because AdControl::Decide reads serverMessage
        // from inside it.
        serverMessage = message;
        Take(AdSetServerMessageback);
        // Read from the member again, since the callback may have changed it; value_or covers the
        // case that it was emptied.
        Log::Info("回调执行完毕", host_text::Clip(serverMessage.value_or("")));
        return;
    }
    if (message.empty()) {
        Log::Info("没有取到数据 执行弹广告");
        Take(AdSetServerMessagebackError);
        Log::Info("没有取到数据 执行结束");
    }
}
