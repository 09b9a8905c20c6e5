// The interface language: a string table per language (assets/strings/<code>.json), the running
// world's choice (the settings switch, stored; --lang for one run), and labels that follow it.
#pragma once
#include <map>
#include <string>
#include <string_view>

#include "engine/core/component.h"

namespace engine {
class Text;
class World;
} // namespace engine

enum class Language { Zh, En };

namespace lang {

// Stored under this key like the sound and vibration switches; absent means Chinese.
inline constexpr const char* kStoredKey = "language";

bool Parse(std::string_view code, Language& out);
const char* Code(Language l);

// The world's language: the --lang of this run, else the stored choice, else Chinese. Without a
// world: the running world's (tests).
Language Current(engine::World& world);
Language Current();
// The player's choice in the world (the settings switch): stored, applied to every bound label at
// once. It also ends a --lang override, since the player has now picked.
void Choose(engine::World& world, Language l);
// --lang: wins over the stored choice for this world's run; nothing is stored.
void Override(engine::World& world, Language l);

// The text of `key` in `l`; a key the language lacks falls back to Chinese, then to the key itself
// (so a missing entry shows on screen instead of a blank). A copy: a missing key has no entry to
// refer to, and no table of the process keeps one.
std::string Text(Language l, std::string_view key);
// A whole table as loaded (tests compare the languages' keys).
const std::map<std::string, std::string, std::less<>>& Table(Language l);

// A label that follows the language: the key it shows, put back by Relabel.
class Bound : public engine::Component {
public:
    std::string key;
};
// Sets the label's text from `key` and remembers the key.
engine::Text* Bind(engine::Text* label, std::string key);
// Puts every bound label of the world (inactive ones too) into the current language.
void Relabel(engine::World& world);

} // namespace lang

// The text of `key` in the world's language.
inline std::string Tr(engine::World& world, std::string_view key) { return lang::Text(lang::Current(world), key); }
// Tr with "{n}" replaced by `n` ("关卡 {n}").
std::string Tr(engine::World& world, std::string_view key, const std::string& n);
// The same in the running world's language (tests).
inline std::string Tr(std::string_view key) { return lang::Text(lang::Current(), key); }
std::string Tr(std::string_view key, const std::string& n);
