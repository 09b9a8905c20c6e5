// The parameter-map text writer.
#include "game/host/json_utils.h"

#include <charconv>

// Turns parameter values into one line of JSON-like text by walking maps and arrays recursively
// and ending at the scalar text produced here. Event parameters are first converted to the general
// map form, so they share the same writer. The result is meant for reading: quotes inside strings
// are not escaped, so a JSON parser may reject it.
std::string JsonUtilsValue::ScalarText() const {
    struct V {
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(int64_t i) const { return std::to_string(i); }
        std::string operator()(double d) const {
            char buf[64];
            // Writes no terminating zero, so the string is built up to r.ptr. The shortest form of
            // a double fits well within 64 characters.
            auto r = std::to_chars(buf, buf + sizeof buf, d);
            return std::string(buf, r.ptr);
        }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(V{}, scalar_);
}

std::string JsonUtils::ToJsonString(const JsonUtilsMap* parameters) {
    // A null map gives the bare word NULL, while an empty map gives braces with two spaces between
    // them.
    if (!parameters) return "NULL";
    std::string out = "{ ";
    bool first = true;
    for (const auto& [key, value] : *parameters) {
        if (!first) out += ", ";
        first = false;
        out += '"';
        out += key;
        out += "\": ";
        // Containers are tried before the scalar, because a value holding a map or array has an
        // absent scalar. The pairs a=1, b=true become { "a": "1", "b": "True" }.
        if (const JsonUtilsMap* m = value.Map()) out += ToJsonString(m);
        else if (const JsonUtilsArray* a = value.Array()) out += ToJsonString(*a);
        else out += '"' + value.ScalarText() + '"';
    }
    return out + " }";
}

std::string JsonUtils::ToJsonString(const JsonUtilsArray& array) {
    std::string out = "[ ";
    for (size_t i = 0; i < array.size(); ++i) {
        if (i) out += ", ";
        const JsonUtilsValue& v = array[i];
        if (const JsonUtilsMap* m = v.Map()) out += ToJsonString(m);
        else if (const JsonUtilsArray* a = v.Array()) out += ToJsonString(*a);
        else out += v.ScalarText();
    }
    return out + " ]";
}

std::string JsonUtils::ToJsonString(const EventParams& parameters) {
    JsonUtilsMap m;
    m.reserve(parameters.size());
    for (const auto& [key, value] : parameters) {
        // A value that is not an int must be a string, since std::get throws for another
        // alternative.
        if (const int* i = std::get_if<int>(&value)) m.emplace_back(key, JsonUtilsValue(*i));
        else m.emplace_back(key, JsonUtilsValue(std::get<std::string>(value)));
    }
    return ToJsonString(&m);
}
