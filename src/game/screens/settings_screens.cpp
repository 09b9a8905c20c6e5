// Settings, no-gems and user-info overlays: behaviour and layout.
#include "game/screens/settings_screens.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/log.h"
#include "engine/ui/ui.h"
#include "game/balls/rotate_controller.h"
#include "game/base/audio_manager.h"
#include "game/base/game_storage.h"
#include "game/base/haptic_manager.h"
#include "game/flow/game_manager.h"
#include "game/flow/strings.h"
#include "game/host/ad_control.h"
#include "game/level/level.h"
#include "game/level/level_manager.h"
#include "game/screens/game_screen.h"
#include "game/screens/screen_builder.h"
#include "game/screens/screen_style.h"
#include "game/screens/shop_screen.h"
#include "game/ui/change_front_manger.h"

using engine::Color;
using engine::Node;
using engine::Vec2;

namespace {

// A null node is skipped, so callers can pass screen fields the builder has not filled.
void Show(Node* n, bool on) {
    if (n) n->SetActive(on);
}

void PlayClick(engine::World& world) {
    if (AudioManager* am = AudioManager::instance(world)) am->PlayButtonClick();
}

// Does nothing while no level is loaded or the level has no controller; a level loaded later is
// not affected by an earlier call.
void EnableMaze(engine::World& world, bool on) {
    LevelManager* lm = LevelManager::instance(world);
    if (lm && lm->CurrentLevel && lm->CurrentLevel->Controller) lm->CurrentLevel->Controller->SetEnabled(on);
}

} // namespace

// ---- SettingsScreen ----

void SettingsScreen::Awake() { ChangeFrontManger::Instance(GetWorld()).FrontChange(GetNode()); }

// Stops the maze from turning under the open card; CloseBtnClick turns it back on. The two pills
// of a pair lie on the same spot, so all four are hidden before one of each pair is shown,
// whatever was visible the last time.
void SettingsScreen::OnEnable() {
    EnableMaze(GetWorld(), false);
    for (Node* b : {MuteBtn, UnmuteBtn, VibrationOffBtn, VibrationOnBtn}) Show(b, false);
    AudioManager* am = AudioManager::instance(GetWorld());
    HapticManager* hm = HapticManager::instance(GetWorld());
    // The condition groups as (am && am->isSoundsPlay), so a missing manager gives the "off" pill.
    // MuteBtn is the pill with the "on" look: it shows while sounds play, and pressing it mutes
    // them.
    Show(am && am->isSoundsPlay ? MuteBtn : UnmuteBtn, true);
    Show(hm && hm->isHapticPlay ? VibrationOnBtn : VibrationOffBtn, true);
}

void SettingsScreen::SoundsSwitch() {
    GameManager* gm = GameManager::instance(GetWorld());
    AudioManager* am = AudioManager::instance(GetWorld());
    if (gm && am) gm->SetSoundsEnable(!am->isSoundsPlay);
    // Read back after the game manager has been asked to switch, so the pills show the state the
    // audio manager really holds. If the game manager is missing, nothing is flipped and the pills
    // stay as they were.
    bool on = am && am->isSoundsPlay;
    Show(MuteBtn, on);
    Show(UnmuteBtn, !on);
    PlayClick(GetWorld());
}

// Works as SoundsSwitch does: ask for the opposite of the current flag, read the flag again, then
// swap the two pills.
void SettingsScreen::VibrationSwitch() {
    GameManager* gm = GameManager::instance(GetWorld());
    HapticManager* hm = HapticManager::instance(GetWorld());
    if (gm && hm) gm->SetHapticEnable(!hm->isHapticPlay);
    bool on = hm && hm->isHapticPlay;
    Show(VibrationOnBtn, on);
    Show(VibrationOffBtn, !on);
    PlayClick(GetWorld());
}

void SettingsScreen::LanguageSwitch() {
    // Toggles between two languages: Zh goes to En, and anything else goes to Zh.
    lang::Choose(GetWorld(), lang::Current(GetWorld()) == Language::Zh ? Language::En : Language::Zh);
    // Bound labels follow at once; the level label is written from a number, so write it again.
    GameManager* gm = GameManager::instance(GetWorld());
    if (gm && gm->gameScreen) gm->gameScreen->SetLevel(gm->CurrentLevel);
    PlayClick(GetWorld());
}

