// Which platform the game runs on, as chosen at start (--platform), with its text names.
#pragma once
#include <optional>
#include <string_view>

namespace engine {

enum class Platform { Android, IOS, Other };

// "android", "ios", "other" (exact, lower case); nothing for any other text.
std::optional<Platform> ParsePlatform(std::string_view text);
const char* PlatformName(Platform platform);

} // namespace engine
