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
    // The world's controller (null until one wakes, and after it goes).
    static BackgroundController* Instance(const engine::World& world);
    // The last banner height the host reported in the world (0: none yet).
    static int backgroundLastHeight(const engine::World& world);

    // Height of the strip, in layout units: the bottom band a host banner covers.
    static constexpr float kStripHeight = 170;
    // The band under the top edge, in layout units, that the level's picture keeps where it is
    // while it shrinks to end above the strip: the screens' titles and counters sit in it and
    // the mazes' tops stay under them.
    static constexpr float kTopBand = 260;
    // Whether the host shows a banner in the world now (the Android control says so as it asks
    // for one or hides it). The strip is drawn only while one is up.
    static void SetBannerShown(engine::World& world, bool shown);
    static bool BannerShown(const engine::World& world);
    // What a layout keeps free at the bottom of the screen: the strip while a banner is up,
    // nothing otherwise. Buttons anchored to the bottom sit at least this high.
    static float BottomInset(const engine::World& world) { return BannerShown(world) ? kStripHeight : 0.0f; }

    void ShowBannersBackground(int adHeight);
    void Setup();
    void Awake() override;
    void OnDestroy() override;
    // Tells the world's cameras the strip (in layout units, scaled with the screen like the
    // canvas), so the level's picture (bucket, stand, counter) ends above a banner. At once on a
    // change, so the level built in the frame the banner comes up already sees it.
    void ApplyInset();
};

// The banner background: a strip along the bottom of the canvas, drawn behind the screens, on a
// canvas root of its own so that it can outlive stage loads. A second build (the stage loaded
// again) removes itself; either way the live controller is returned.
BackgroundController* BuildBannerBackground(engine::World& world, engine::Node* screensRoot);
