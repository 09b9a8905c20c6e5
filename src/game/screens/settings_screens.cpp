#include "game/screens/settings_screens.h"

#include "game/screens/screen_builder.h"

SettingsScreen* BuildSettingsScreen(engine::World& w, engine::Node* screensRoot) {
    return screens::ScreenRoot(w, screensRoot, "SettingsScreen")->AddComponent<SettingsScreen>();
}
NoGoldScreen* BuildNoGoldScreen(engine::World& w, engine::Node* screensRoot) {
    return screens::ScreenRoot(w, screensRoot, "NoGoldScreen")->AddComponent<NoGoldScreen>();
}
UserInfoScreen* BuildUserInfoScreen(engine::World& w, engine::Node* screensRoot) {
    return screens::ScreenRoot(w, screensRoot, "UserInfoScreen")->AddComponent<UserInfoScreen>();
}
