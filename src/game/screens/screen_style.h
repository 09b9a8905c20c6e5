// One look for every screen: colours, type sizes and the few builders the screens share.
// Layout units are those of the 1080 x 1920 portrait canvas (origin at the parent's centre, y up).
#pragma once
#include <functional>
#include <string>

#include "engine/ui/ui.h"
#include "game/flow/strings.h"

namespace style {

using engine::Color;

// Palette: warm, saturated buttons over the lavender maze; dark-violet panels; white type with a
// dark outline so labels read over any theme.
inline constexpr Color kPanel{0.17f, 0.12f, 0.30f, 1.0f};       // cards and dialogs: opaque, nothing behind reads through
inline constexpr Color kPanelLight{0.30f, 0.23f, 0.48f, 1.0f};  // rows, inner boxes
inline constexpr Color kDim{0.05f, 0.03f, 0.10f, 0.62f};        // full-screen shade behind dialogs
inline constexpr Color kGreen{0.30f, 0.80f, 0.35f, 1.0f};       // go on / confirm
inline constexpr Color kOrange{1.00f, 0.62f, 0.16f, 1.0f};      // rewarded video offers
inline constexpr Color kBlue{0.26f, 0.56f, 0.96f, 1.0f};        // secondary actions
inline constexpr Color kRed{0.93f, 0.32f, 0.36f, 1.0f};         // restart, close
inline constexpr Color kGrey{0.55f, 0.55f, 0.62f, 1.0f};        // not available
inline constexpr Color kGold{1.00f, 0.84f, 0.25f, 1.0f};        // stars
inline constexpr Color kGem{0.35f, 0.90f, 0.95f, 1.0f};         // gems
inline constexpr Color kWhite{1, 1, 1, 1};
inline constexpr Color kInk{0.12f, 0.07f, 0.22f, 1.0f};         // outlines and dark type
inline constexpr Color kClear{1, 1, 1, 0};

// Type sizes (layout units).
inline constexpr float kTitleSize = 120;
inline constexpr float kHeadingSize = 84;
inline constexpr float kButtonSize = 56;
inline constexpr float kBodySize = 44;
inline constexpr float kSmallSize = 34;

// Standard button sizes.
inline constexpr engine::Vec2 kWideButton{560, 150};
inline constexpr engine::Vec2 kRoundButton{150, 150};

// An image that only decorates: it takes no presses, so drags pass through it to the maze.
inline engine::Image* Deco(engine::World& w, const std::string& name, engine::Node* parent, engine::UiShape shape,
                           const Color& color, const engine::Vec2& pos, const engine::Vec2& size) {
    engine::Image* img = engine::CreateImage(w, name, parent, shape, color, pos, size);
    img->SetRaycastTarget(false);
    return img;
}

// A label with the game's outline, added to `parent`.
inline engine::Text* Label(engine::World& w, const std::string& name, engine::Node* parent, const std::string& text,
                           float size, const engine::Vec2& pos, const engine::Vec2& box, const Color& color = kWhite) {
    engine::Text* t = engine::CreateText(w, name, parent, text, size, pos, box, color);
    t->SetOutline(kInk, size * 0.07f);
    t->SetRaycastTarget(false);
    return t;
}

// A rounded button with an outlined label; its label is the child named "Label".
inline engine::Button* ButtonWithLabel(engine::World& w, const std::string& name, engine::Node* parent,
                                       const std::string& label, const engine::Vec2& pos, const engine::Vec2& size,
                                       const Color& color, std::function<void()> onClick = {}) {
    engine::Button* b = engine::CreateButton(w, name, parent, "", pos, size, color, std::move(onClick));
    if (auto* img = b->GetNode()->GetComponent<engine::Image>()) img->SetCornerRadius(size.y * 0.4f);
    if (!label.empty()) Label(w, "Label", b->GetNode(), label, kButtonSize, {0, 0}, size);
    return b;
}

// Label and ButtonWithLabel with the text of a string-table key: they follow the language.
inline engine::Text* TrLabel(engine::World& w, const std::string& name, engine::Node* parent, const std::string& key,
                             float size, const engine::Vec2& pos, const engine::Vec2& box, const Color& color = kWhite) {
    return lang::Bind(Label(w, name, parent, Tr(w, key), size, pos, box, color), key);
}

inline engine::Button* TrButton(engine::World& w, const std::string& name, engine::Node* parent, const std::string& key,
                                const engine::Vec2& pos, const engine::Vec2& size, const Color& color,
                                std::function<void()> onClick = {}) {
    engine::Button* b = ButtonWithLabel(w, name, parent, Tr(w, key), pos, size, color, std::move(onClick));
    if (engine::Node* l = b->GetNode()->FindChild("Label")) lang::Bind(l->GetComponent<engine::Text>(), key);
    return b;
}

} // namespace style
