#include "game/level/skin_manager.h"

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "game/flow/game_storage.h"

SkinManager* SkinManager::instance = nullptr;

SkinBallItem* SkinManager::GetBall(const std::string& name) {
    for (auto& b : Balls)
        if (b.Name == name) return &b;
    return nullptr;
}

SkinBallItem* SkinManager::GetLockedItem() {
    for (auto& b : Balls)
        if (GameStorage::Keys().GetInt(b.Name, 0) == 0) return &b;
    return nullptr;
}

void SkinManager::Awake() {
    if (instance && instance != this && !instance->Destroyed()) {
        GetWorld().Destroy(GetNode());  // the whole object, not only the component
        return;
    }
    instance = this;
}

void SkinManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}
