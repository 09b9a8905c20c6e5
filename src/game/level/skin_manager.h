// The skin catalogue: ball skins by name, each with its ball template, materials and scale.
#pragma once
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/pool/pool.h"

struct SkinBallItem {
    std::string Name;
    engine::ObjectPool::Template ItemTemplate;
    std::vector<std::string> materials;  // material names of the skin's own ball colours
    engine::Vec3 Scale{1, 1, 1};
    bool isDefaultBallMaterials = true;
};

class SkinManager : public engine::Component {
public:
    static SkinManager* instance;
    std::vector<SkinBallItem> Balls;

    // First entry named `name`, or null.
    SkinBallItem* GetBall(const std::string& name);
    // First entry whose stored unlock value is 0, or null.
    SkinBallItem* GetLockedItem();

    void Awake() override;
    void OnDestroy() override;
};
