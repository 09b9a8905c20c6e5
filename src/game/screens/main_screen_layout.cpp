// The main screen's layout: where its nodes go, their looks and pictures, and which MainScreen
// operation each control calls. What the controls do is in main_screen.cpp.
#include "game/screens/main_screen_layout.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/ui/ui.h"
#include "game/screens/main_screen.h"
#include "game/screens/screen_builder.h"
#include "game/screens/screen_style.h"
#include "game/screens/settings_screens.h"

using engine::Color;
using engine::Node;
using engine::Vec2;

namespace {

engine::RectTransform* RectOf(Node* n) { return n ? n->GetComponent<engine::RectTransform>() : nullptr; }

// Anchors a rect at one point of its parent (fractions), keeping a centred pivot.
void Place(Node* n, const Vec2& anchor, const Vec2& pos, const Vec2& size) {
    if (engine::RectTransform* rt = RectOf(n)) rt->Set(anchor, anchor, {0.5f, 0.5f}, pos, size);
}

// A cyan gem with light from the top left; the image's own colour stays white so fades and the
// entrance's "opaque white" reset keep its tone.
void PaintGem(engine::Image* img) {
    const int n = 48;
    std::vector<uint8_t> px(static_cast<size_t>(n * n * 4));
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float t = (static_cast<float>(x) * 0.4f + static_cast<float>(y) * 0.6f) / static_cast<float>(n);
            Color c = Color::Lerp({0.75f, 1.0f, 1.0f, 1}, {0.10f, 0.55f, 0.80f, 1}, t);
            if (x > n / 2 && y < n / 2) c = Color::Lerp(c, {1, 1, 1, 1}, 0.25f);  // a facet catching light
            size_t i = static_cast<size_t>((y * n + x) * 4);
            px[i] = static_cast<uint8_t>(c.r * 255);
            px[i + 1] = static_cast<uint8_t>(c.g * 255);
            px[i + 2] = static_cast<uint8_t>(c.b * 255);
            px[i + 3] = 255;
        }
    img->SetPixels(n, n, std::move(px));
}

// A gear: a disc with eight teeth and a hole in the button's colour.
void Gear(engine::World& w, Node* parent, const Color& hole) {
    engine::RectTransform* g = engine::CreateRect(w, "Gear", parent, {0, 0}, {100, 100});
    for (int i = 0; i < 8; ++i) {
        float a = static_cast<float>(i) * 45.0f;
        float r = a * 3.14159265f / 180.0f;
        engine::Image* tooth = style::Deco(w, "Tooth", g->GetNode(), engine::UiShape::RoundedRect, style::kWhite,
                                    {std::sin(r) * 36.0f, std::cos(r) * 36.0f}, {24, 30});
        tooth->SetCornerRadius(5);
        tooth->GetNode()->SetLocalEuler({0, 0, -a});
    }
    style::Deco(w, "Disc", g->GetNode(), engine::UiShape::Circle, style::kWhite, {0, 0}, {78, 78});
    style::Deco(w, "Hole", g->GetNode(), engine::UiShape::Circle, hole, {0, 0}, {32, 32});
}

// A person: head and shoulders.
void Person(engine::World& w, Node* parent) {
    style::Deco(w, "Head", parent, engine::UiShape::Circle, style::kWhite, {0, 20}, {44, 44});
    engine::Image* body = style::Deco(w, "Body", parent, engine::UiShape::RoundedRect, style::kWhite, {0, -28}, {78, 40});
    body->SetCornerRadius(20);
}

engine::Button* CornerButton(engine::World& w, const std::string& name, Node* parent, const Vec2& anchor,
                             const Vec2& pos, const Vec2& size, const Color& color) {
    engine::Button* b = engine::CreateButton(w, name, parent, "", pos, size, color);
    Place(b->GetNode(), anchor, pos, size);
    if (auto* img = b->GetNode()->GetComponent<engine::Image>()) img->SetCornerRadius(size.y * 0.3f);
    return b;
}

engine::Button* Toggle(engine::World& w, const std::string& name, Node* parent, const std::string& key,
                       const Vec2& pos, const Color& color) {
    engine::Button* b = CornerButton(w, name, parent, {0, 1}, pos, {140, 140}, color);
    style::TrLabel(w, "Label", b->GetNode(), key, style::kSmallSize, {0, 0}, {140, 140});
    b->GetNode()->SetActive(false);
    return b;
}

