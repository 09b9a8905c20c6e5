/*
 * Turns a text key into text in the language in force and keeps labels in step with it. Tables are
 * parsed from JSON on first use and shared by the whole process, while the language choice sits in
 * a slot of each world's context. A lookup goes from that slot to a table. Binding a label stores
 * its key beside it, so a later switch can look the text up again.
 */
#include "game/flow/strings.h"

#include <fstream>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/asset_dir.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/ui/text.h"
#include "game/base/game_storage.h"
#include "game/context/game_context.h"

namespace lang {
namespace {

using TableMap = std::map<std::string, std::string, std::less<>>;

// An empty override means none was given; an empty stored means the key store has not been read
// yet.
struct LanguageSlot {
    std::optional<Language> override;
    std::optional<Language> stored;  // read once per world
};

TableMap Load(Language l) {
    TableMap t;
    const std::string path = engine::AssetDir(BALLMAZE_ASSET_DIR) + "/strings/" + Code(l) + ".json";
    std::ifstream in(path);
    if (!in) {
        engine::Log::Error("strings: cannot open ", path);
        return t;
    }
    // The last argument turns exceptions off: malformed JSON yields a discarded value, which is
    // not an object and so takes the error branch below.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_object()) {
        engine::Log::Error("strings: ", path, " is not a JSON object of texts");
        return t;
    }
    for (auto& [k, v] : j.items()) {
        if (v.is_string()) t.emplace(k, v.get<std::string>());
        else engine::Log::Error("strings: ", path, ": \"", k, "\" is not a text");
    }
    return t;
}

} // namespace

// out is written only on a match, so the caller's previous value survives an unknown code.
bool Parse(std::string_view code, Language& out) {
    if (code == "zh") out = Language::Zh;
    else if (code == "en") out = Language::En;
    else return false;
    return true;
}

const char* Code(Language l) { return l == Language::En ? "en" : "zh"; }

const TableMap& Table(Language l) {
    // Read once per process: the files are part of the build's assets.
    static const TableMap zh = Load(Language::Zh);
    static const TableMap en = Load(Language::En);
    return l == Language::En ? en : zh;
}

std::string Text(Language l, std::string_view key) {
    const TableMap& t = Table(l);
    if (auto it = t.find(key); it != t.end()) return it->second;
    // Recurses at most once, because the second call already asks for Zh.
    if (l != Language::Zh) return Text(Language::Zh, key);
    engine::Log::Warning("strings: no text for \"", key, "\"");
    return std::string(key);
}

namespace {
Language CurrentIn(engine::WorldContext& context, engine::KeyValueStore& keys) {
    LanguageSlot& s = context.Get<LanguageSlot>();
    if (s.override) return *s.override;
    if (!s.stored) {
        Language l = Language::Zh;
        if (keys.HasKey(kStoredKey) && !Parse(keys.GetString(kStoredKey), l)) {
            engine::Log::Warning("strings: stored language \"", keys.GetString(kStoredKey), "\" is unknown; using zh");
            l = Language::Zh;
        }
        s.stored = l;
    }
    return *s.stored;
}
} // namespace

Language Current(engine::World& world) { return CurrentIn(world.Context(), GameStorage::Keys(world)); }

Language Current() { return CurrentIn(AmbientGameContext(), GameStorage::Keys()); }

void Choose(engine::World& world, Language l) {
    LanguageSlot& s = world.Context().Get<LanguageSlot>();
    s.override.reset();
    // The slot must change along with the key store: CurrentIn reads the store only while stored
    // is empty, so Relabel would otherwise still see the old language.
    s.stored = l;
    GameStorage::Keys(world).SetString(kStoredKey, Code(l));
    GameStorage::Keys(world).Save();
    Relabel(world);
}

// Labels already bound keep their text until Relabel runs.
void Override(engine::World& world, Language l) { world.Context().Get<LanguageSlot>().override = l; }

engine::Text* Bind(engine::Text* label, std::string key) {
    if (!label) return label;
    Bound* b = label->GetNode()->GetComponent<Bound>();
    // Binding a label again reuses its Bound and replaces the key.
    if (!b) b = label->GetNode()->AddComponent<Bound>();
    label->SetText(Tr(label->GetWorld(), key));
    b->key = std::move(key);
    return label;
}

void Relabel(engine::World& world) {
    for (Bound* b : world.FindComponents<Bound>(true))
        if (auto* t = b->GetNode()->GetComponent<engine::Text>()) t->SetText(Tr(world, b->key));
}

} // namespace lang

namespace {
std::string WithNumber(std::string s, const std::string& n) {
    // Replaces the first "{n}" only, three characters long: "关卡 {n}" with "5" becomes "关卡 5". Text
    // without the mark comes back unchanged.
    if (size_t at = s.find("{n}"); at != std::string::npos) s.replace(at, 3, n);
    return s;
}
} // namespace

std::string Tr(std::string_view key, const std::string& n) { return WithNumber(Tr(key), n); }

std::string Tr(engine::World& world, std::string_view key, const std::string& n) {
    return WithNumber(Tr(world, key), n);
}
