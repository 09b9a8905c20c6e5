// Camera follow: returns the camera to the level's start and (on boss levels) follows the balls down.
#pragma once
#include "engine/core/component.h"

class CameraMove : public engine::Component {
public:
    int resets = 0;
    void Reset() { ++resets; }
};
