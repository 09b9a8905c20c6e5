// The one place requests go from the game to the Android host activity: callback slots, the
// by-name host calls with their fixed argument lists, the off-Android answers, and the answer
// operations the receiver (AndroidHelper) calls when the host's messages arrive.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/host/host.h"
#include "engine/host/platform.h"
#include "game/base/singleton.h"

class AndroidControl : public Util::Singleton<AndroidControl> {
public:
    using Callback = std::function<void()>;
    using Callback2 = std::function<void(const std::string& info)>;

    // Slots, in declaration order. An empty std::function is an empty slot.
    bool m_IsInit = false;
    Callback AdCompleteCallback;
    Callback AdIntCompleteCallback;
    Callback AdSkipCallback;
    Callback AdCloseCallback;
    Callback AdErrorCallback;
    Callback AdInitErrorCallback;
    Callback AdReadyCallback;
    Callback2 AdIntExtraParamsCallback;
    Callback2 AdAndroidId;
    Callback2 DynamicInfoCallback;
    Callback2 ConifgInfoCallback;
    Callback NoConfigCallback;
    Callback2 EditionCallBack;
    std::optional<std::string> serverMessage;  // absent until the first non-empty answer
    Callback AdSetServerMessageback;
    Callback AdSetServerMessagebackError;

    // Requests.
    void ShowBanner();
    void HideBanner(const std::string& funcName);
    void CallUmengOnEvent(const std::string& id);
    void CallUmengOnEvent(const std::string& id, const std::string& value);
    void CallAndroidFunc(const std::string& funcName, int32_t x, int32_t y);
    void CallAndroidFunc(const std::string& funcName, const std::string& para, int32_t x, int32_t y);
    void HideMessageAd(const std::string& funcName);
    // Interstitial request.
    void CallAndroidFunc(const std::string& funcName, const std::string& para, Callback complete, Callback error);
    // Rewarded-video request.
    void CallAndroidFunc(const std::string& funcName, const std::string& para, Callback complete, Callback close,
                         Callback error);
    // Android-id request (para is not sent).
    void CallAndroidFunc(const std::string& funcName, const std::string& para, Callback2 ready);
    // Ready request.
    void CallAndroidFunc(const std::string& funcName, const std::string& para, Callback ready);
    // Edition request (para is not sent).
    void CallAndroidEditionFunc(const std::string& funcName, const std::string& para, Callback2 ready);
    void CallAndroidFunc(const std::string& funcName);
    // parb is sent unless empty.
    void CallAndroidOnEvent(const std::string& funcName, const std::string& para, const std::string& parb = {});
    void CallAndroidExtraParams(const std::string& funcName, const std::string& para, Callback2 succ);
    void CallAndroidDynamicParams(const std::string& funcName, Callback2 succ);
    void CallAndroidConfigParams(const std::string& funcName, Callback2 succ);
    void CallConfigUrlParams(const std::string& funcName, Callback2 succ, Callback fail);
    // Server-message request: para is sent even when empty.
    void CallGetMessage(const std::string& funcName, const std::string& para, Callback complete, Callback error);
    void CallMyOnEvent(const std::string& levelID, int32_t type, int32_t completeTime);
    void CallOnLogin();
    void CallRYTime(int64_t time);
    void CallAndroidStartMissionFunc(const std::string& funcName, const std::string& para);
    void CallAndroidEndMissionFunc(const std::string& funcName, const std::string& para, bool isWin,
                                   const std::string& failPara);
    void CallAndroidUseToolsFunc(const std::string& funcName, const std::string& para);
    void PlayShock(int64_t val);
    void Init() override;
    void ComplwteAdGameAwakeCallBack() {}

    // Answer operations (the receiver calls them).
    void CompleteCallback();
    void IntCompleteCallback();
    void SkipCallback();
    void ErrorCallback();
    void CloseCallback();
    void ReadyCallback();
    void NoUrlConfigCallback();
    void IntExtraParamsCompleteCallback(const std::string& info);
    void DynamicParamsCompleteCallback(const std::string& info);
    void ConfigParamsCompleteCallback(const std::string& info);
    void GerExcString(const std::string& message);

    // The platform the world's game runs on, from its host facility (Other, with one error log
    // per world, when no facility is installed).
    static engine::Platform RunningPlatform(engine::World& world);
    // Calls a method of the world's host activity through its facility (logged and skipped
    // without one).
    static void CallActivity(engine::World& world, const std::string& method,
                             const std::vector<engine::HostArg>& args = {});

private:
    friend class Util::Singleton<AndroidControl>;
    AndroidControl() = default;
    bool OnAndroid() const { return RunningPlatform(GetWorld()) == engine::Platform::Android; }
    // Host arguments for a para that is sent only when not empty.
    static std::vector<engine::HostArg> ParaArgs(const std::string& para);
};
