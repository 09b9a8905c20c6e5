// Themes and materials: theme choice per level band, applying a theme once, materials by value,
// ball materials, and reading the themes file.
#include "game/level/material_manager.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"
#include "game/base/ab_test_variables.h"
#include "game/base/game_manager_base.h"
#include "game/level/level_builder.h"
#include "game/level/skin_manager.h"

using engine::Color;
using engine::MakeMaterial;
using engine::MaterialPtr;
using engine::ShaderKind;
using json = nlohmann::json;

namespace {

// Walks a JSON document keeping the field path, so every complaint names the file and field.
class Reader {
public:
    explicit Reader(std::string file) : file_(std::move(file)) {}
    // The message doubles as the failure flag: Fail puts separators into it, so a recorded failure
    // is never an empty string.
    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

    // Keeps the first complaint only. Callers may go on for a few steps after a failure, and what
    // they report then must not hide the cause.
    void Fail(const std::string& path, const std::string& reason) {
        if (error_.empty()) error_ = file_ + ": " + path + ": " + reason;
    }

    // Returns a pointer into the document, valid as long as that document lives. A missing key is
    // recorded as a failure, so optional fields have to be tested with contains or find instead of
    // coming through here. With an empty path the message gets a leading dot, which LoadFromText
    // strips.
    const json* Field(const json& obj, const std::string& path, const char* key) {
        auto it = obj.find(key);
        if (it == obj.end()) {
            Fail(path + "." + key, "missing");
            return nullptr;
        }
        return &*it;
    }

    // The type test comes first, because asking a non-string value for its text would throw.
    bool ReadColor(const json& j, const std::string& path, Color& out) {
        if (!j.is_string() || !Color::FromHex(j.get<std::string>().c_str(), out)) {
            Fail(path, "expected a colour \"#RRGGBB\" or \"#RRGGBBAA\"");
            return false;
        }
        return true;
    }

    bool ReadColorField(const json& obj, const std::string& path, const char* key, Color& out) {
        const json* j = Field(obj, path, key);
        return j && ReadColor(*j, path + "." + key, out);
    }

    // A material: a colour string, or an object with "Color" and optional "Color2",
    // "HighlightColor", "ShadowColor".
    MaterialPtr ReadMaterial(const json& j, const std::string& path, ShaderKind kind, const std::string& name) {
        Color c;
        if (j.is_string()) {
            // The short form sets the main colour alone; second, highlight and shadow colours need
            // the object form.
            if (!ReadColor(j, path, c)) return nullptr;
            return MakeMaterial(kind, c, name);
        }
        if (!j.is_object()) {
            Fail(path, "expected a colour or an object with \"Color\"");
            return nullptr;
        }
        if (!ReadColorField(j, path, "Color", c)) return nullptr;
        MaterialPtr m = MakeMaterial(kind, c, name);
        // Absent extras stay unset on the material, which readers can detect with HasColor. An
        // extra that is present but malformed rejects the whole material.
        for (const char* extra : {"Color2", "HighlightColor", "ShadowColor"}) {
            if (!j.contains(extra)) continue;
            Color e;
            if (!ReadColor(j[extra], path + "." + extra, e)) return nullptr;
            // Wrapping the literal in std::string compares the text; two plain char pointers would
            // compare addresses. Anything that is neither of the first two names falls to the
            // shadow colour, so a new entry in the loop needs its own branch here.
            m->SetColor(extra == std::string("Color2") ? "_Color2"
                        : extra == std::string("HighlightColor") ? "_HColor"
                                                                 : "_SColor",
                        e);
        }
        return m;
    }

