#include "game/screens/leader_board.h"
