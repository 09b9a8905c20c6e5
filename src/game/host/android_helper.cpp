// Registration of the host's messages and their hand-over to the bridge.
#include "game/host/android_helper.h"

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/host/message_queue.h"
#include "game/host/android_control.h"
#include "game/host/host_text.h"

// Hooks each message name in the table below to its handler, so an answer travels from the queue
// through a method here to the AndroidControl of the same world. Both early returns leave
// registered_ false and add no handlers.
void AndroidHelper::Awake() {
    SingletonBehaviour<AndroidHelper>::Awake();
    // A second receiver (the stage that placed it loaded again) would run every answer twice.
    if (instance(GetWorld()) != this) {
        engine::Log::Warning("AndroidHelper: a receiver already exists; the duplicate removes itself");
        return;
    }
    GetNode()->SetSurviveStageLoads();
    auto* queue = GetWorld().GetSystem<engine::MessageQueue>();
    if (!queue) {
        engine::Log::Error("AndroidHelper: no message queue; host answers cannot arrive");
        return;
    }
    using Method = void (AndroidHelper::*)(const std::string&);
    struct Entry {
        const char* name;
        Method method;
    };
    // The table holds member pointers and no object, so one static copy serves every receiver. A
    // new host message needs an entry here besides its method, or nothing is registered under its
    // name.
    static const Entry kMessages[] = {
        {"AdCompleteCallback", &AndroidHelper::AdCompleteCallback},
        {"AdIntCompleteCallback", &AndroidHelper::AdIntCompleteCallback},
        {"IntAdExtraParamsCallback", &AndroidHelper::IntAdExtraParamsCallback},
        {"CallBackAdMessage", &AndroidHelper::CallBackAdMessage},
        {"DynamicInfoCallback", &AndroidHelper::DynamicInfoCallback},
        {"ConfigInfoCallback", &AndroidHelper::ConfigInfoCallback},
        {"NoConfigCallback", &AndroidHelper::NoConfigCallback},
        {"AdSkipCallback", &AndroidHelper::AdSkipCallback},
        {"AdCloseCallback", &AndroidHelper::AdCloseCallback},
        {"AdErrorCallback", &AndroidHelper::AdErrorCallback},
        {"AdReadyCallback", &AndroidHelper::AdReadyCallback},
        {"AdIntCloseCallback", &AndroidHelper::AdIntCloseCallback},
        {"AdCompleteGameAwake", &AndroidHelper::AdCompleteGameAwake},
        {"GetEdition", &AndroidHelper::GetEdition},
        {"GetAndroidId", &AndroidHelper::GetAndroidId},
    };
    for (const Entry& e : kMessages) {
        Method m = e.method;
        // The lambda keeps a raw this, so it must not run once the component is gone; Life() goes
        // along with each registration.
        queue->Register(kReceiverName, e.name, [this, m](const std::string& arg) { (this->*m)(arg); }, Life());
    }
    registered_ = true;
}

void AndroidHelper::AdCompleteCallback(const std::string&) { AndroidControl::Instance(GetWorld()).CompleteCallback(); }

void AndroidHelper::AdIntCompleteCallback(const std::string&) {
    AndroidControl::Instance(GetWorld()).IntCompleteCallback();
}

// One message serves two kinds of request, so the same text goes to both operations, extra
// parameters first. CallBackAdMessage reaches only GerExcString.
void AndroidHelper::IntAdExtraParamsCallback(const std::string& info) {
    auto& bridge = AndroidControl::Instance(GetWorld());
    bridge.IntExtraParamsCompleteCallback(info);
    bridge.GerExcString(info);
}

// The bridge gets the full text and only the log line is clipped: a 500-byte message logs at most
// its first 200 bytes, then "...(500 bytes)".
void AndroidHelper::CallBackAdMessage(const std::string& message) {
    AndroidControl::Instance(GetWorld()).GerExcString(message);
    engine::Log::Info("执行回调", host_text::Clip(message));
}

void AndroidHelper::DynamicInfoCallback(const std::string& info) {
    AndroidControl::Instance(GetWorld()).DynamicParamsCompleteCallback(info);
}

void AndroidHelper::ConfigInfoCallback(const std::string& info) {
    AndroidControl::Instance(GetWorld()).ConfigParamsCompleteCallback(info);
}

void AndroidHelper::NoConfigCallback(const std::string&) { AndroidControl::Instance(GetWorld()).NoUrlConfigCallback(); }

void AndroidHelper::AdSkipCallback(const std::string&) { AndroidControl::Instance(GetWorld()).SkipCallback(); }

void AndroidHelper::AdCloseCallback(const std::string&) { AndroidControl::Instance(GetWorld()).CloseCallback(); }

void AndroidHelper::AdErrorCallback(const std::string&) { AndroidControl::Instance(GetWorld()).ErrorCallback(); }

void AndroidHelper::AdReadyCallback(const std::string&) { AndroidControl::Instance(GetWorld()).ReadyCallback(); }

// The bridge operation has an empty body, so this message is accepted and changes nothing.
void AndroidHelper::AdCompleteGameAwake(const std::string&) {
    AndroidControl::Instance(GetWorld()).ComplwteAdGameAwakeCallBack();
}

void AndroidHelper::GetEdition(const std::string& info) {
    auto& bridge = AndroidControl::Instance(GetWorld());
    if (bridge.EditionCallBack) {
        // Runs a copy because the callback may assign EditionCallBack again, which would destroy
        // the function while it executes. The slot is not cleared, so a further answer runs it
        // again.
        auto run = bridge.EditionCallBack;
        run(info);
    }
}

// Works like GetEdition: an empty slot drops the answer, and a copy is run so that the callback
// may refill the slot.
void AndroidHelper::GetAndroidId(const std::string& info) {
    auto& bridge = AndroidControl::Instance(GetWorld());
    if (bridge.AdAndroidId) {
        auto run = bridge.AdAndroidId;
        run(info);
    }
}
