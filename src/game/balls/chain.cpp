// Chain lock: counter, blink, unlock and the chain's look.
#include "game/balls/chain.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/mesh.h"
#include "engine/render/render_components.h"
#include "engine/tween/tweens.h"
#include "game/balls/chain_segment.h"
#include "game/balls/chain_trigger.h"
#include "game/balls/counter_bg.h"
#include "game/balls/level_piece.h"

// Shows the starting count before any ball arrives; an UnlockNumber of 0 or less unlocks the chain
// right here.
void Chain::Start() { ChainUpdate(); }

// Redraws the counter on each call, but unlocks only once: the unlocked flag is never cleared
// here, so balls leaving afterwards change the text and not the lock. For "3/10" the text has 4
// characters, giving a plate scale of 0.2 + 0.25 * 4 = 1.2.
void Chain::ChainUpdate() {
    std::string text = std::to_string(ChainCount) + "/" + std::to_string(UnlockNumber);
    if (CounterText) CounterText->SetText(text);
    if (counterBG) counterBG->SetScaleX(PlateScale(text.size()));
    if (ChainCount < UnlockNumber || unlocked) return;
    unlocked = true;
    // The blink has to end first, or it would go on writing its own colour over the green.
    colorTween.Kill();
    if (CounterText) CounterText->SetColor(kUnlockedColor);
    engine::Node* self = GetNode();
    switchOff_ = engine::tween::NewSequence(GetWorld());
    switchOff_.AppendInterval(kSwitchOffDelay).AppendCallback([self] { self->SetActive(false); }).SetTarget(self);
}

// Polls ChainCount each frame to start or stop the blink; once unlocked the colour is left to
// ChainUpdate.
void Chain::Update(float) {
    if (unlocked) return;
    bool blinking = colorTween && colorTween.IsPlaying();
    if (blinking && ChainCount == 0) {
        colorTween.Kill();
        colorTween = engine::Tween();
        // The blink can be stopped at any shade between white and red, so white is set outright.
        if (CounterText) CounterText->SetColor(kIdleColor);
        return;
    }
    if (blinking) return;
    if (ChainCount > 0 && ChainCount < UnlockNumber) {
        colorTween.Kill();
        ColorRed();
    }
}

// One endless tween from the label's present colour to light red and back, 0.5 s each way; it runs
// until killed. A chain without a counter never blinks.
void Chain::ColorRed() {
    engine::WorldText* t = CounterText;
    if (!t) return;
    colorTween = engine::tween::To(GetWorld(), [t] { return t->GetColor(); }, [t](const engine::Color& c) { t->SetColor(c); },
                                   kBlinkColor, kBlinkHalf);
    colorTween.SetLoops(-1, engine::LoopType::Yoyo).SetTarget(t);
}

namespace {
// Links drawn along the chain bar, every other one turned a quarter about x as in a real chain.
void BuildLinks(engine::World& w, engine::Node* chain, engine::MeshRenderer* plain) {
    if (!plain) return;
    engine::Node* visual = plain->GetNode();
    engine::Vec3 size = visual->LocalScale();
    // One unit box serves the links of every chain; each link gets its size from its node's scale.
    static const std::shared_ptr<engine::Mesh> link = engine::Mesh::Box({1, 1, 1});
    const float pitch = 0.26f;
    // Whole links only, at least two, with the step then widened to fill the bar. A bar 2.0 long
    // gives floor(7.69) = 7 links, a step of about 0.286 and a first centre at -1 + 0.143 =
    // -0.857.
    int count = std::max(2, static_cast<int>(std::floor(size.x / pitch)));
    float step = size.x / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        engine::Node* n = w.CreateNode("Link " + std::to_string(i), chain);
        n->SetLocalPosition({-size.x * 0.5f + step * (static_cast<float>(i) + 0.5f), visual->LocalPosition().y, 0});
        // Each link is 15% longer than its step, so neighbours overlap and leave no gaps.
        n->SetLocalScale({step * 1.15f, size.y, size.z * 0.5f});
        if (i % 2) n->SetLocalEuler({90, 0, 0});
        n->AddComponent<engine::MeshRenderer>(link, plain->SharedMaterial(0));
        n->AddComponent<ChainSegment>();
    }
    // The plain bar lent its size and material and is now hidden. The links hang under the chain
    // node, not under the bar, so they stay visible.
    visual->SetActive(false);
}
} // namespace

// Takes the piece's values over into a new Chain. Trigger, text and visual may each be missing;
// the matching part is then left out.
Chain* AttachChain(engine::World& w, LevelPiece& piece) {
    engine::Node* n = piece.GetNode();
    auto* c = n->AddComponent<Chain>();
    c->UnlockNumber = piece.UnlockNumber;
    c->CounterText = piece.text;
    if (piece.trigger) piece.trigger->AddComponent<ChainTrigger>()->chain = c;
    if (piece.text) {
        // The plate behind the counter, stretched to the text.
        engine::Node* plate = w.CreateNode("CounterBG", piece.text->GetNode());
        plate->SetLocalPosition({0, 0, 0.02f});
        engine::Node* body = w.CreateNode("Body", plate);
        auto* sprite = body->AddComponent<engine::SpriteRenderer>();
        sprite->shape = engine::SpriteShape::RoundedRect;
        sprite->faceCamera = false;
        sprite->color = Chain::kPlateColor;
        float size = piece.text->Size();
        // The width and height follow the text size: a size of 0.3 gives a body of 0.6 by 0.39
        // before stretching.
        sprite->size = {size / 0.5f, size * 1.3f};
        auto* bg = plate->AddComponent<CounterBG>();
        bg->Body = body;
        // Must come after Body and the sprite's size are set, since the widths are read from them.
        bg->ReadWidths();
        c->counterBG = bg;
    }
    BuildLinks(w, n, piece.visual);
    return c;
}
