// The skin catalogue: ball skins by name, each with its ball template, materials and scale, and
// the shop page each skin's tile sits on.
#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/pool/pool.h"
#include "engine/render/material.h"
#include "game/balls/ball_skin.h"

// How a skin's ball looks: the data its template is built from.
struct SkinLook {
    enum class Shape { Sphere, Box };
    Shape shape = Shape::Sphere;
    engine::MaterialPtr material;  // what a fresh clone wears until the ball picks its own
};

// One ball clone: root "Ball" (tag "Ball", dynamic body with continuous detection, circle collider
// of local radius 0.5 under the Medium size scale 0.2) -> "SkinRotator" -> "Skin" (mesh renderer,
// local scale = `scale`).
engine::ObjectPool::Template MakeBallTemplate(const SkinLook& look, const engine::Vec3& scale);

class SkinManager : public engine::Component {
public:
    // The world's catalogue (null until one wakes, and after it goes).
    static SkinManager* instance(const engine::World& world);
    std::vector<SkinBallItem> Balls;
    // Shop pages: skin names per page, in tile order (the first tile of page 0 is Balls[0]).
    std::vector<std::vector<std::string>> ShopPages;

    // First entry named `name`, or null.
    SkinBallItem* GetBall(const std::string& name);
    // First entry whose stored unlock value is 0, or null.
    SkinBallItem* GetLockedItem();
    // GetBall, falling back (with a log line) to the first entry for a name the catalogue lacks.
    // Null only for an empty catalogue.
    SkinBallItem* GetBallOrDefault(const std::string& name);

    // Replaces the catalogue with a skins file. On bad data the error names the file and the field
    // and nothing is replaced.
    bool LoadFromFile(const std::string& path, std::string* error = nullptr);
    bool LoadFromText(const std::string& jsonText, const std::string& fileName, std::string* error = nullptr);
    // One plain skin, for when the skins file is unusable.
    void UseFallbackCatalogue();

    void Awake() override;
    void OnDestroy() override;
};
