// One font file rasterised with stb_truetype, for the browser (SDL_ttf's place on the desktop).
// Metrics follow SDL_ttf's at 72 dpi, so a label takes the same box on both: the pixel size is
// the em size, the line height ascent - descent, the baseline at the ascent.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/text_raster.h"

namespace engine::web {

class StbFont {
public:
    // Face 0 of the file; null when it cannot be read or is no font.
    static std::unique_ptr<StbFont> Open(const std::string& path);
    ~StbFont();
    bool Render(const std::string& utf8, int pixelSize, TextBitmap& out) const;
    bool Measure(const std::string& utf8, int pixelSize, int& width, int& height) const;
    bool HasGlyph(uint32_t codepoint) const;

    struct Impl;

private:
    explicit StbFont(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace engine::web
