// Image pixels.
#include "engine/ui/image.h"

namespace engine {

void Image::SetPixels(int width, int height, std::vector<uint8_t> rgba) {
    // Widened before multiplying so the product cannot overflow int; a 2 x 3 picture needs exactly
    // 24 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        pixels_.reset();
        return;
    }
    if (!pixels_) pixels_ = std::make_unique<UiPixels>();
    pixels_->width = width;
    pixels_->height = height;
    pixels_->rgba = std::move(rgba);
    // Goes up even when the new pixels equal the old.
    ++pixels_->version;
}

} // namespace engine