// The counterpart of OnEnable, which switched the maze off. Hiding the node does not bring the
// maze back by itself, so code that closes this screen another way must also re-enable it.
void SettingsScreen::CloseBtnClick() {
    GetNode()->SetActive(false);
    PlayClick(GetWorld());
    EnableMaze(GetWorld(), true);
}

void SettingsScreen::PSClick() {
    engine::Log::Info("展示1");
    PlayClick(GetWorld());
}

void SettingsScreen::PPClick() {
    engine::Log::Info("展示2");
    AdControl::Instance(GetWorld()).ShowProtocol();
    PlayClick(GetWorld());
}

void SettingsScreen::TOUClick() {
    engine::Log::Info("展示3");
    AdControl::Instance(GetWorld()).ShowUser();
    PlayClick(GetWorld());
}

// ---- NoGoldScreen ----

void NoGoldScreen::Awake() { ChangeFrontManger::Instance(GetWorld()).FrontChange(GetNode()); }

// The builder leaves both buttons without listeners. They are added here and not on each showing,
// since a second listener on the get button would ask for two videos per press.
void NoGoldScreen::Start() {
    if (adGetBtn) adGetBtn->AddListener([this] { AdGet(); });
    if (adCloseBtn)
        adCloseBtn->AddListener([this] {
            PlayClick(GetWorld());
            Close();
        });
}

void NoGoldScreen::AdGet() {
    PlayClick(GetWorld());
    // The host answers on a later frame; the screen may be gone by then.
    std::weak_ptr<void> life = Life();
    AdControl::Instance(GetWorld()).ShowRwAd(
        "video",
        [this, life] {
            GameManager* gm = GameManager::instance(GetWorld());
            if (!gm) return;
            // Gems are granted only in this callback, not on the press. The grant comes before the
            // shop is refreshed because SetGems below reads GemCounter, which has to include the
            // new gems by then.
            gm->GemCollect(kVideoGems);
            if (gm->shopScreen) {
                gm->shopScreen->SetGems(gm->GemCounter);
                gm->shopScreen->UpdateButtons(false);
            }
            if (!life.expired()) Close();
        },
        nullptr, nullptr);
}

void NoGoldScreen::Close() { GetNode()->SetActive(false); }

// ---- UserInfoScreen ----

namespace {

// Breaks a path after its separators so that no line is longer than `budget` characters; every
// character stays, in order.
std::string BreakPath(const std::string& path, size_t budget) {
    // Collects path parts into `line` and moves it to `out` when the next part would not fit. A
    // part starts with its own separator, so a continued line begins with '/'. With a budget of
    // 10, "/data/user/files" gives "/data/user" (exactly 10, still allowed) and then "/files". The
    // budget must be above 0, or the cutting loop below would never shorten its part.
    std::string out, line;
    // The line break goes in front of each line except the first, so the result has no trailing
    // break. An empty line adds nothing, which makes a flush before an oversized first part
    // harmless.
    auto flush = [&] {
        if (line.empty()) return;
        if (!out.empty()) out += '\n';
        out += line;
        line.clear();
    };
    size_t i = 0;
    while (i < path.size()) {
        // The search starts one past `i` to skip the separator that opens the current part.
        // Starting at `i` would find that same separator again, and the loop would not advance.
        size_t next = path.find('/', i + 1);
        std::string part = path.substr(i, next == std::string::npos ? std::string::npos : next - i);
        if (line.size() + part.size() > budget) flush();
        // A part longer than the whole budget is cut hard: 100 characters at a budget of 44 become
        // 44, 44 and 12. Such a part has already caused the flush above, so `line` is empty here
        // and assigning to it loses no text.
        while (part.size() > budget) {
            line = part.substr(0, budget);
            part = part.substr(budget);
            flush();
        }
        line += part;
        if (next == std::string::npos) break;
        i = next;
    }
    flush();
    return out;
}

} // namespace

namespace {
// An empty path counts as in memory too, so past this check PathInfo has a path to print.
bool InMemory(engine::Storage& s) { return s.Status() == engine::OpenStatus::InMemory || s.Path().empty(); }
} // namespace

std::string UserInfoScreen::InfoText(engine::World& world) {
    engine::Storage& s = GameStorage::Get(world);
    // Lines are broken in the tables: the wrapper would start a line with punctuation.
    std::string text = Tr(world, "userinfo.game", BALLMAZE_VERSION) + "\n\n" + Tr(world, "userinfo.kept") + "\n\n";
    text += InMemory(s) ? Tr(world, "userinfo.memory") : Tr(world, "userinfo.start_over");
    return text;
}

