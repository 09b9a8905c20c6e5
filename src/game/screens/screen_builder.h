// The node every screen sits on: covers the canvas, starts switched off.
#pragma once
#include <string>

#include "engine/core/world.h"
#include "engine/ui/rect_transform.h"

namespace screens {

inline engine::Node* ScreenRoot(engine::World& w, engine::Node* parent, const std::string& name) {
    engine::Node* n = w.CreateNode(name, parent);
    n->AddComponent<engine::RectTransform>()->Stretch();
    n->SetActive(false);
    return n;
}

} // namespace screens
