// The receiver of the Android host's answer messages. Each public method is one message of the
// protocol (its wire name); each passes the answer on to AndroidControl. The component registers
// itself on the world's MessageQueue under kReceiverName and keeps its node across stage loads.
#pragma once
#include <string>

#include "game/base/singleton.h"

class AndroidHelper : public SingletonBehaviour<AndroidHelper> {
public:
    // The receiver object name the host addresses its messages to.
    static constexpr const char* kReceiverName = "AndroidHelper";

    void AdCompleteCallback(const std::string& = {});
    void AdIntCompleteCallback(const std::string& = {});
    void IntAdExtraParamsCallback(const std::string& info);
    void CallBackAdMessage(const std::string& message);
    void DynamicInfoCallback(const std::string& info);
    void ConfigInfoCallback(const std::string& info);
    void NoConfigCallback(const std::string& = {});
    void AdSkipCallback(const std::string& = {});
    void AdCloseCallback(const std::string& = {});
    void AdErrorCallback(const std::string& = {});
    void AdReadyCallback(const std::string& = {});
    void AdIntCloseCallback(const std::string& = {}) {}
    void AdCompleteGameAwake(const std::string& = {});
    void GetEdition(const std::string& info);
    void GetAndroidId(const std::string& info);

    // Whether this component's handlers are on the queue (false for a duplicate or without a queue).
    bool Registered() const { return registered_; }

protected:
    void Awake() override;

private:
    bool registered_ = false;
};
