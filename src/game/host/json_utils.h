// A small JSON text writer for event parameter maps (diagnostic lines): maps in insertion order,
// arrays, scalars; nothing escaped, numbers in maps quoted, numbers in arrays bare.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "game/publisher/publisher_kit.h"

class JsonUtilsValue;
using JsonUtilsMap = std::vector<std::pair<std::string, JsonUtilsValue>>;  // insertion order
using JsonUtilsArray = std::vector<JsonUtilsValue>;

// One value of a parameter map: absent, a scalar, a map or an array.
class JsonUtilsValue {
public:
    JsonUtilsValue() = default;  // absent
    JsonUtilsValue(bool b) : scalar_(b) {}
    JsonUtilsValue(int i) : scalar_(int64_t{i}) {}
    JsonUtilsValue(int64_t i) : scalar_(i) {}
    JsonUtilsValue(double d) : scalar_(d) {}
    JsonUtilsValue(const char* s) : scalar_(std::string(s ? s : "")) {}
    JsonUtilsValue(std::string s) : scalar_(std::move(s)) {}
    JsonUtilsValue(JsonUtilsMap m) : map_(std::make_shared<JsonUtilsMap>(std::move(m))) {}
    JsonUtilsValue(JsonUtilsArray a) : array_(std::make_shared<JsonUtilsArray>(std::move(a))) {}

    bool IsAbsent() const { return !map_ && !array_ && std::holds_alternative<std::monostate>(scalar_); }
    const JsonUtilsMap* Map() const { return map_.get(); }
    const JsonUtilsArray* Array() const { return array_.get(); }
    // The default text form of a scalar: decimal integers, True/False, shortest round-trip reals.
    std::string ScalarText() const;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string> scalar_;
    std::shared_ptr<const JsonUtilsMap> map_;
    std::shared_ptr<const JsonUtilsArray> array_;
};

class JsonUtils {
public:
    // "NULL" for an absent map.
    static std::string ToJsonString(const JsonUtilsMap* parameters);
    static std::string ToJsonString(const JsonUtilsMap& parameters) { return ToJsonString(&parameters); }
    static std::string ToJsonString(const JsonUtilsArray& array);
    // The publisher kit's event parameters (enumerated in their map's order).
    static std::string ToJsonString(const EventParams& parameters);
};
