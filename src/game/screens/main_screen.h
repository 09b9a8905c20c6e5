// The start screen over the freshly built level: title, gems, settings, shop, user info, privacy
// policy, the ball-buff offer and the play area.
#pragma once
#include <string>
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/world.h"
#include "engine/tween/tween.h"

namespace engine {
class Button;
class Graphic;
class Image;
class Text;
} // namespace engine
class PublisherKit;

using CloseCallback = std::function<void()>;

// The main screen's one line, in the world's language, for a player whose progress cannot be saved;
// empty while it can.
std::string SaveNoticeText(engine::World& world, const std::string& storageProblem);

class MainScreen : public engine::Component {
public:
    // Design elements, filled by the builder.
    engine::Node* GameTitle = nullptr;  // carries the title's text label
    engine::Node* SettingBtn = nullptr;
    engine::Node* SoundOffBtn = nullptr;
    engine::Node* SoundOnBtn = nullptr;
    engine::Node* HapticOffBtn = nullptr;
    engine::Node* HapticOnBtn = nullptr;
    engine::Node* ShopBtn = nullptr;
    engine::Text* GemsCounterText = nullptr;
    engine::Image* GemsCounterImg = nullptr;
    engine::Node* BallBuff = nullptr;
    engine::Node* NotAvailableBallBuffBtn = nullptr;
    engine::Node* NotAvailableBallBuffContent = nullptr;
    engine::Text* NotAvailableBallBuffText = nullptr;
    engine::Button* UserInfoBtn = nullptr;
    engine::Button* yszcBtn = nullptr;
    engine::Button* PlayArea = nullptr;  // the tap-anywhere area under every other control
    engine::Text* SaveNotice = nullptr;  // shown while progress cannot be saved, with why
    engine::Text* BossGoal = nullptr;    // boss levels only: how far below the bucket is
    engine::Text* Tagline = nullptr;     // what to do; shown only where it covers no piece
    engine::Text* PlayHint = nullptr;    // "tap to play", in the bucket's opening

    // Captured when the screen is created.
    engine::Vec2 defaultGameTitlePos{0, 0};
    engine::Vec2 defaultShopBtnPos{0, 0};
    engine::Vec2 defaultYszcPos{0, 0};
    engine::Color defaultGameTitleColor{1, 1, 1, 1};
    engine::Color defaultGameCounterText{1, 1, 1, 1};

    bool oneBallBuffStarsBtnLock = false;
    bool shopBtnLock = false;
    bool settingsBtnLock = false;

    engine::Sequence mainScreenSequence;
    engine::Sequence settingsSequence;
    engine::Sequence notAvaliableSequence;
    engine::Tween BallBuffTweener;
    engine::Tween NotAvailableBallBuffBtnTweener;

    // An impression was reported for the current stretch of video readiness.
    bool ballBuffRVButtonActive = false;

    static constexpr const char* kPlacement = "BallBuffReward";

    // Plays the closing animation, then calls `callback`.
    void Close(CloseCallback callback);
    // Bound to the play area: starts play of the built level once.
    void StartPlayClick();
    void OnClickSetting();
    void ShopOnClick();
    void BallBuffOnClick();
    // Gem counter text from the game manager (short form).
    void UpdateCounter();
    void SoundsToggle();
    void HapticToggle();
    void NotAbailableBallBuffClick();
    // The boss goal's depth for the current level: metres (world units) from the maze's pivot
    // down to the bucket's floor, rounded; 0 for a regular level or none.
    int BossBucketDepth();

    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update(float dt) override;
    // True when the tagline's rows of the screen meet no bar, gate or chain (or its label) of the
    // level on screen; the level's pieces sit where each designer put them, so it is checked.
    bool TaglineHasRoom() const;
    // Puts the start hint in the opening of the level's bucket as it shows on screen now (smaller
    // type where the bucket is narrow) and the tagline right above the bucket's rim; on a boss
    // level, or with no bucket, both keep their places in the layout (with the goal line under
    // them), lifted above a banner's strip.
    void PlaceStartHints();

    static constexpr float kHintFont = 64;
    static constexpr float kHintMinFont = 36;
    static inline const engine::Vec2 kHintHome{0, -640};
    static inline const engine::Vec2 kTaglineOverHint{0, 140};
    static inline const engine::Vec2 kBossGoalHome{0, -740};

private:
    void ShowBossGoal();
    void RVCheck(bool isRvReady);
    void CloseSettingsButtons();
    void OpenSettingsButtons();
    void Unsubscribe();

    // The title's whole subtree fades on close, not only its label: every graphic inside it gets
    // its captured colour back, and the title its scale, when the screen comes back.
    std::vector<std::pair<engine::Graphic*, engine::Color>> titleGraphics_;
    engine::Vec3 defaultTitleScale_{1, 1, 1};
    int readyHandler_ = 0;
    PublisherKit* readyKit_ = nullptr;
    std::string bossGoalText_;  // as last written: rewritten when the language changes
    // What the hints were last placed for: the level, the screen and the texts.
    struct HintKey {
        const void* level = nullptr;
        engine::Vec3 bucket{0, 0, 0}, camera{0, 0, 0};
        float fov = 0;
        engine::Vec2 screen{0, 0};
        float inset = 0, uiInset = 0;
        std::string hint, tagline;
        bool operator==(const HintKey&) const = default;
    };
    HintKey hintKey_;
    // Where PlaceStartHints put the tagline (screen rows, y up), so that the room check does not
    // wait for a layout pass (a hidden tagline is not laid out).
    bool taglinePlaced_ = false;
    float taglineBottom_ = 0, taglineTop_ = 0;
};