// Returns an empty string when there is no file to point to; OnEnable then blanks the label and
// does not leave an old path in it.
std::string UserInfoScreen::PathInfo(engine::World& world) {
    engine::Storage& s = GameStorage::Get(world);
    if (InMemory(s)) return {};
    // 44 characters is matched to the path label in BuildUserInfoScreen: a 780 wide box gives each
    // about 17.7 units, at type size 28. Change the box, the type size and this number together.
    return Tr(world, "userinfo.where") + "\n" + BreakPath(s.Path(), 44);
}

void UserInfoScreen::Awake() { ChangeFrontManger::Instance(GetWorld()).FrontChange(GetNode()); }

void UserInfoScreen::Start() {
    if (exitBtn)
        exitBtn->AddListener([this] {
            PlayClick(GetWorld());
            GetNode()->SetActive(false);
        });
}

// Both texts are put together from several strings and are not bound to a key, so they are written
// again on each showing. That picks up a changed language or storage state.
void UserInfoScreen::OnEnable() {
    if (BodyText) BodyText->SetText(InfoText(GetWorld()));
    if (PathText) PathText->SetText(PathInfo(GetWorld()));
}

// ---- layout ----

namespace dialog {

// `triangle` is normally the colour of the button underneath, which makes the play mark look cut
// out of the white badge. Neither image takes presses, so a tap on the icon still reaches the
// button.
engine::Image* VideoIcon(engine::World& w, Node* parent, const Vec2& pos, float size, const Color& triangle) {
    engine::Image* badge = engine::CreateImage(w, "VideoIcon", parent, engine::UiShape::RoundedRect, style::kWhite,
                                               pos, {size, size * 0.78f});
    badge->SetCornerRadius(size * 0.2f);
    badge->SetRaycastTarget(false);
    // A play triangle, pointing right, drawn at four samples per pixel for smooth edges.
    const int n = 40;
    // Starts as opaque white; only the alpha byte is written below, and the image's own colour
    // tints the shape.
    std::vector<uint8_t> px(static_cast<size_t>(n * n * 4), 255);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int inside = 0;
            for (int s = 0; s < 4; ++s) {
                // The four samples sit at 0.25 and 0.75 of the pixel in both directions, scaled to
                // 0..1 over the picture.
                float fx = (static_cast<float>(x) + 0.25f + 0.5f * static_cast<float>(s % 2)) / n;
                float fy = (static_cast<float>(y) + 0.25f + 0.5f * static_cast<float>(s / 2)) / n;
                // The allowed distance from the middle row shrinks from 0.5 at the left edge to 0
                // at the right tip; halfway across, rows from 0.25 to 0.75 are inside.
                inside += std::abs(fy - 0.5f) <= 0.5f * (1.0f - fx) ? 1 : 0;
            }
            // Coverage becomes alpha: 0 to 4 samples inside give 0, 63, 127, 191 or 255.
            px[static_cast<size_t>((y * n + x) * 4 + 3)] = static_cast<uint8_t>(inside * 255 / 4);
        }
    // Shifted slightly right because a triangle pointing right has its visual weight left of its
    // box's centre. At size 84 it is about 35 units wide and moved by 4.2.
    engine::Image* tri = engine::CreateImage(w, "Play", badge->GetNode(), engine::UiShape::Rect, triangle,
                                             {size * 0.05f, 0}, {size * 0.42f, size * 0.42f});
    tri->SetPixels(n, n, std::move(px));
    tri->SetRaycastTarget(false);
    return badge;
}

// Comes back without a listener: the settings builder adds one at once, NoGoldScreen does so in
// Start.
engine::Button* CloseCross(engine::World& w, const std::string& name, Node* parent, const Vec2& pos) {
    engine::Button* b = engine::CreateButton(w, name, parent, "", pos, {112, 112}, style::kRed);
    if (auto* img = b->GetNode()->GetComponent<engine::Image>()) img->SetShape(engine::UiShape::Circle);
    for (float a : {45.0f, -45.0f}) {
        engine::Image* bar = engine::CreateImage(w, "Bar", b->GetNode(), engine::UiShape::RoundedRect, style::kWhite,
                                                 {0, 0}, {64, 16});
        bar->SetCornerRadius(8);
        bar->SetRaycastTarget(false);
        bar->GetNode()->SetLocalEuler({0, 0, a});
    }
    return b;
}

} // namespace dialog

