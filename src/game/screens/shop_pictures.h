// The shop's generated pictures: shaded skin balls, the selection frame, the video buttons' play
// icon. Plain pixels (rows top to bottom, straight-alpha RGBA), no nodes: the layout puts them on
// images.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace shop_pictures {

// A ball in the skin's colours with a soft shadow under it; style 0 segments, 1 bands, 2 spots.
std::vector<uint8_t> BallPicture(const std::vector<engine::Color>& colors, int style, int size);
// The selection frame: a gold rounded outline with a soft glow, w x h pixels.
std::vector<uint8_t> FramePicture(int w, int h, float radius, float thickness, float glow);
// A white "play" triangle, size x size pixels.
std::vector<uint8_t> PlayPicture(int size);

} // namespace shop_pictures
