// The JSON type the game builds its texts and saved objects with, and no-throw text helpers.
// Include only where JSON is built: it pulls in the whole nlohmann header.
#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Objects keep their insertion order, so written texts list keys in the order they were added.
using Json = nlohmann::ordered_json;

// Compact text (indent < 0) or indented. Invalid UTF-8 in strings becomes U+FFFD instead of
// throwing.
std::string ToJsonText(const Json& value, int indent = -1);
std::string ToJsonText(const nlohmann::json& value, int indent = -1);
// Nothing when text is not JSON.
std::optional<Json> ParseJson(std::string_view text);

} // namespace engine