namespace {

// Shade over the whole canvas (it takes the presses, so nothing behind reacts) and a card on it.
Node* Card(engine::World& w, Node* root, const Vec2& size, const std::string& headingKey) {
    // Created before the card so that it lies under it and the card's buttons get their presses
    // first. The zero size is only a placeholder until Stretch.
    engine::Image* shade = engine::CreateImage(w, "Shade", root, engine::UiShape::Rect, style::kDim, {0, 0}, {0, 0});
    shade->GetNode()->GetComponent<engine::RectTransform>()->Stretch();
    engine::Image* card = engine::CreateImage(w, "Card", root, engine::UiShape::RoundedRect, style::kPanel, {0, 0}, size);
    card->SetCornerRadius(56);
    // The heading is 240 narrower than the card to stay clear of the close cross. On the 860 wide
    // settings card it ends at x = 310, and the cross, centred at 370 with radius 56, begins at
    // 314.
    engine::Text* h = style::TrLabel(w, "Heading", card->GetNode(), headingKey, style::kHeadingSize,
                                   {0, size.y * 0.5f - 110}, {size.x - 240, 120});
    h->SetOutline(style::kInk, 6);
    return card->GetNode();
}

// A big switch: a pill with its knob on the right and "开" (on) or on the left and "关" (off).
engine::Button* Switch(engine::World& w, const std::string& name, Node* parent, const Vec2& pos, bool on,
                       std::function<void()> onClick) {
    // The look is fixed when built and a press does not change it; the screen swaps an "on" and an
    // "off" switch placed on the same spot. The knob offset of 67 leaves a gap of 10 at the pill's
    // end (125 - 67 - 48), the same as above and below it.
    const Vec2 size{250, 116};
    engine::Button* b = engine::CreateButton(w, name, parent, "", pos, size, on ? style::kGreen : style::kGrey,
                                             std::move(onClick));
    if (auto* img = b->GetNode()->GetComponent<engine::Image>()) img->SetCornerRadius(size.y * 0.5f);
    engine::Image* knob = engine::CreateImage(w, "Knob", b->GetNode(), engine::UiShape::Circle, style::kWhite,
                                              {on ? 67.0f : -67.0f, 0}, {96, 96});
    knob->SetRaycastTarget(false);
    style::TrLabel(w, "Label", b->GetNode(), on ? "settings.on" : "settings.off", style::kBodySize + 4, {on ? -50.0f : 50.0f, 0}, {110, 100});
    return b;
}

// A row of the settings card: a panel with a name on the left; its switches go on the right.
Node* Row(engine::World& w, Node* card, const std::string& labelKey, float y) {
    engine::Image* row = engine::CreateImage(w, "Row", card, engine::UiShape::RoundedRect, style::kPanelLight,
                                             {0, y}, {740, 156});
    row->SetCornerRadius(40);
    row->SetRaycastTarget(false);
    // The name's box runs from x = -340 to 40 and a switch at 215 covers 90 to 340, so both keep
    // 30 units from the row's edges and don't overlap.
    engine::Text* t = style::TrLabel(w, "Label", row->GetNode(), labelKey, style::kButtonSize, {-150, 0}, {380, 120});
    t->SetAlignment(engine::TextAlign::MiddleLeft);
    return row->GetNode();
}

} // namespace

