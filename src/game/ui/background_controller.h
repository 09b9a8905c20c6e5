// Holder of the banner background image for the whole run; later copies remove themselves.
#pragma once
#include "engine/core/component.h"

namespace engine {
class Node;
class RectTransform;
class World;
}

class BackgroundController : public engine::Component {
public:
    engine::Node* backgroundImage = nullptr;
    engine::RectTransform* backgroundRect = nullptr;
    static int backgroundLastHeight;
    static BackgroundController* Instance;

    void ShowBannersBackground(int adHeight);
    void Setup();
    void Awake() override;
    void OnDestroy() override;
};

// The banner background: a strip along the bottom of the canvas, drawn behind the screens, on a
// canvas root of its own so that it can outlive stage loads. A second build (the stage loaded
// again) removes itself; either way the live controller is returned.
BackgroundController* BuildBannerBackground(engine::World& world, engine::Node* screensRoot);
