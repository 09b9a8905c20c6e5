// The banner background holder. It lives on a root canvas of its own: only a root survives
// stage loads, and a UI node moved out from under its canvas would stop being drawn.
#include "game/ui/background_controller.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/world.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui.h"

namespace {
// Behind a host banner, only while one is up: over an empty bottom it would tint the balls and
// bars passing under it.
constexpr engine::Color kStrip{0.17f, 0.12f, 0.30f, 0.28f};

// The banner as the world knows it: the one controller, the last height, whether one is up.
struct BannerSlot {
    BackgroundController* instance = nullptr;
    int lastHeight = 0;
    bool shown = false;
};
const BannerSlot kNoBanner;
const BannerSlot& Banner(const engine::World& world) {
    const BannerSlot* s = world.Context().Find<BannerSlot>();
    return s ? *s : kNoBanner;
}
} // namespace

BackgroundController* BackgroundController::Instance(const engine::World& world) { return Banner(world).instance; }
int BackgroundController::backgroundLastHeight(const engine::World& world) { return Banner(world).lastHeight; }
bool BackgroundController::BannerShown(const engine::World& world) { return Banner(world).shown; }

void BackgroundController::SetBannerShown(engine::World& world, bool shown) {
    BannerSlot& s = world.Context().Get<BannerSlot>();
    s.shown = shown;
    if (s.instance && s.instance->backgroundImage) s.instance->backgroundImage->SetActive(shown);
    if (s.instance) s.instance->ApplyInset();
}

void BackgroundController::ApplyInset() {
    engine::Camera::SetBottomInset(GetWorld(), BottomInset(GetWorld()), kTopBand,
                                   {engine::Canvas::kReferenceWidth, engine::Canvas::kReferenceHeight});
}

void BackgroundController::Awake() {
    BannerSlot& s = GetWorld().Context().Get<BannerSlot>();
    if (s.instance && s.instance != this) {
        GetWorld().Destroy(GetNode());
        return;
    }
    s.instance = this;
    GetNode()->SetSurviveStageLoads();
    Setup();
    ApplyInset();
}

void BackgroundController::Setup() {
    backgroundRect = backgroundImage ? backgroundImage->GetComponent<engine::RectTransform>() : nullptr;
    if (backgroundImage) backgroundImage->SetActive(BannerShown(GetWorld()));
    if (int height = backgroundLastHeight(GetWorld()); height > 0) ShowBannersBackground(height);
    // There is no editor run here, so the 200 px preview height never applies.
}

void BackgroundController::ShowBannersBackground(int adHeight) {
    // The banner's own size is the host's business; the height is only kept for diagnostics,
    // which stay silent.
    const std::string line = "ShowBannersBackground -> adHeight = " + std::to_string(adHeight);
    (void)line;
}

void BackgroundController::OnDestroy() {
    // The world's slot must not outlive the run's instance (a stage torn down in tests, shutdown).
    BannerSlot* s = GetWorld().Context().Find<BannerSlot>();
    if (s && s->instance == this) {
        s->instance = nullptr;
        s->shown = false;  // the banner belonged to the run that is ending
        engine::Camera::SetBottomInset(GetWorld(), 0, 0, {engine::Canvas::kReferenceWidth, engine::Canvas::kReferenceHeight});
    }
}

BackgroundController* BuildBannerBackground(engine::World& world, engine::Node* screensRoot) {
    // Just below the screens' canvas, so every screen draws over the strip.
    int order = -1;
    if (screensRoot)
        if (auto* c = screensRoot->GetComponentInParent<engine::Canvas>()) order = c->SortOrder() - 1;
    engine::Canvas* canvas = engine::CreateCanvas(world, "BannerBackground", order);
    engine::Node* root = canvas->GetNode();
    // Built inactive so that the controller wakes with its image already assigned.
    root->SetActive(false);
    engine::Image* strip = engine::CreateImage(world, "backgroundImage", root, engine::UiShape::Rect, kStrip,
                                               {0, 0}, {1080, BackgroundController::kStripHeight});
    // Full width along the bottom edge: 1080 wide on the reference canvas, wider on wide screens.
    strip->GetNode()->GetComponent<engine::RectTransform>()->Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, BackgroundController::kStripHeight});
    strip->SetRaycastTarget(false);
    auto* controller = root->AddComponent<BackgroundController>();
    controller->backgroundImage = strip->GetNode();
    root->SetActive(true);
    return BackgroundController::Instance(world);
}