constexpr float kTitleFont = 90;
constexpr int kTitleOutline = 8;

} // namespace

MainScreen* BuildMainScreen(engine::World& w, engine::Node* screensRoot) {
    using engine::UiShape;
    engine::Node* root = screens::ScreenRoot(w, screensRoot, "MainScreen");
    auto* ms = root->AddComponent<MainScreen>();

    // The play area: first child, so every other control sits above it and takes its own taps;
    // a tap anywhere else starts play.
    engine::Image* area = engine::CreateImage(w, "PlayArea", root, UiShape::Rect, style::kClear, {0, 0}, {0, 0});
    area->GetNode()->GetComponent<engine::RectTransform>()->Stretch();
    // Only the button takes presses (the clear image does not), so switching it off lets a drag
    // through to the maze.
    area->SetRaycastTarget(false);
    ms->PlayArea = area->GetNode()->AddComponent<engine::Button>();
    ms->PlayArea->AddListener([ms] { ms->StartPlayClick(); });

    // Title between the corner buttons, below the gem row (a gem count of any length grows left
    // above it instead of into it) and above the top of every maze: the shipped mazes reach up to
    // about 285 units under the screen's top edge, so the title keeps to the band above that.
    engine::Text* title = style::TrLabel(w, "GameTitle", root, "main.title", kTitleFont, {0, 0}, {720, 130}, style::kGold);
    title->SetOutline(style::kInk, kTitleOutline);
    title->SetShadow({0.12f, 0.05f, 0.25f, 0.55f}, {0, -10});
    Place(title->GetNode(), {0.5f, 1}, {0, -184}, {720, 130});
    ms->GameTitle = title->GetNode();

    const Color corner = style::kPanel;
    engine::Button* settings = CornerButton(w, "SettingBtn", root, {0, 1}, {110, -110}, {140, 140}, corner);
    Gear(w, settings->GetNode(), corner);
    settings->AddListener([ms] { ms->OnClickSetting(); });
    ms->SettingBtn = settings->GetNode();

    engine::Button* user = CornerButton(w, "UserInfoBtn", root, {0, 1}, {110, -270}, {140, 140}, corner);
    Person(w, user->GetNode());
    ms->UserInfoBtn = user;  // its tap is bound on the screen's first frame

    // Hidden toggles under the corner buttons; sound and vibration are switched in the settings.
    ms->SoundOffBtn = Toggle(w, "SoundOffBtn", root, "main.sound_on", {110, -430}, style::kGreen)->GetNode();
    ms->SoundOnBtn = Toggle(w, "SoundOnBtn", root, "main.sound_off", {110, -430}, style::kGrey)->GetNode();
    ms->HapticOffBtn = Toggle(w, "HapticOffBtn", root, "main.haptic_on", {110, -590}, style::kGreen)->GetNode();
    ms->HapticOnBtn = Toggle(w, "HapticOnBtn", root, "main.haptic_off", {110, -590}, style::kGrey)->GetNode();
    for (engine::Node* t : {ms->SoundOffBtn, ms->SoundOnBtn})
        t->GetComponent<engine::Button>()->AddListener([ms] { ms->SoundsToggle(); });
    for (engine::Node* t : {ms->HapticOffBtn, ms->HapticOnBtn})
        t->GetComponent<engine::Button>()->AddListener([ms] { ms->HapticToggle(); });

    // Gems, top right in a row of their own above the title: the count right-aligned against the
    // icon, with room to its left up to the settings button.
    engine::Image* gem = style::Deco(w, "GemsCounterImg", root, UiShape::Gem, style::kWhite, {0, 0}, {90, 90});
    Place(gem->GetNode(), {1, 1}, {-90, -70}, {90, 90});
    PaintGem(gem);
    ms->GemsCounterImg = gem;
    engine::Text* gems = style::Label(w, "GemsCounterText", root, "0", 72, {0, 0}, {600, 96});
    gems->SetOutline(style::kInk, 7);
    gems->SetAlignment(engine::TextAlign::MiddleRight);
    if (auto* rt = gems->GetNode()->GetComponent<engine::RectTransform>())
        rt->Set({1, 1}, {1, 1}, {1, 0.5f}, {-150, -70}, {600, 96});
    ms->GemsCounterText = gems;

    // Shop on the left edge, privacy on the right edge, level with each other.
    engine::Button* shop = CornerButton(w, "ShopBtn", root, {0, 0.5f}, {115, -20}, {170, 190}, style::kBlue);
    style::Deco(w, "Ball", shop->GetNode(), UiShape::Circle, style::kOrange, {0, 24}, {88, 88});
    style::Deco(w, "Shine", shop->GetNode(), UiShape::Circle, {1, 1, 1, 0.85f}, {-18, 44}, {24, 24});
    style::TrLabel(w, "Label", shop->GetNode(), "main.skins", style::kSmallSize + 4, {0, -58}, {170, 50});
    shop->AddListener([ms] { ms->ShopOnClick(); });
    ms->ShopBtn = shop->GetNode();

    engine::Button* yszc = CornerButton(w, "yszcBtn", root, {1, 0.5f}, {-75, -20}, {120, 120}, corner);
    style::TrLabel(w, "Label", yszc->GetNode(), "main.privacy", 30, {0, 0}, {120, 120});
    ms->yszcBtn = yszc;  // bound on the first frame

    // The start hint over the empty bucket, clear of the maze's bars; the ball-buff offer above it.
    engine::Text* hint = style::TrLabel(w, "PlayHint", root, "main.tap_to_play", MainScreen::kHintFont,
                                        MainScreen::kHintHome, {600, 100});
    ms->PlayHint = hint;
    hint->SetOutline(style::kInk, 7);
    hint->SetShadow({0, 0, 0, 0.35f}, {0, -6});
    // What to do, right above the hint: in the free band between the lowest bars and the bucket's
    // rim (under the title it met the top of the maze). It stays with the hint until play begins.
    engine::Text* tagline =
        style::TrLabel(w, "Tagline", hint->GetNode(), "main.tagline", style::kBodySize, MainScreen::kTaglineOverHint, {720, 60});
    tagline->SetOutline(style::kInk, 4);
    ms->Tagline = tagline;
    // A boss level's bucket lies far below the first screen: under the hint, where a regular level
    // shows its bucket, the goal says how far down it is (the text is written when the screen opens).
    engine::Text* goal = style::Label(w, "BossGoal", root, "", style::kBodySize + 4, MainScreen::kBossGoalHome, {900, 70});
    goal->SetOutline(style::kInk, 5);
    goal->SetRaycastTarget(false);
    goal->GetNode()->SetActive(false);
    ms->BossGoal = goal;

    // Below everything, in small type: only there while saves fail.
    ms->SaveNotice = style::Label(w, "SaveNotice", root, "", 34, {0, -800}, {960, 60}, style::kGold);
    ms->SaveNotice->SetOutline(style::kInk, 5);
    ms->SaveNotice->SetRaycastTarget(false);
    ms->SaveNotice->GetNode()->SetActive(false);

    const Vec2 buffPos{0, -390}, buffSize{400, 140};
    engine::Button* buff = style::ButtonWithLabel(w, "BallBuff", root, "", buffPos, buffSize, style::kOrange);
    dialog::VideoIcon(w, buff->GetNode(), {-105, 0}, 84, style::kOrange);
    style::TrLabel(w, "Label", buff->GetNode(), "main.more_balls", 76, {50, 0}, {220, 130});
    buff->AddListener([ms] { ms->BallBuffOnClick(); });
    buff->GetNode()->SetActive(false);
    ms->BallBuff = buff->GetNode();

    // Its not-available look; nothing shows it while no video is ready.
    engine::Button* na = style::ButtonWithLabel(w, "NotAvailableBallBuffBtn", root, "", buffPos, buffSize, style::kGrey);
    engine::RectTransform* content = engine::CreateRect(w, "NotAvailableBallBuffContent", na->GetNode(), {0, 0}, buffSize);
    dialog::VideoIcon(w, content->GetNode(), {-105, 0}, 84, style::kGrey);
    style::TrLabel(w, "Label", content->GetNode(), "main.more_balls", 76, {50, 0}, {220, 130});
    engine::Text* naText = style::TrLabel(w, "NotAvailableBallBuffText", na->GetNode(), "main.no_video", style::kBodySize,
                                        {0, 0}, buffSize);
    naText->GetNode()->SetActive(false);
    na->AddListener([ms] { ms->NotAbailableBallBuffClick(); });
    na->GetNode()->SetActive(false);
    ms->NotAvailableBallBuffBtn = na->GetNode();
    ms->NotAvailableBallBuffContent = content->GetNode();
    ms->NotAvailableBallBuffText = naText;
    return ms;
}