// The root starts switched off, so the node fields are filled before the first showing runs
// OnEnable, which needs them.
SettingsScreen* BuildSettingsScreen(engine::World& w, engine::Node* screensRoot) {
    engine::Node* root = screens::ScreenRoot(w, screensRoot, "SettingsScreen");
    auto* s = root->AddComponent<SettingsScreen>();
    // Taller than the other cards: three rows of switches over three policy buttons.
    Node* card = Card(w, root, {860, 1260}, "settings.title");

    Node* sound = Row(w, card, "settings.sound", 330);
    // Both pills of a pair call the same handler, since it flips whatever the manager holds and
    // does not depend on which one was pressed.
    s->MuteBtn = Switch(w, "MuteBtn", sound, {215, 0}, true, [s] { s->SoundsSwitch(); })->GetNode();
    s->UnmuteBtn = Switch(w, "UnmuteBtn", sound, {215, 0}, false, [s] { s->SoundsSwitch(); })->GetNode();
    Node* vibration = Row(w, card, "settings.vibration", 160);
    s->VibrationOnBtn = Switch(w, "VibrationOnBtn", vibration, {215, 0}, true, [s] { s->VibrationSwitch(); })->GetNode();
    s->VibrationOffBtn =
        Switch(w, "VibrationOffBtn", vibration, {215, 0}, false, [s] { s->VibrationSwitch(); })->GetNode();

    Node* language = Row(w, card, "settings.language", -10);
    // One button instead of a pair: its caption is bound to a string key and changes along with
    // the language.
    engine::Button* langBtn = engine::CreateButton(w, "LanguageBtn", language, "", {215, 0}, {250, 116}, style::kBlue,
                                                   [s] { s->LanguageSwitch(); });
    if (auto* img = langBtn->GetNode()->GetComponent<engine::Image>()) img->SetCornerRadius(58);
    style::TrLabel(w, "Label", langBtn->GetNode(), "settings.language_name", style::kBodySize + 4, {0, 0}, {230, 100});
    s->LanguageBtn = langBtn->GetNode();

    const Vec2 wide{600, 120};
    s->PP = style::TrButton(w, "PP", card, "settings.privacy", {0, -170}, wide, style::kBlue, [s] { s->PPClick(); })
                ->GetNode();
    s->TOU = style::TrButton(w, "TOU", card, "settings.terms", {0, -305}, wide, style::kBlue, [s] { s->TOUClick(); })
                 ->GetNode();
    s->PS = style::TrButton(w, "PS", card, "settings.age", {0, -440}, wide, style::kPanelLight,
                                   [s] { s->PSClick(); })
                ->GetNode();

    // 60 units in from the card's right and top edges, which leaves 4 units around the cross's
    // radius of 56. The no-gems card uses the same inset.
    dialog::CloseCross(w, "CloseBtn", card, {370, 570})->AddListener([s] { s->CloseBtnClick(); });
    return s;
}

NoGoldScreen* BuildNoGoldScreen(engine::World& w, engine::Node* screensRoot) {
    engine::Node* root = screens::ScreenRoot(w, screensRoot, "NoGoldScreen");
    auto* s = root->AddComponent<NoGoldScreen>();
    Node* card = Card(w, root, {840, 900}, "nogems.title");

    engine::Image* gem = engine::CreateImage(w, "Gem", card, engine::UiShape::Gem, style::kGem, {-90, 150}, {150, 150});
    gem->SetRaycastTarget(false);
    // This figure is plain text, while AdGet pays out kVideoGems; change the two together.
    engine::Text* amount = style::Label(w, "Amount", card, "+200", style::kTitleSize * 0.8f, {90, 150}, {260, 140});
    amount->SetOutline(style::kInk, 7);
    engine::Text* body = style::TrLabel(w, "Body", card, "nogems.body",
                                      style::kBodySize, {0, -20}, {680, 140});
    body->SetWrap(true);

    // Built with an empty text, so no centred label is made; the one below is moved right to leave
    // room for the video icon.
    engine::Button* get = style::ButtonWithLabel(w, "adGetBtn", card, "", {0, -240}, style::kWideButton, style::kOrange);
    dialog::VideoIcon(w, get->GetNode(), {-170, 0}, 84, style::kOrange);
    style::TrLabel(w, "Label", get->GetNode(), "nogems.get", style::kButtonSize, {50, 0}, {340, 130});
    s->adGetBtn = get;
    s->adCloseBtn = dialog::CloseCross(w, "adCloseBtn", card, {360, 390});
    return s;
}

// Body and path are created empty and filled by OnEnable. Their boxes meet at y = -230, so making
// one taller means moving the other.
UserInfoScreen* BuildUserInfoScreen(engine::World& w, engine::Node* screensRoot) {
    engine::Node* root = screens::ScreenRoot(w, screensRoot, "UserInfoScreen");
    auto* s = root->AddComponent<UserInfoScreen>();
    Node* card = Card(w, root, {900, 1300}, "userinfo.title");
    engine::Text* body = style::Label(w, "Body", card, "", 40, {0, 110}, {780, 680});
    body->SetAlignment(engine::TextAlign::UpperLeft);
    body->SetWrap(true);
    body->SetOutline(style::kInk, 2);
    s->BodyText = body;
    // The path is for the curious: small, dimmer type under the words a player reads.
    engine::Text* path = style::Label(w, "Path", card, "", 28, {0, -330}, {780, 200}, {0.80f, 0.76f, 0.90f, 1});
    path->SetAlignment(engine::TextAlign::UpperLeft);
    path->SetWrap(true);
    path->SetOutline(style::kInk, 2);
    s->PathText = path;
    s->exitBtn = style::TrButton(w, "exitBtn", card, "userinfo.back", {0, -520}, {460, 130}, style::kGreen);
    return s;
}
