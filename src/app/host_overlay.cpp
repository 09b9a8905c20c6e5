#include "app/host_overlay.h"

#include <cmath>
#include <string>

#include "engine/ui/ui.h"
#include "game/host/simulated_android_host.h"

namespace app {
namespace {
using namespace engine;
using Overlay = SimulatedAndroidHost::Overlay;

const char* kPrivacyText =
    "弹珠迷宫只在本机保存你的进度：关卡、宝石、皮肤和声音设置。\n"
    "游戏不收集个人信息，不联网上传任何数据。\n"
    "删除数据目录中的 progress.db 即可清除全部进度。";
const char* kTermsText =
    "欢迎游玩弹珠迷宫。\n"
    "本游戏免费提供，仅供娱乐。\n"
    "广告为模拟展示，不会产生任何费用。";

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
        if (!host) return;
        banner->SetActive(host->BannerVisible());
        Overlay o = host->Showing();
        sheet->SetActive(o != Overlay::None);
        if (o == Overlay::None) return;
        switch (o) {
        case Overlay::Splash:
            title->SetText("开屏广告");
            body->SetText("（模拟）欢迎来到弹珠迷宫");
            break;
        case Overlay::Interstitial:
            title->SetText("插屏广告");
            body->SetText("（模拟）" + host->ShowingPosition() + "\n点击任意处关闭");
            break;
        case Overlay::RewardedVideo: {
            title->SetText("视频广告");
            int left = static_cast<int>(std::ceil(host->SecondsLeft()));
            body->SetText(left > 0 ? "（模拟）奖励将在 " + std::to_string(left) + " 秒后发放" : "（模拟）奖励已发放");
            break;
        }
        case Overlay::PrivacyPage:
            title->SetText("隐私政策");
            body->SetText(kPrivacyText);
            break;
        case Overlay::TermsPage:
            title->SetText("用户协议");
            body->SetText(kTermsText);
            break;
        case Overlay::None: break;
        }
        close->GetNode()->SetActive(host->CanClose());
        closeLabel->SetText(o == Overlay::RewardedVideo ? "关闭" : "返回");
    }
};

} // namespace

void BuildHostOverlay(World& world, SimulatedAndroidHost* host) {
    Canvas* canvas = CreateCanvas(world, "Host overlay", 900);
    Node* root = canvas->GetNode();
    root->SetSurviveStageLoads();
    auto* o = root->AddComponent<HostOverlay>();
    o->host = host;

    Image* strip = CreateImage(world, "Banner", root, UiShape::Rect, {0.16f, 0.14f, 0.24f, 0.92f}, {0, 0}, {1080, 150});
    strip->GetNode()->GetComponent<RectTransform>()->Set({0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 150});
    CreateText(world, "BannerText", strip->GetNode(), "广告横幅（模拟）", 44, {0, 0}, {900, 80}, {1, 1, 1, 0.9f});
    o->banner = strip->GetNode();

    Image* dim = CreateImage(world, "Sheet", root, UiShape::Rect, {0.05f, 0.04f, 0.10f, 0.72f}, {0, 0}, {0, 0});
    dim->GetNode()->GetComponent<RectTransform>()->Stretch();
    o->sheet = dim->GetNode();
    auto* clickArea = dim->GetNode()->AddComponent<Button>();
    clickArea->AddListener([host] { host->Click(); });
    Image* card = CreateImage(world, "Card", dim->GetNode(), UiShape::RoundedRect, {1, 1, 1, 1}, {0, 0}, {900, 1100});
    o->title = CreateText(world, "Title", card->GetNode(), "", 72, {0, 430}, {820, 110}, {0.30f, 0.22f, 0.50f, 1});
    o->body = CreateText(world, "Body", card->GetNode(), "", 44, {0, 40}, {780, 620}, {0.25f, 0.25f, 0.32f, 1});
    o->body->SetWrap(true);
    o->close = CreateButton(world, "Close", card->GetNode(), "", {0, -430}, {420, 130}, {0.98f, 0.45f, 0.55f, 1},
                            [host] { host->Close(); });
    o->closeLabel = CreateText(world, "CloseLabel", o->close->GetNode(), "关闭", 52, {0, 0}, {400, 110}, {1, 1, 1, 1});
    o->sheet->SetActive(false);
    o->banner->SetActive(false);
}

} // namespace app
