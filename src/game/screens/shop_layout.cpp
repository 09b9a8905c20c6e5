// The shop's look: where every node of the shop goes, its colours and sizes, which picture it
// shows, and which ShopScreen operation each control calls. What a tap does is in shop_screen.cpp.
#include "game/screens/shop_layout.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/ui/ui.h"
#include "game/level/material_manager.h"
#include "game/level/skin_manager.h"
#include "game/screens/screen_builder.h"
#include "game/screens/screen_style.h"
#include "game/screens/settings_screens.h"
#include "game/screens/shop_pictures.h"
#include "game/screens/shop_screen.h"

namespace {

using engine::Color;
using engine::Node;
using engine::Vec2;

// Builds the shop's node tree in code and wires it to the ShopScreen component on its root.
// BuildShopScreen() adds that component first, then stores the nodes it creates in the component's
// fields and binds taps to its methods through listeners that capture the raw pointer. Tiles come
// from the SkinManager's page lists and skins, which are read during the build. Pictures are pixel
// buffers computed on the CPU: the frame and play icons at once, the balls through a component
// that waits for its node's first enable.
constexpr Vec2 kTileSize{290, 400};
// The 290-wide tile plus a gap of 30; kTileStepY likewise adds 30 to the tile's height of 400.
constexpr float kTileStepX = 320;
constexpr float kTileStepY = 430;
constexpr float kTileTopY = 215;
constexpr Vec2 kBallPictureSize{236, 236};
constexpr Color kBackdrop{0.10f, 0.07f, 0.20f, 0.96f};
constexpr Color kTileColor{0.30f, 0.23f, 0.48f, 1.0f};
constexpr Color kLockShade{0.06f, 0.03f, 0.12f, 0.58f};
constexpr Color kHostVideo{0.86f, 0.34f, 0.78f, 1.0f};
constexpr Color kDotOff{1, 1, 1, 0.3f};

using shop_pictures::BallPicture;
using shop_pictures::FramePicture;
using shop_pictures::PlayPicture;

// pw and ph describe the pixel buffer, which holds pw * ph * 4 bytes, while size is the extent in
// layout units. The two may differ: the play icon is 48 pixels shown at 62 units.
engine::Image* Picture(engine::World& w, const std::string& name, Node* parent, const Vec2& pos, const Vec2& size,
                       int pw, int ph, std::vector<uint8_t> rgba) {
    engine::Image* img = style::Deco(w, name, parent, engine::UiShape::Rect, style::kWhite, pos, size);
    img->SetPixels(pw, ph, std::move(rgba));
    return img;
}

// A picture drawn the first time it is shown: the shop's skin pictures took half of a headless
// start-up, for a screen most runs never open.
class PictureOnFirstShow : public engine::Component {
public:
    // image, width, height and draw are filled in after the component is added, so OnEnable() has
    // to cope with finding them unset.
    engine::Image* image = nullptr;
    int width = 0, height = 0;
    std::function<std::vector<uint8_t>()> draw;
    void OnEnable() override {
        if (!draw || !image) return;
        image->SetPixels(width, height, draw());
        // Clearing draw makes this a one-time job: later enables return at the check above, and
        // the colours captured in the function are released.
        draw = nullptr;
    }
};

// Same arguments as Picture(), but with a function in place of the buffer. It runs later, so it
// must own what it needs and return pw * ph * 4 bytes.
engine::Image* LazyPicture(engine::World& w, const std::string& name, Node* parent, const Vec2& pos, const Vec2& size,
                           int pw, int ph, std::function<std::vector<uint8_t>()> draw) {
    engine::Image* img = style::Deco(w, name, parent, engine::UiShape::Rect, style::kWhite, pos, size);
    auto* lazy = img->GetNode()->AddComponent<PictureOnFirstShow>();
    lazy->image = img;
    lazy->width = pw;
    lazy->height = ph;
    lazy->draw = std::move(draw);
    // On a tree that is already active, an enable during AddComponent would have found draw still
    // empty, so the picture is drawn here by hand.
    if (img->GetNode()->ActiveInTree()) lazy->OnEnable();
    return img;
}

// The colours a skin's balls come in; skins on the theme's colours show the original set.
std::vector<Color> SkinColors(engine::World& world, const SkinBallItem* skin) {
    std::vector<Color> colors;
    bool useTheme = !skin || skin->isDefaultBallMaterials || skin->materials.empty();
    if (!useTheme) {
        for (const auto& m : skin->materials)
            if (m) colors.push_back(m->MainColor());
    } else if (MaterialManager* mm = MaterialManager::instance(world)) {
        for (const auto& m : mm->OriginalBallMaterials)
            if (m) colors.push_back(m->MainColor());
    }
    if (colors.empty()) colors = {{0.95f, 0.30f, 0.35f, 1}, {1.0f, 0.80f, 0.20f, 1}, {0.25f, 0.65f, 1.0f, 1}};
    return colors;
}

// A button's content: an optional play icon, a gem and a label, laid out left to right.
engine::Text* OfferContent(engine::World& w, Node* button, const std::string& text, bool play, float labelX) {
    if (play) Picture(w, "Play", button, {-190, 0}, {62, 62}, 48, 48, PlayPicture(48));
    // With the play icon at -190 the gem sits at -100; without it the gem moves to 45. The label's
    // place does not follow, so labelX has to suit the chosen variant.
    style::Deco(w, "Gem", button, engine::UiShape::Gem, style::kGem, {play ? -100.0f : 45.0f, 0}, {70, 70});
    return style::Label(w, "Label", button, text, style::kButtonSize, {labelX, 0}, {300, 120});
}

} // namespace

