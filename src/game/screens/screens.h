// Every screen the game manager switches, in one include.
#pragma once
#include "game/screens/complete_level_screen.h"
#include "game/screens/fail_level_screen.h"
#include "game/screens/game_screen.h"
#include "game/screens/leader_board.h"
#include "game/screens/main_screen.h"
#include "game/screens/main_screen_layout.h"
#include "game/screens/screen_switch.h"
#include "game/screens/settings_screens.h"
#include "game/screens/shop_layout.h"
#include "game/screens/shop_screen.h"
