// Three small overlays: settings (sound, vibration, policies), no gems (a video for 200 gems) and
// the user-info page.
#pragma once
#include "engine/core/component.h"
#include "engine/core/world.h"

class SettingsScreen : public engine::Component {};
class NoGoldScreen : public engine::Component {};
class UserInfoScreen : public engine::Component {};

SettingsScreen* BuildSettingsScreen(engine::World& w, engine::Node* screensRoot);
NoGoldScreen* BuildNoGoldScreen(engine::World& w, engine::Node* screensRoot);
UserInfoScreen* BuildUserInfoScreen(engine::World& w, engine::Node* screensRoot);
