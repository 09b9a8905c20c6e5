// The generated leader board inside the complete level screen, its rows and the nickname source.
#pragma once
#include "engine/core/component.h"
