/*
 * Below 9:16 the horizontal view stays constant, meeting the fixed 50 degrees there.
 */
#include "game/base/game_manager_base.h"

#include <cmath>

float GameManagerBase::FieldOfViewFor(float width, float height) {
    float aspect = width / height;
    if (aspect < 0.5625f) return 2.0f * std::atan(0.26229808f / aspect) * 57.29578f;
    return 50.0f;
}
