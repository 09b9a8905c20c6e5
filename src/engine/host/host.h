// Calls into the host (the platform activity around the game): a method name and typed
// arguments, no return value. Answers come back later through the MessageQueue.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

// The host's argument types: string, 32-bit int, 64-bit int, bool, array of 64-bit ints.
using HostArg = std::variant<std::string, int32_t, int64_t, bool, std::vector<int64_t>>;

// "text" in quotes, 7, 7L, true, [1L, 2L]: the type stays visible in logs.
std::string FormatHostArg(const HostArg& arg);
// method(arg, arg, ...)
std::string FormatHostCall(const std::string& method, const std::vector<HostArg>& args);

class Host {
public:
    virtual ~Host() = default;
    virtual void Call(const std::string& method, const std::vector<HostArg>& args) = 0;
};

// Desktop: there is no host, calls go nowhere.
class NullHost final : public Host {
public:
    void Call(const std::string&, const std::vector<HostArg>&) override {}
};

struct HostCall {
    std::string method;
    std::vector<HostArg> args;
    bool operator==(const HostCall&) const = default;
};

// Keeps every call in order (tests, and the base of simulated hosts). Optionally logs each call
// and runs a hook after recording it (a scripted host answers from there).
class RecordingHost : public Host {
public:
    void Call(const std::string& method, const std::vector<HostArg>& args) override;

    const std::vector<HostCall>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    // Calls of one method, in order.
    std::vector<HostCall> CallsOf(const std::string& method) const;
    void SetLogCalls(bool on) { logCalls_ = on; }
    void SetOnCall(std::function<void(const HostCall&)> hook) { onCall_ = std::move(hook); }

private:
    std::vector<HostCall> calls_;
    bool logCalls_ = false;
    std::function<void(const HostCall&)> onCall_;
};

} // namespace engine
