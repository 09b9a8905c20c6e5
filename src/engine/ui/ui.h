// One include for screen code: every UI component, plus small helpers that build UI nodes.
#pragma once
#include <string>

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/paged_scroll_view.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_system.h"

namespace engine {

// A root node with a canvas.
Canvas* CreateCanvas(World& world, const std::string& name, int sortOrder = 0);
// A UI node under `parent` with a rect centred in the parent (anchors and pivot at 0.5).
RectTransform* CreateRect(World& world, const std::string& name, Node* parent, const Vec2& position = {0, 0},
                          const Vec2& size = {100, 100});
// A rect with an image.
Image* CreateImage(World& world, const std::string& name, Node* parent, UiShape shape, const Color& color,
                   const Vec2& position, const Vec2& size);
// A rect with a text label filling it.
Text* CreateText(World& world, const std::string& name, Node* parent, const std::string& text, float fontSize,
                 const Vec2& position, const Vec2& size, const Color& color = {1, 1, 1, 1});
// A button: a rounded-rect image with a centred label (empty label: none) and a click handler.
Button* CreateButton(World& world, const std::string& name, Node* parent, const std::string& label,
                     const Vec2& position, const Vec2& size, const Color& color, std::function<void()> onClick = {});

} // namespace engine
