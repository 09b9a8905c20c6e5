// Holder of the banner background image for the whole run; later copies remove themselves.
#pragma once
#include "engine/core/component.h"

namespace engine {
class Node;
class RectTransform;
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