    // All or nothing: one bad entry returns an empty list, never a shortened one. An empty list in
    // the file is a failure too, so after success the result has at least one material. Materials
    // are named by key and index, such as "StandMaterials_0".
    std::vector<MaterialPtr> ReadMaterialList(const json& obj, const std::string& path, const char* key,
                                              ShaderKind kind) {
        std::vector<MaterialPtr> out;
        const json* j = Field(obj, path, key);
        if (!j) return out;
        std::string p = path + "." + key;
        if (!j->is_array() || j->empty()) {
            Fail(p, "expected a non-empty list");
            return out;
        }
        for (size_t i = 0; i < j->size(); ++i) {
            MaterialPtr m = ReadMaterial((*j)[i], p + "[" + std::to_string(i) + "]", kind, std::string(key) + "_" + std::to_string(i));
            if (!m) return {};
            out.push_back(m);
        }
        return out;
    }

    // Takes exactly three numbers, checked one by one before conversion, and leaves `out`
    // untouched on failure.
    bool ReadEuler(const json& obj, const std::string& path, const char* key, engine::Quat& out) {
        const json* j = Field(obj, path, key);
        if (!j) return false;
        if (!j->is_array() || j->size() != 3 || !(*j)[0].is_number() || !(*j)[1].is_number() || !(*j)[2].is_number()) {
            Fail(path + "." + key, "expected three numbers (Euler angles in degrees)");
            return false;
        }
        out = engine::FromEuler({(*j)[0].get<float>(), (*j)[1].get<float>(), (*j)[2].get<float>()});
        return true;
    }

    // All three colours are required. Reading stops at the first bad one, by which time `out` may
    // be partly written, so a caller must drop it when this returns false.
    bool ReadMazeColors(const json& obj, const std::string& path, const char* key, MazeMaterialColors& out) {
        const json* j = Field(obj, path, key);
        if (!j) return false;
        std::string p = path + "." + key;
        if (!j->is_object()) {
            Fail(p, "expected an object with Color, HighlightColor and ShadowColor");
            return false;
        }
        return ReadColorField(*j, p, "Color", out.Color) && ReadColorField(*j, p, "HighlightColor", out.HighlightColor) &&
               ReadColorField(*j, p, "ShadowColor", out.ShadowColor);
    }

    // Fills `t` field by field and may leave it half filled on failure; LoadFromText keeps a theme
    // only when the whole load succeeded.
    bool ReadTheme(const json& j, const std::string& path, GameTheme& t) {
        if (!j.is_object()) {
            Fail(path, "expected a theme object");
            return false;
        }
        // Read before the materials because their names are built from it. The name is optional
        // and a value of another type is ignored without complaint.
        if (auto it = j.find("Name"); it != j.end() && it->is_string()) t.Name = it->get<std::string>();
        if (!ReadMazeColors(j, path, "MazeCapColors", t.MazeCapColors) ||
            !ReadMazeColors(j, path, "MazePartFrontColors", t.MazePartFrontColors) ||
            !ReadMazeColors(j, path, "MazePartSideColors", t.MazePartSideColors))
            return false;
        // Pairs each required material with its shader kind and the theme member that receives it,
        // so one loop handles reading and failure for the three of them.
        struct Slot {
            const char* key;
            ShaderKind kind;
            MaterialPtr* out;
        } slots[] = {{"SideFogMaterial", ShaderKind::Transparent, &t.SideFogMaterial},
                     {"BottomFogMaterial", ShaderKind::Transparent, &t.BottomFogMaterial},
                     {"SkyBoxMaterial", ShaderKind::Unlit, &t.SkyBoxMaterial}};
        for (auto& s : slots) {
            const json* m = Field(j, path, s.key);
            if (!m) return false;
            *s.out = ReadMaterial(*m, path + "." + s.key, s.kind, t.Name + "." + s.key);
            if (!*s.out) return false;
        }
        t.StandMaterials = ReadMaterialList(j, path, "StandMaterials", ShaderKind::Toon);
        // ReadMaterialList returns a plain list, so its failure shows only through Failed().
        if (Failed()) return false;
        // Bucket and chain materials are optional. Only a present but malformed one fails the
        // theme, which the Failed() test after both of them catches.
        if (j.contains("BucketMaterial"))
            t.BucketMaterial = ReadMaterial(j["BucketMaterial"], path + ".BucketMaterial", ShaderKind::Toon, t.Name + ".bucket");
        if (j.contains("ChainMaterial"))
            t.ChainMaterial = ReadMaterial(j["ChainMaterial"], path + ".ChainMaterial", ShaderKind::Toon, t.Name + ".chain");
        if (Failed()) return false;
        return ReadEuler(j, path, "MainDirLightRotation", t.MainDirLightRotation) &&
               ReadEuler(j, path, "BallsDirLightRotation", t.BallsDirLightRotation);
    }

