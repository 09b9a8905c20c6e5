// Platform names.
#include "engine/host/platform.h"

namespace engine {

// The comparison is exact, so "Android" or an empty text gives nullopt and the caller has to
// choose a fallback.
std::optional<Platform> ParsePlatform(std::string_view text) {
    if (text == "android") return Platform::Android;
    if (text == "ios") return Platform::IOS;
    if (text == "other") return Platform::Other;
    return std::nullopt;
}

const char* PlatformName(Platform platform) {
    switch (platform) {
    case Platform::Android: return "android";
    case Platform::IOS: return "ios";
    case Platform::Other: return "other";
    }
    // Reached only by a value outside the enumerators; the result is never null.
    return "other";
}

} // namespace engine
