// Host call formatting and the recording host.
#include "engine/host/host.h"

#include "engine/core/log.h"

namespace engine {

// std::visit picks the overload for the type the variant holds, so 7 as a 32-bit int prints as 7
// and as a 64-bit int as 7L. Strings are quoted but not escaped: a quote inside the text appears
// as it is.
std::string FormatHostArg(const HostArg& arg) {
    struct V {
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(int32_t i) const { return std::to_string(i); }
        std::string operator()(int64_t i) const { return std::to_string(i) + "L"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(const std::vector<int64_t>& a) const {
            std::string out = "[";
            // The separator goes before every element but the first, so {1, 2} gives [1L, 2L] and
            // an empty array gives [].
            for (size_t i = 0; i < a.size(); ++i) out += (i ? ", " : "") + std::to_string(a[i]) + "L";
            return out + "]";
        }
    };
    return std::visit(V{}, arg);
}

std::string FormatHostCall(const std::string& method, const std::vector<HostArg>& args) {
    std::string out = method + "(";
    for (size_t i = 0; i < args.size(); ++i) out += (i ? ", " : "") + FormatHostArg(args[i]);
    return out + ")";
}

void RecordingHost::Call(const std::string& method, const std::vector<HostArg>& args) {
    // Recorded before the log and the hook, so a hook that reads Calls() already finds this call
    // as the last one.
    calls_.push_back({method, args});
    if (logCalls_) Log::Info("host call: ", FormatHostCall(method, args));
    if (onCall_) {
        // Copy: the hook may call again, which can move calls_.
        HostCall call = calls_.back();
        onCall_(call);
    }
}

// Returns copies, so the result stays valid after Clear or further calls.
std::vector<HostCall> RecordingHost::CallsOf(const std::string& method) const {
    std::vector<HostCall> out;
    for (const auto& c : calls_)
        if (c.method == method) out.push_back(c);
    return out;
}

} // namespace engine
