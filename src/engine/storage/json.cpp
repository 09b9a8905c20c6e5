// No-throw JSON text helpers.
#include "engine/storage/json.h"

namespace engine {

// Both dumps use the replacing error handler, and ParseJson turns parser exceptions off, so bad
// UTF-8 or bad syntax does not throw.
std::string ToJsonText(const Json& value, int indent) {
    return value.dump(indent, ' ', false, Json::error_handler_t::replace);
}

std::string ToJsonText(const nlohmann::json& value, int indent) {
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Json> ParseJson(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    // With exceptions off, a syntax error comes back as a discarded value.
    if (j.is_discarded()) return std::nullopt;
    return j;
}

} // namespace engine