ShopScreen* BuildShopScreen(engine::World& w, engine::Node* screensRoot, SkinManager* skins) {
    using engine::UiShape;
    Node* root = screens::ScreenRoot(w, screensRoot, "ShopScreen");
    // Added first: its creation step waits for the first activation, when the tree below exists.
    auto* shop = root->AddComponent<ShopScreen>();

    // The full-screen panel takes every press, so nothing reaches the main screen or the maze.
    engine::Image* backdrop = engine::CreateImage(w, "Panel", root, UiShape::Rect, kBackdrop, {0, 0}, {0, 0});
    backdrop->GetNode()->GetComponent<engine::RectTransform>()->Stretch();
    engine::Image* card = style::Deco(w, "Card", root, UiShape::RoundedRect, style::kPanel, {0, 10}, {1030, 1800});
    card->SetCornerRadius(64);
    // Full height on a taller screen too (a 19.5:9 phone), 60 units in from the top and bottom
    // edges: a card of the reference's height left the main screen showing above and below it.
    card->GetNode()->GetComponent<engine::RectTransform>()->Set({0.5f, 0}, {0.5f, 1}, {0.5f, 0.5f}, {0, 0}, {1030, -120});

    style::TrLabel(w, "Title", root, "shop.title", style::kHeadingSize, {0, 800}, {700, 130}, style::kGold);
    dialog::CloseCross(w, "CloseBtn", root, {425, 800})->AddListener([shop] { shop->Close(); });

    engine::Image* pill = style::Deco(w, "GemsPanel", root, UiShape::RoundedRect, kTileColor, {0, 660}, {380, 112});
    pill->SetCornerRadius(56);
    shop->GemImage = style::Deco(w, "GemImage", pill->GetNode(), UiShape::Gem, style::kGem, {-128, 0}, {84, 84});
    shop->GemsCounter = style::Label(w, "GemsCounter", pill->GetNode(), "0", 72, {40, 0}, {250, 100});

    // The paged tiles. The view itself catches drags that start between tiles.
    engine::Image* viewImage = engine::CreateImage(w, "HSS", root, UiShape::Rect, style::kClear, {0, 130}, {1000, 900});
    Node* view = viewImage->GetNode();
    auto* hss = view->AddComponent<engine::PagedScrollView>();
    auto* content = engine::CreateRect(w, "Content", view);
    shop->HSS = hss;
    std::vector<std::vector<std::string>> pages = skins ? skins->ShopPages : std::vector<std::vector<std::string>>{};
    pages.resize(2);
    std::vector<Node*> pageNodes;
    for (int p = 0; p < 2; ++p) {
        Node* page = engine::CreateRect(w, p == 0 ? "Page1" : "Page2", content->GetNode())->GetNode();
        pageNodes.push_back(page);
        for (size_t i = 0; i < pages[static_cast<size_t>(p)].size(); ++i) {
            const std::string& name = pages[static_cast<size_t>(p)][i];
            Vec2 pos{(static_cast<float>(i % 3) - 1) * kTileStepX, kTileTopY - static_cast<float>(i / 3) * kTileStepY};
            engine::Button* b = engine::CreateButton(w, name, page, "", pos, kTileSize, kTileColor);
            Node* tile = b->GetNode();
            tile->GetComponent<engine::Image>()->SetCornerRadius(44);
            auto* item = tile->AddComponent<ShopItem>();
            item->ItemName = name;
            b->AddListener([shop, item] { shop->OnSelect(item); });

            const SkinBallItem* skin = skins ? skins->GetBall(name) : nullptr;
            int index = skin ? static_cast<int>(skin - skins->Balls.data()) : static_cast<int>(i);
            constexpr int kPx = 200;
            LazyPicture(w, "Ball", tile, {0, 45}, kBallPictureSize, kPx, kPx,
                        [colors = SkinColors(w, skin), style = index % 3] { return BallPicture(colors, style, kPx); });
            engine::Image* shade = style::Deco(w, "LockImg", tile, UiShape::RoundedRect, kLockShade, {0, 0}, kTileSize);
            shade->SetCornerRadius(44);
            style::Deco(w, "Lock", shade->GetNode(), UiShape::Lock, style::kWhite, {0, 40}, {120, 150});
            item->LockImg = shade->GetNode();
            // The name above the lock's shade: under it a locked name was too dim to read. A skin
            // the string table does not know yet shows its catalogue name.
            const std::string nameKey = "skin." + name;
            if (lang::Table(Language::Zh).count(nameKey))
                style::TrLabel(w, "Name", tile, nameKey, style::kSmallSize, {0, -150}, {270, 60});
            else
                style::Label(w, "Name", tile, name, style::kSmallSize, {0, -150}, {270, 60});
            (p == 0 ? shop->Page1 : shop->Page2).push_back(item);
        }
    }
    hss->SetContent(content);

    // The frame, last child of the first page until a tile is selected.
    Vec2 frameSize = kTileSize + Vec2{40, 40};
    shop->Selector = Picture(w, "Selector", pageNodes[0], {-kTileStepX, kTileTopY}, frameSize, static_cast<int>(frameSize.x),
                             static_cast<int>(frameSize.y), FramePicture(static_cast<int>(frameSize.x),
                                                                         static_cast<int>(frameSize.y), 50, 14, 12))
                         ->GetNode();

    // Page dots.
    std::vector<engine::Image*> dots;
    for (int p = 0; p < 2; ++p)
        dots.push_back(style::Deco(w, p == 0 ? "Dot1" : "Dot2", root, UiShape::Circle, p == 0 ? style::kWhite : kDotOff,
                                  {(p == 0 ? -1.0f : 1.0f) * 32, -350}, {30, 30}));
    hss->AddPageChangedListener([dots](int page) {
        for (size_t i = 0; i < dots.size(); ++i) dots[i]->SetColor(static_cast<int>(i) == page ? style::kWhite : kDotOff);
    });
    hss->AddPageChangedListener([shop](int) { shop->ChangePage(); });

    // Buttons.
    Node* buttons = engine::CreateRect(w, "ButtonsPanel", root, {0, -620}, {1000, 500})->GetNode();
    shop->ButtonsPanel = buttons;
    const std::string priceText = std::to_string(shop->price);
    auto unlockButton = [&](const std::string& name, const Color& color, std::function<void()> click) {
        engine::Button* b = style::ButtonWithLabel(w, name, buttons, "", {0, 160}, {600, 150}, color, std::move(click));
        Node* n = b->GetNode();
        engine::Text* label = style::TrLabel(w, "Label", n, "shop.unlock", style::kButtonSize, {-110, 0}, {220, 120});
        style::Deco(w, "Gem", n, UiShape::Gem, style::kGem, {40, 0}, {70, 70});
        style::Label(w, "Price", n, priceText, style::kButtonSize, {150, 0}, {160, 120});
        return std::pair{n, label};
    };
    shop->UnlockBtn = unlockButton("UnlockBtn", style::kGreen, [shop] { shop->UnlockRandom(); }).first;
    auto notUnlock = unlockButton("NotAvaliableUnlockBtn", style::kGrey, [shop] { shop->NotAbaliableUnlockBtnClick(); });
    shop->NotAvaliableUnlockBtn = notUnlock.first;
    shop->NotAvaliableUnlockBtnText = notUnlock.second;

    // Stacked: with the kit's videos switched off the host's offer stands alone, centred.
    const Vec2 offerSize{600, 140};
    const std::string kitText = "+" + std::to_string(ShopScreen::kShopRVGems);
    engine::Button* rv = style::ButtonWithLabel(w, "ShopRVButton", buttons, "", {0, -165}, offerSize, style::kOrange,
                                                [shop] { shop->ShopRVBtnClick(); });
    OfferContent(w, rv->GetNode(), kitText, true, 75);
    shop->ShopRVButton = rv->GetNode();
    engine::Button* notRv = style::ButtonWithLabel(w, "NotAvaliableShopRVButton", buttons, "", {0, -165}, offerSize,
                                                   style::kGrey, [shop] { shop->NotAbaliableRVBtnClick(); });
    shop->NotAvaliableShopRVText = OfferContent(w, notRv->GetNode(), kitText, true, 75);
    shop->NotAvaliableShopRVButton = notRv->GetNode();
    // The host's video: bound by the screen itself on its first frame.
    shop->RewardBtn = style::ButtonWithLabel(w, "RewardBtn", buttons, "", {0, -5}, offerSize, kHostVideo);
    OfferContent(w, shop->RewardBtn->GetNode(), "+" + std::to_string(ShopScreen::kRewardCoinGems), true, 75);

    shop->GemTemplate = [](engine::World& world, Node* parent) {
        return style::Deco(world, "FlyingGem", parent, UiShape::Gem, style::kGem, {0, 0}, {64, 64})->GetNode();
    };
    return shop;
}

