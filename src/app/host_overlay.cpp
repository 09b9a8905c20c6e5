/*
 * Mirrors the state of a simulated Android host onto a canvas above the game. BuildHostOverlay
 * creates the nodes once and hands them to a HostOverlay component, whose Update then polls the
 * host on each call and shows, hides and relabels them. The host pushes nothing; input goes the
 * other way, through button listeners that call Click and Close on it. The component and both
 * listeners share the host pointer, so the host has to outlive the canvas.
 */
#include "app/host_overlay.h"

#include <cmath>
#include <string>

#include "engine/ui/ui.h"
#include "game/flow/strings.h"
#include "game/host/simulated_android_host.h"

namespace app {
namespace {
using namespace engine;
using Overlay = SimulatedAndroidHost::Overlay;

class HostOverlay : public Component {
public:
    SimulatedAndroidHost* host = nullptr;
    Node* banner = nullptr;
    Node* sheet = nullptr;
    Text* title = nullptr;
    Text* body = nullptr;
    Button* close = nullptr;
    Text* closeLabel = nullptr;

    void Update(float) override {
        // Without a host there is nothing to poll. The node pointers below are used unchecked, so
        // they must all be set before the first update that has a host.
        if (!host) return;
        banner->SetActive(host->BannerVisible());
        Overlay o = host->Showing();
        sheet->SetActive(o != Overlay::None);
        if (o == Overlay::None) return;
        switch (o) {
        case Overlay::Splash:
            title->SetText(Tr(GetWorld(), "host.splash.title"));
            body->SetText(Tr(GetWorld(), "host.splash.body"));
            break;
        case Overlay::Interstitial:
            title->SetText(Tr(GetWorld(), "host.interstitial.title"));
            body->SetText(Tr(GetWorld(), "host.interstitial.body", host->ShowingPosition()));
            break;
        case Overlay::RewardedVideo: {
            title->SetText(Tr(GetWorld(), "host.video.title"));
            // Rounding up keeps the number above zero while time remains: 4.2 seconds left shows 5
            // and 0.3 shows 1. The done text comes only at zero or below.
            int left = static_cast<int>(std::ceil(host->SecondsLeft()));
            body->SetText(left > 0 ? Tr(GetWorld(), "host.video.wait", std::to_string(left)) : Tr(GetWorld(), "host.video.done"));
            break;
        }
        case Overlay::PrivacyPage:
            title->SetText(Tr(GetWorld(), "host.privacy.title"));
            body->SetText(Tr(GetWorld(), "host.privacy.body"));
            break;
        case Overlay::TermsPage:
            title->SetText(Tr(GetWorld(), "host.terms.title"));
            body->SetText(Tr(GetWorld(), "host.terms.body"));
            break;
        case Overlay::None: break;
        }
        close->GetNode()->SetActive(host->CanClose());
        closeLabel->SetText(Tr(GetWorld(), o == Overlay::RewardedVideo ? "host.close" : "host.back"));
    }
};

} // namespace

void BuildHostOverlay(World& world, SimulatedAndroidHost* host) {
    Canvas* canvas = CreateCanvas(world, "Host overlay", 900);
    Node* root = canvas->GetNode();
    root->SetSurviveStageLoads();
    // The component sits on the root, which this code does not switch off; Update hides only the
    // banner and the sheet below it.
    auto* o = root->AddComponent<HostOverlay>();
    o->host = host;

    Image* strip = CreateImage(world, "Banner", root, UiShape::Rect, {0.16f, 0.14f, 0.24f, 0.92f}, {0, 0}, {1080, 150});
    strip->GetNode()->GetComponent<RectTransform>()->Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150});
    Text* bannerText = CreateText(world, "BannerText", strip->GetNode(), Tr(world, "host.banner"), 44, {0, 0}, {900, 80}, {1, 1, 1, 0.9f});
    lang::Bind(bannerText, "host.banner");
    o->banner = strip->GetNode();

    Image* dim = CreateImage(world, "Sheet", root, UiShape::Rect, {0.05f, 0.04f, 0.10f, 0.72f}, {0, 0}, {0, 0});
    dim->GetNode()->GetComponent<RectTransform>()->Stretch();
    o->sheet = dim->GetNode();
    auto* clickArea = dim->GetNode()->AddComponent<Button>();
    clickArea->AddListener([host] { host->Click(); });
    Image* card = CreateImage(world, "Card", dim->GetNode(), UiShape::RoundedRect, {1, 1, 1, 1}, {0, 0}, {900, 1100});
    // Title and body start empty because Update writes them whenever an overlay is showing.
    o->title = CreateText(world, "Title", card->GetNode(), "", 72, {0, 430}, {820, 110}, {0.30f, 0.22f, 0.50f, 1});
    o->body = CreateText(world, "Body", card->GetNode(), "", 44, {0, 40}, {780, 620}, {0.25f, 0.25f, 0.32f, 1});
    o->body->SetWrap(true);
    o->close = CreateButton(world, "Close", card->GetNode(), "", {0, -430}, {420, 130}, {0.98f, 0.45f, 0.55f, 1},
                            [host] { host->Close(); });
    o->closeLabel = CreateText(world, "CloseLabel", o->close->GetNode(), Tr(world, "host.close"), 52, {0, 0}, {400, 110}, {1, 1, 1, 1});
    o->sheet->SetActive(false);
    o->banner->SetActive(false);
}

} // namespace app