    // Reads the table that GetMultiplicatorMaterial searches. It guarantees at least one entry, no
    // repeated value, and an entry for -1; any failure returns an empty list.
    std::vector<MultiplicatorMaterial> ReadMultiplicators(const json& root, const char* key) {
        std::vector<MultiplicatorMaterial> out;
        const json* j = Field(root, "", key);
        // The entry paths start from the bare key, so these messages carry no leading dot, unlike
        // the "missing" one from Field.
        std::string p = key;
        if (!j) return out;
        if (!j->is_array() || j->empty()) {
            Fail(p, "expected a non-empty list");
            return out;
        }
        std::set<int> seen;
        for (size_t i = 0; i < j->size(); ++i) {
            std::string ip = p + "[" + std::to_string(i) + "]";
            const json& e = (*j)[i];
            if (!e.is_object() || !e.contains("Value") || !e["Value"].is_number_integer()) {
                Fail(ip + ".Value", "expected an integer");
                return {};
            }
            int v = e["Value"].get<int>();
            // The lookup stops at the first match, so a second entry with the same value could
            // never be reached. It is reported instead of being silently ignored.
            if (!seen.insert(v).second) {
                Fail(ip + ".Value", "duplicate value " + std::to_string(v));
                return {};
            }
            // The entry is itself the material object: "Color" and the optional extras stand next
            // to "Value".
            MaterialPtr m = ReadMaterial(e, ip, ShaderKind::Toon, std::string(key) + "_" + std::to_string(v));
            if (!m) return {};
            out.push_back({m, v});
        }
        // Gates look up their material under -1. Without this entry the lookup would fall back to
        // the first one in the list and give them a multiplicator's colour.
        if (!seen.count(-1)) {
            Fail(p, "no entry with Value -1 (the gates' material)");
            return {};
        }
        return out;
    }

private:
    std::string file_;
    std::string error_;
};

// For the literals in FillFallback only: a string that fails to parse is not reported here.
MazeMaterialColors Maze(const char* c, const char* h, const char* s) {
    MazeMaterialColors m;
    Color::FromHex(c, m.Color);
    Color::FromHex(h, m.HighlightColor);
    Color::FromHex(s, m.ShadowColor);
    return m;
}

MaterialPtr Hex(ShaderKind kind, const char* hex, const std::string& name) {
    Color c;
    Color::FromHex(hex, c);
    return MakeMaterial(kind, c, name);
}

// A plain working set, used until (or instead of) the themes file.
void FillFallback(MaterialManager& mm) {
    GameTheme t;
    t.Name = "Fallback";
    t.MazeCapColors = Maze("#F3EEE6", "#FFFFFF", "#C9C2D6");
    t.MazePartFrontColors = Maze("#B9C4E8", "#E3E8FA", "#7E89B8");
    t.MazePartSideColors = Maze("#8F9BCB", "#C4CCEB", "#5E6894");
    t.SideFogMaterial = Hex(ShaderKind::Transparent, "#E8ECF800", "fog.side");
    t.BottomFogMaterial = Hex(ShaderKind::Transparent, "#E8ECF8C0", "fog.bottom");
    t.SkyBoxMaterial = Hex(ShaderKind::Unlit, "#A9C1F2", "sky");
    // ApplyRenderSettings takes this second colour as the bottom of the sky gradient; without it
    // the sky would be one flat colour.
    t.SkyBoxMaterial->SetColor("_Color2", {0.93f, 0.88f, 0.97f});
    t.StandMaterials = {Hex(ShaderKind::Toon, "#8F9BCB", "stand")};
    t.MainDirLightRotation = engine::FromEuler({40, 20, 0});
    t.BallsDirLightRotation = engine::FromEuler({35, -30, 0});
    mm.OriginalTheme = t;
    // A single entry makes every level band resolve to the same theme, so the built-in set works
    // with the theme flag on or off.
    mm.QuorvexThemes = {t};
    mm.OriginalBallMaterials = {Hex(ShaderKind::Lit, "#F25C6E", "ball.0"), Hex(ShaderKind::Lit, "#FFC94D", "ball.1"),
                                Hex(ShaderKind::Lit, "#4DB6F2", "ball.2")};
    mm.QuorvexBallMaterials = mm.OriginalBallMaterials;
    mm.WhiteBallMaterial = Hex(ShaderKind::Lit, "#F7F7F2", "ball.white");
    mm.BallDivideMaterial = Hex(ShaderKind::Lit, "#8A8A99", "ball.divide");
    // The gate entry comes first on purpose of the lookup's fallback: a value with no entry of its
    // own, such as 3, gets the front material and so the gate colour.
    mm.MultipricatorMaterials = {{Hex(ShaderKind::Toon, "#F2766B", "gate"), -1},
                                 {Hex(ShaderKind::Toon, "#6BCB8B", "multi"), 1}};
    mm.MultipricatorMaterialsQuorvex = mm.MultipricatorMaterials;
}

// Binary mode hands the bytes to the parser unchanged. `text` is left alone when the file can't be
// opened.
bool ReadFile(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    text = ss.str();
    return true;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

MaterialManager::MaterialManager() {
    // The maze renderers share these three for the whole stage; themes only recolour them.
    MazeCapSharedMaterial = MakeMaterial(ShaderKind::Toon, {1, 1, 1}, "MazeCap");
    MazePartFrontSharedMaterial = MakeMaterial(ShaderKind::Toon, {1, 1, 1}, "MazePartFront");
    MazePartSideSharedMaterial = MakeMaterial(ShaderKind::Toon, {1, 1, 1}, "MazePartSide");
    // Runs before any file is read, so the manager can answer every query from the start.
    // LoadFromText replaces these values only on success, which leaves the built-in set standing
    // after a failed load.
    FillFallback(*this);
}

// Themes change every ten levels and repeat. With 3 themes, levels 0 to 9 use the first, 10 to 19
// the second, and 30 starts over. The result refers to a member of this manager, and UpdateTheme
// stores its address, so replacing or resizing QuorvexThemes invalidates that pointer.
const GameTheme& MaterialManager::ThemeFor(int levelNumber, bool quorvex) const {
    if (!quorvex || QuorvexThemes.empty()) return OriginalTheme;
    int n = static_cast<int>(QuorvexThemes.size());
    int band = (levelNumber / 10) % n;
    // The remainder of a negative number is negative in C++: level -10 with 3 themes gives -1,
    // which this moves to 2 so the index stays in range.
    if (band < 0) band += n;
    return QuorvexThemes[static_cast<size_t>(band)];
}

void MaterialManager::Awake() {
    SingletonBehaviour<MaterialManager>::Awake();
    // Only the instance registered for this world offers itself as the source of piece materials,
    // so an extra manager doesn't replace it. The base Awake has to run first, as the check relies
    // on its registration.
    if (instance(GetWorld()) == this) Provided<PieceMaterials>::Provide(*this, *this);
}

// Rereads the flags, chooses the theme for the current level and pushes it to the scene, doing
// nothing more when that theme is already applied. Without a flags object the original theme is
// used; without a game manager the level counts as 1.
void MaterialManager::UpdateTheme() {
    ABTestVariables* flags = ABTestVariables::instance(GetWorld());
    // Both flags are stored before the early return below, because the ball and multiplicator
    // lookups read them even when the theme itself stays the same.
    isQuorvexThemes = flags && flags->IsQuorvexThemes();
    whiteBalls = flags && flags->WhiteBalls();
    GameManagerBase* gm = GameManagerBase::instance(GetWorld());
    const GameTheme& theme = ThemeFor(gm ? gm->CurrentLevel : 1, isQuorvexThemes);
    // Compares addresses, not contents. A reload writes new values into OriginalTheme at the same
    // address, so it has to clear CurrentGameTheme or the new colours would be skipped here.
    if (CurrentGameTheme == &theme) return;

    // Recolours the shared materials in place instead of swapping them, so maze pieces already
    // built change along with the theme.
    SetMaterialColors(MazeCapSharedMaterial, theme.MazeCapColors);
    SetMaterialColors(MazePartFrontSharedMaterial, theme.MazePartFrontColors);
    SetMaterialColors(MazePartSideSharedMaterial, theme.MazePartSideColors);
    // The fog, sky and light references are optional. Those that are unset are passed over, and
    // the theme still counts as applied.
    if (LeftFogMeshRenderer) LeftFogMeshRenderer->SetSharedMaterial(theme.SideFogMaterial);
    if (RightFogMeshRenderer) RightFogMeshRenderer->SetSharedMaterial(theme.SideFogMaterial);
    if (BottomFogMeshRenderer) BottomFogMeshRenderer->SetSharedMaterial(theme.BottomFogMaterial);
    if (SkyBoxMeshRenderer) SkyBoxMeshRenderer->SetSharedMaterial(theme.SkyBoxMaterial);
    ApplyRenderSettings(theme);
    if (MainDirLight) MainDirLight->SetRotation(theme.MainDirLightRotation);
    if (BallsDirLight) BallsDirLight->SetRotation(theme.BallsDirLightRotation);
    CurrentGameTheme = &theme;
    engine::Log::Info("#### MaterialManager.UpdateTheme: ", theme.Name);
}

void MaterialManager::ApplyRenderSettings(const GameTheme& theme) {
    // Headless runs have no renderer: the sky and fog exist only on screen.
    auto* renderer = GetWorld().GetSystem<engine::Renderer>();
    if (!renderer) return;
    engine::RenderSettings& s = renderer->Settings();
    // A theme without this material leaves the renderer's sky settings as they were; the fog below
    // follows the same rule.
    if (theme.SkyBoxMaterial) {
        s.sky = true;
        s.skyTop = theme.SkyBoxMaterial->MainColor();
        s.skyBottom = theme.SkyBoxMaterial->HasColor("_Color2") ? theme.SkyBoxMaterial->GetColor("_Color2") : s.skyTop;
    }
    if (theme.BottomFogMaterial) {
        Color f = theme.BottomFogMaterial->MainColor();
        // The material's alpha belongs to the fog mesh. The built-in bottom fog has alpha C0,
        // about 0.75, while the render setting gets the same colour fully opaque.
        f.a = 1;
        s.fog = true;
        s.fogColor = f;
    }
}

void MaterialManager::SetMaterialColors(const MaterialPtr& mazeMaterial, const MazeMaterialColors& colors) {
    if (!mazeMaterial) return;
    mazeMaterial->SetColor("_Color", colors.Color);
    mazeMaterial->SetColor("_HColor", colors.HighlightColor);
    mazeMaterial->SetColor("_SColor", colors.ShadowColor);
}

// Picks the table by the flag that UpdateTheme last stored, so its answer can change after a theme
// update. Returns null only when the table is empty or the matching entry holds no material.
MaterialPtr MaterialManager::GetMultiplicatorMaterial(int value) const {
    const auto& list = isQuorvexThemes ? MultipricatorMaterialsQuorvex : MultipricatorMaterials;
    if (list.empty()) return nullptr;
    for (const auto& e : list)
        if (e.Value == value) return e.material;
    return list.front().material;
}

// A skin with its own materials wins over everything, including white balls. Otherwise the themes
// flag selects the Quorvex list, and only without that flag does the white ball setting matter.
// Each pick from a non-empty list draws from the world's random generator, so calling this
// advances the sequence that other users of it see.
MaterialPtr MaterialManager::GetBallMaterial() const {
    GameManagerBase* gm = GameManagerBase::instance(GetWorld());
    const SkinBallItem* skin = gm ? gm->CurrentBallSkin : nullptr;
    // A skin marked as non-default but with an empty list is treated as default, so its balls
    // still get a material.
    bool defaultMaterials = !skin || skin->isDefaultBallMaterials || skin->materials.empty();
    auto pick = [this](const std::vector<MaterialPtr>& list) -> MaterialPtr {
        if (list.empty()) return nullptr;
        // The upper bound passed is the list size, one past the last index, so this relies on
        // Range excluding it.
        return list[static_cast<size_t>(GetWorld().GetRandom().Range(0, static_cast<int>(list.size())))];
    };
    if (!isQuorvexThemes && defaultMaterials) return whiteBalls ? WhiteBallMaterial : pick(OriginalBallMaterials);
    return pick(defaultMaterials ? QuorvexBallMaterials : skin->materials);
}

// Hands out the theme's stand materials in turn and starts over when they run out: with 2
// materials, three renderers get the first, the second and the first again. Before any theme is
// applied it uses OriginalTheme.
void MaterialManager::ApplyStandMaterials(engine::Node* stand) const {
    const GameTheme& theme = CurrentGameTheme ? *CurrentGameTheme : OriginalTheme;
    if (!stand || theme.StandMaterials.empty()) return;
    size_t i = 0;
    for (auto* r : stand->GetComponentsInChildren<engine::MeshRenderer>(true))
        r->SetSharedMaterial(theme.StandMaterials[i++ % theme.StandMaterials.size()]);
}

// Collects what a level build needs from the applied theme, so UpdateTheme should have run for the
// level first; otherwise the stand, bucket and chain come from OriginalTheme. The three maze
// materials are the shared ones and follow later theme changes, while the others stay as picked
// here.
LevelMaterials MaterialManager::ForLevelBuild() const {
    const GameTheme& theme = CurrentGameTheme ? *CurrentGameTheme : OriginalTheme;
    LevelMaterials m;
    m.mazeFront = MazePartFrontSharedMaterial;
    m.mazeSide = MazePartSideSharedMaterial;
    m.mazeCap = MazeCapSharedMaterial;
    m.stand = theme.StandMaterials.empty() ? nullptr : theme.StandMaterials.front();
    m.bucket = theme.BucketMaterial;
    m.chain = theme.ChainMaterial;
    // Captures the world, not this manager, and looks the manager up on each call. The function
    // therefore keeps working after the manager is gone, falling back to the neutral materials,
    // but must not outlive the world.
    m.byValue = [&world = GetWorld()](int value) -> MaterialPtr {
        MaterialManager* mm = MaterialManager::instance(world);
        return mm ? mm->GetMultiplicatorMaterial(value) : NeutralLevelMaterials().byValue(value);
    };
    return m;
}

// Error messages carry the bare file name instead of the full path. `error` may be null when the
// caller needs only the result.
bool MaterialManager::LoadFromFile(const std::string& path, std::string* error) {
    std::string text;
    if (!ReadFile(path, text)) {
        if (error) *error = BaseName(path) + ": cannot read the file";
        return false;
    }
    return LoadFromText(text, BaseName(path), error);
}

// Reads everything into locals and assigns the members at the very end, so a bad file changes
// nothing. Reading stops at the first failure, and that one message is what the caller gets.
bool MaterialManager::LoadFromText(const std::string& jsonText, const std::string& fileName, std::string* error) {
    Reader r(fileName);
    // With exceptions turned off, malformed text comes back as a discarded value, which the check
    // below turns into an ordinary failure.
    json root = json::parse(jsonText, nullptr, false);
    GameTheme original;
    std::vector<GameTheme> quorvex;
    std::vector<MaterialPtr> originalBalls, quorvexBalls;
    std::vector<MultiplicatorMaterial> multi, multiQ;
    MaterialPtr white, divide;
    if (root.is_discarded() || !root.is_object()) {
        r.Fail("(file)", "not a JSON object");
    } else {
        if (const json* t = r.Field(root, "", "OriginalTheme")) r.ReadTheme(*t, "OriginalTheme", original);
        if (!r.Failed())
            if (const json* q = r.Field(root, "", "QuorvexThemes")) {
                if (!q->is_array() || q->empty()) r.Fail("QuorvexThemes", "expected a non-empty list");
                // The Failed() test in the loop condition also covers a value that is not a list,
                // so no element is read from it.
                for (size_t i = 0; !r.Failed() && i < q->size(); ++i) {
                    GameTheme t;
                    if (r.ReadTheme((*q)[i], "QuorvexThemes[" + std::to_string(i) + "]", t)) quorvex.push_back(t);
                }
            }
        if (!r.Failed()) originalBalls = r.ReadMaterialList(root, "", "OriginalBallMaterials", ShaderKind::Lit);
        if (!r.Failed()) quorvexBalls = r.ReadMaterialList(root, "", "QuorvexBallMaterials", ShaderKind::Lit);
        if (!r.Failed())
            if (const json* w = r.Field(root, "", "WhiteBallMaterial"))
                white = r.ReadMaterial(*w, "WhiteBallMaterial", ShaderKind::Lit, "ball.white");
        if (!r.Failed())
            if (const json* d = r.Field(root, "", "BallDivideMaterial"))
                divide = r.ReadMaterial(*d, "BallDivideMaterial", ShaderKind::Lit, "ball.divide");
        if (!r.Failed()) multi = r.ReadMultiplicators(root, "MultipricatorMaterials");
        if (!r.Failed()) multiQ = r.ReadMultiplicators(root, "MultipricatorMaterialsQuorvex");
    }
    if (r.Failed()) {
        // Fields read with a leading "." (top-level) read better without it.
        std::string msg = r.Error();
        // Turns "themes.json: .WhiteBallMaterial: missing" into "themes.json: WhiteBallMaterial:
        // missing". The match begins at the colon, so the dot sits two characters further on.
        size_t p = msg.find(": .");
        if (p != std::string::npos) msg.erase(p + 2, 1);
        if (error) *error = msg;
        return false;
    }
    OriginalTheme = std::move(original);
    QuorvexThemes = std::move(quorvex);
    OriginalBallMaterials = std::move(originalBalls);
    QuorvexBallMaterials = std::move(quorvexBalls);
    WhiteBallMaterial = white;
    BallDivideMaterial = divide;
    MultipricatorMaterials = std::move(multi);
    MultipricatorMaterialsQuorvex = std::move(multiQ);
    CurrentGameTheme = nullptr;  // the old theme objects are gone: apply afresh next time
    return true;
}

// Creates both managers under `mainRoot` and loads their files. A failed load is logged and never
// stops the start: the materials still hold the set from their constructor, whereas the skins have
// to be told to use their fallback.
Looks BuildLooks(engine::World& world, engine::Node* mainRoot, const std::string& assetDir) {
    Looks looks;
    engine::Node* mmNode = world.CreateNode("MaterialManager", mainRoot);
    looks.materials = mmNode->AddComponent<MaterialManager>();
    std::string error;
    if (!looks.materials->LoadFromFile(assetDir + "/themes.json", &error))
        engine::Log::Error("MaterialManager: ", error, "; using the built-in theme");
    // Without a root there is nothing to search, and the light references stay unset, which
    // UpdateTheme accepts. The lights are found by node name, so renaming them in the scene would
    // stop themes from turning them.
    if (mainRoot) {
        looks.materials->MainDirLight = mainRoot->FindDescendant("Main Light");
        looks.materials->BallsDirLight = mainRoot->FindDescendant("Balls Light");
    }

    engine::Node* skinNode = world.CreateNode("SkinManager", mainRoot);
    looks.skins = skinNode->AddComponent<SkinManager>();
    if (!looks.skins->LoadFromFile(assetDir + "/skins.json", &error)) {
        engine::Log::Error("SkinManager: ", error, "; using the built-in skin");
        looks.skins->UseFallbackCatalogue();
    }
    return looks;
}
