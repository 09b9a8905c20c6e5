// Three small overlays: settings (sound, vibration, language, policies), no gems (a video for 200
// gems) and the player's page (what is kept, where, how to start over).
#pragma once
#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/world.h"

namespace engine {
class Button;
class Image;
class Text;
} // namespace engine

class SettingsScreen : public engine::Component {
public:
    // Design elements, filled by the builder.
    engine::Node* MuteBtn = nullptr;          // shown while sound plays
    engine::Node* UnmuteBtn = nullptr;        // shown while sound is off
    engine::Node* VibrationOffBtn = nullptr;  // shown while vibration is off
    engine::Node* VibrationOnBtn = nullptr;   // shown while vibration is on
    engine::Node* PS = nullptr;
    engine::Node* PP = nullptr;   // privacy policy
    engine::Node* TOU = nullptr;  // terms of use
    engine::Node* LanguageBtn = nullptr;  // shows the interface's language; a tap picks the other

    void SoundsSwitch();
    void VibrationSwitch();
    void LanguageSwitch();
    void CloseBtnClick();
    void PSClick();
    void PPClick();
    void TOUClick();

    void Awake() override;
    void OnEnable() override;
};

class NoGoldScreen : public engine::Component {
public:
    engine::Button* adGetBtn = nullptr;
    engine::Button* adCloseBtn = nullptr;

    static constexpr int kVideoGems = 200;

    void Awake() override;
    void Start() override;

private:
    void AdGet();
    void Close();
};

class UserInfoScreen : public engine::Component {
public:
    engine::Button* exitBtn = nullptr;
    engine::Text* BodyText = nullptr;  // filled with the run's facts when shown
    engine::Text* PathText = nullptr;  // the save file, in small type

    // The page's text for the world's storage: name, version, what is kept and how to start over.
    static std::string InfoText(engine::World& world);
    // Where the world's save file is (empty while progress lives in memory only).
    static std::string PathInfo(engine::World& world);

    void Awake() override;
    void Start() override;
    void OnEnable() override;
};

SettingsScreen* BuildSettingsScreen(engine::World& w, engine::Node* screensRoot);
NoGoldScreen* BuildNoGoldScreen(engine::World& w, engine::Node* screensRoot);
UserInfoScreen* BuildUserInfoScreen(engine::World& w, engine::Node* screensRoot);

// Small pieces of the dialogs' look that the main screen shares.
namespace dialog {
// A white "play video" badge (rounded square with a triangle) centred at pos in parent.
engine::Image* VideoIcon(engine::World& w, engine::Node* parent, const engine::Vec2& pos, float size,
                         const engine::Color& triangle);
// A round close button with a white cross.
engine::Button* CloseCross(engine::World& w, const std::string& name, engine::Node* parent, const engine::Vec2& pos);
} // namespace dialog
