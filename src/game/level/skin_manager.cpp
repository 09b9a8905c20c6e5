// The skin catalogue: lookup by name with the first-entry fallback, the ball template each skin
// builds, and reading the skins file.
#include "game/level/skin_manager.h"

#include <fstream>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh.h"
#include "engine/render/render_components.h"
#include "game/balls/ball.h"
#include "game/base/game_storage.h"
#include "game/level/material_manager.h"

using json = nlohmann::json;

namespace {

// Kept in a world's context rather than in a static, so two worlds can each have their own
// catalogue.
struct CatalogueSlot {
    SkinManager* instance = nullptr;
};

constexpr float kMediumBallScale = 0.2f;  // the ball picks its real size when taken from the pool
constexpr float kBallLinearDamping = 2.0f;

// Built on the first call and shared by the templates after that. The radius of 0.5 equals the
// circle collider's, so an unscaled sphere skin is drawn at its physical size.
const std::shared_ptr<engine::Mesh>& SphereMesh() {
    static const std::shared_ptr<engine::Mesh> mesh = engine::Mesh::Sphere(0.5f, 16, 12);
    return mesh;
}

const std::shared_ptr<engine::Mesh>& BoxMesh() {
    static const std::shared_ptr<engine::Mesh> mesh = engine::Mesh::Box({0.8f, 0.8f, 0.8f});
    return mesh;
}

// Turns "assets/skins.json" into "skins.json" for error texts; a path without a slash comes back
// whole.
std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Mesh and material are settled here and captured by value, so the template stays usable after
// `look` is gone and its clones share them. A default SkinLook gives a near-white sphere.
engine::ObjectPool::Template MakeBallTemplate(const SkinLook& look, const engine::Vec3& scale) {
    auto mesh = look.shape == SkinLook::Shape::Box ? BoxMesh() : SphereMesh();
    auto material = look.material ? look.material : engine::MakeMaterial(engine::ShaderKind::Lit, {0.97f, 0.97f, 0.95f});
    return [mesh, material, scale](engine::World& w, engine::Node* parent) {
        engine::Node* ball = w.CreateNode("Ball", parent);
        ball->SetTag("Ball");
        ball->SetLocalScale({kMediumBallScale, kMediumBallScale, kMediumBallScale});
        auto* rb = ball->AddComponent<engine::RigidBody>(engine::BodyType::Dynamic);
        rb->SetDetection(engine::CollisionDetection::Continuous);
        // Air drag: outside the maze the fall speed is forced, so this mostly bleeds off the
        // sideways speed a turning maze gives a ball, letting it drop towards the bucket.
        rb->SetLinearDamping(kBallLinearDamping);
        // At the root's scale of 0.2 the radius becomes 0.1. The skin's own scale sits two nodes
        // lower, so it changes what is drawn and not the collider, which stays a circle for box
        // skins too.
        ball->AddComponent<engine::CircleCollider>(0.5f);
        engine::Node* rotator = w.CreateNode("SkinRotator", ball);
        engine::Node* skin = w.CreateNode("Skin", rotator);
        skin->SetLocalScale(scale);
        // A clone already wears a colour of the current set; the ball redraws it on every take.
        engine::MaterialPtr wear;
        // Looked up when a clone is made, not when the template is, so a skins file may be loaded
        // before the material manager exists. Without a manager, or when it gives no ball
        // material, the clone wears the skin's own.
        if (MaterialManager* mm = MaterialManager::instance(w)) wear = mm->GetBallMaterial();
        auto* renderer = skin->AddComponent<engine::MeshRenderer>(mesh, wear ? wear : material);
        auto* behaviour = ball->AddComponent<Ball>();
        behaviour->meshRenderer = renderer;
        behaviour->skinRotator = rotator;
        return ball;
    };
}

// Points into Balls, so the result must not be kept across a load or UseFallbackCatalogue, which
// replace the entries.
SkinBallItem* SkinManager::GetBall(const std::string& name) {
    for (auto& b : Balls)
        if (b.Name == name) return &b;
    return nullptr;
}

// A skin whose name has no stored value reads as 0 and so counts as locked. The scan follows
// catalogue order, so the earliest locked skin wins.
SkinBallItem* SkinManager::GetLockedItem() {
    for (auto& b : Balls)
        if (GameStorage::Keys(GetWorld()).GetInt(b.Name, 0) == 0) return &b;
    return nullptr;
}

SkinBallItem* SkinManager::GetBallOrDefault(const std::string& name) {
    if (SkinBallItem* s = GetBall(name)) return s;
    if (Balls.empty()) return nullptr;
    engine::Log::Warning("#### SkinManager.GetBallOrDefault: no skin named \"", name, "\", using \"",
                         Balls.front().Name, "\"");
    return &Balls.front();
}

SkinManager* SkinManager::instance(const engine::World& world) {
    const CatalogueSlot* s = world.Context().Find<CatalogueSlot>();
    return s ? s->instance : nullptr;
}

void SkinManager::Awake() {
    CatalogueSlot& s = GetWorld().Context().Get<CatalogueSlot>();
    // The first live catalogue keeps the slot and a later one removes itself. The Destroyed check
    // lets a new one take over from an instance that is already marked destroyed but still sits in
    // the slot.
    if (s.instance && s.instance != this && !s.instance->Destroyed()) {
        GetWorld().Destroy(GetNode());  // the whole object, not only the component
        return;
    }
    s.instance = this;
}

void SkinManager::OnDestroy() {
    CatalogueSlot* s = GetWorld().Context().Find<CatalogueSlot>();
    // Clears the slot only for its holder: a duplicate turned away in Awake must not unregister
    // the catalogue that stays.
    if (s && s->instance == this) s->instance = nullptr;
}

void SkinManager::UseFallbackCatalogue() {
    Balls.clear();
    Balls.push_back(SkinBallItem{"Classic", MakeBallTemplate({}, {1, 1, 1}), {}, {1, 1, 1}, true});
    ShopPages = {{"Classic"}, {}};
}

bool SkinManager::LoadFromFile(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = BaseName(path) + ": cannot read the file";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    return LoadFromText(ss.str(), BaseName(path), error);
}

// Reads into locals and touches the members only after the last skin has passed, so a bad entry
// leaves the catalogue as it was. Checking stops at the first problem, reported like "skins.json:
// Skins[2].Scale[0]: expected a number above 0".
bool SkinManager::LoadFromText(const std::string& jsonText, const std::string& fileName, std::string* error) {
    auto fail = [&](const std::string& path, const std::string& reason) {
        if (error) *error = fileName + ": " + path + ": " + reason;
        return false;
    };
    // With exceptions turned off, malformed text yields a discarded value instead of a throw.
    json root = json::parse(jsonText, nullptr, false);
    if (root.is_discarded() || !root.is_object()) return fail("(file)", "not a JSON object");
    auto list = root.find("Skins");
    if (list == root.end()) return fail("Skins", "missing");
    if (!list->is_array() || list->empty()) return fail("Skins", "expected a non-empty list");

    std::vector<SkinBallItem> balls;
    std::vector<std::vector<std::string>> pages(2);
    std::set<std::string> names;
    for (size_t i = 0; i < list->size(); ++i) {
        const json& s = (*list)[i];
        std::string p = "Skins[" + std::to_string(i) + "]";
        if (!s.is_object()) return fail(p, "expected a skin object");

        auto name = s.find("Name");
        if (name == s.end() || !name->is_string() || name->get<std::string>().empty())
            return fail(p + ".Name", "expected a non-empty string");
        // insert reports false for a name already present. GetBall stops at the first match, so a
        // second entry of that name could not be reached by name.
        if (!names.insert(name->get<std::string>()).second)
            return fail(p + ".Name", "duplicate skin name \"" + name->get<std::string>() + "\"");

        auto page = s.find("ShopPage");
        if (page == s.end() || !page->is_number_integer() || page->get<int>() < 1 || page->get<int>() > 2)
            return fail(p + ".ShopPage", "expected 1 or 2");
        // Pages fill in file order, so this is enough to keep ShopPages[0][0] the name of
        // Balls[0].
        if (i == 0 && page->get<int>() != 1) return fail(p + ".ShopPage", "the first skin is the first tile of page 1");

        engine::Vec3 scale{1, 1, 1};
        if (auto sc = s.find("Scale"); sc != s.end()) {
            if (!sc->is_array() || sc->size() != 3) return fail(p + ".Scale", "expected three numbers");
            for (int k = 0; k < 3; ++k) {
                const json& n = (*sc)[static_cast<size_t>(k)];
                if (!n.is_number() || n.get<float>() <= 0)
                    return fail(p + ".Scale[" + std::to_string(k) + "]", "expected a number above 0");
                scale[k] = n.get<float>();
            }
        }

        SkinLook look;
        if (auto sh = s.find("Shape"); sh != s.end()) {
            std::string v = sh->is_string() ? sh->get<std::string>() : std::string();
            if (v == "box")
                look.shape = SkinLook::Shape::Box;
            else if (v != "sphere")
                return fail(p + ".Shape", "expected \"sphere\" or \"box\"");
        }

        bool useDefault = false;
        if (auto d = s.find("DefaultBallMaterials"); d != s.end()) {
            if (!d->is_boolean()) return fail(p + ".DefaultBallMaterials", "expected true or false");
            useDefault = d->get<bool>();
        }

        std::vector<engine::MaterialPtr> materials;
        if (auto m = s.find("Materials"); m != s.end()) {
            if (!m->is_array()) return fail(p + ".Materials", "expected a list of colours");
            for (size_t k = 0; k < m->size(); ++k) {
                engine::Color c;
                if (!(*m)[k].is_string() || !engine::Color::FromHex((*m)[k].get<std::string>().c_str(), c))
                    return fail(p + ".Materials[" + std::to_string(k) + "]", "expected a colour \"#RRGGBB\"");
                materials.push_back(engine::MakeMaterial(engine::ShaderKind::Lit, c,
                                                         name->get<std::string>() + "." + std::to_string(k)));
            }
        }
        if (!useDefault && materials.empty())
            return fail(p + ".Materials", "a skin without DefaultBallMaterials needs at least one colour");

        look.material = materials.empty() ? nullptr : materials.front();
        balls.push_back(SkinBallItem{name->get<std::string>(), MakeBallTemplate(look, scale), materials, scale, useDefault});
        // ShopPage counts from 1 in the file, so page 2 goes to pages[1].
        pages[static_cast<size_t>(page->get<int>() - 1)].push_back(name->get<std::string>());
    }
    // Nothing after this point can fail. Pointers handed out earlier by GetBall are stale from
    // here on.
    Balls = std::move(balls);
    ShopPages = std::move(pages);
    return true;
}
