// One ball skin of the catalogue: its name, its ball template, its own colours and its scale.
#pragma once
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/pool/pool.h"
#include "engine/render/material.h"

struct SkinBallItem {
    std::string Name;
    engine::ObjectPool::Template ItemTemplate;
    std::vector<engine::MaterialPtr> materials;  // the skin's own ball colours
    engine::Vec3 Scale{1, 1, 1};
    bool isDefaultBallMaterials = true;
};
