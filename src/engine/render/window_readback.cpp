// The drawn area and reading it back, the same for every window backend: both draw with GL into
// the window's own framebuffer; opening the window, its drawable size and writing a PNG differ.
#include "engine/render/window.h"

#include <epoxy/gl.h>

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

PixelRect Window::ContentRect() const {
    int w, h;
    DrawableSize(w, h);
    return FitContent(w, h, maxAspect_);
}

bool Window::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
    if (!window_) return false;
    PixelRect r = ContentRect();
    width = r.width;
    height = r.height;
    if (width <= 0 || height <= 0) return false;
    std::vector<uint8_t> raw(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
#ifndef __EMSCRIPTEN__
    glReadBuffer(GL_BACK);  // WebGL reads its one drawing buffer
#endif
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(r.x, r.y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    if (glGetError() != GL_NO_ERROR) {
        Log::Error("window: reading the frame back failed");
        return false;
    }
    // GL rows run bottom to top; PNG rows top to bottom.
    rgba.resize(raw.size());
    size_t row = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(&raw[static_cast<size_t>(height - 1 - y) * row], row, &rgba[static_cast<size_t>(y) * row]);
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

bool Window::SavePng(const std::string& path) const {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    return ReadPixels(rgba, w, h) && SaveRgbaPng(path, rgba, w, h);
}

} // namespace engine
