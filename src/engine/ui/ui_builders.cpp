// Helpers that build common UI nodes.
#include "engine/core/node.h"
#include "engine/ui/ui.h"

namespace engine {

Canvas* CreateCanvas(World& world, const std::string& name, int sortOrder) {
    Node* n = world.CreateNode(name);
    auto* c = n->AddComponent<Canvas>();
    c->SetSortOrder(sortOrder);
    return c;
}

RectTransform* CreateRect(World& world, const std::string& name, Node* parent, const Vec2& position,
                          const Vec2& size) {
    Node* n = world.CreateNode(name, parent);
    auto* rt = n->AddComponent<RectTransform>();
    // All anchors and the pivot sit at the centre, so position is the offset from the middle of
    // the parent's rect.
    rt->Set({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    return rt;
}

Image* CreateImage(World& world, const std::string& name, Node* parent, UiShape shape, const Color& color,
                   const Vec2& position, const Vec2& size) {
    auto* rt = CreateRect(world, name, parent, position, size);
    // Added to the node that already carries the RectTransform, since EmitTree draws components
    // only on nodes that have one.
    return rt->GetNode()->AddComponent<Image>(shape, color);
}

Text* CreateText(World& world, const std::string& name, Node* parent, const std::string& text, float fontSize,
                 const Vec2& position, const Vec2& size, const Color& color) {
    auto* rt = CreateRect(world, name, parent, position, size);
    return rt->GetNode()->AddComponent<Text>(text, fontSize, color);
}

Button* CreateButton(World& world, const std::string& name, Node* parent, const std::string& label,
                     const Vec2& position, const Vec2& size, const Color& color, std::function<void()> onClick) {
    auto* img = CreateImage(world, name, parent, UiShape::RoundedRect, color, position, size);
    // Corners and label text scale with the height: a button 100 units high gets a radius of 30
    // and a font size of 45.
    img->SetCornerRadius(size.y * 0.3f);
    Node* n = img->GetNode();
    auto* b = n->AddComponent<Button>();
    // An empty function is not registered, so the button can be created without a click handler.
    if (onClick) b->AddListener(std::move(onClick));
    if (!label.empty()) {
        // The label is a child stretched over the button, so it is drawn after the button's image
        // and takes on its tint and scale.
        auto* t = n->GetWorld().CreateNode("Label", n)->AddComponent<RectTransform>();
        t->Stretch();
        t->GetNode()->AddComponent<Text>(label, size.y * 0.45f);
    }
    return b;
}

} // namespace engine
