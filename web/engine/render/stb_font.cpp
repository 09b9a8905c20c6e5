/*
 * Turns UTF-8 text into a white bitmap whose alpha is the glyph coverage. Lay places the glyphs on
 * one line and finds the box; Measure returns that box and Render draws into it, so the two agree
 * on size for any non-empty text. Open must succeed first, since it loads the bytes and metrics
 * the other methods read.
 */
#include "stb_font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>

namespace engine::web {

struct StbFont::Impl {
    // The file's bytes, which info points into without copying: they must stay unchanged for as
    // long as info is used.
    std::vector<unsigned char> data;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, lineGap = 0;

    struct Layout {
        float scale;
        int ascent, height, width;
        std::vector<int> glyphs;
        std::vector<float> x;  // pen position of each glyph
    };

    Layout Lay(const std::string& utf8, int pixelSize) const {
        Layout l;
        const int size = std::max(pixelSize, 1);
        l.scale = stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(size));
        l.ascent = static_cast<int>(std::ceil(static_cast<float>(ascent) * l.scale));
        // descent is negative below the baseline, so subtracting it adds its depth: at scale
        // 1/128, ascent 1900 and descent -500 give 18.75, hence 19 rows.
        l.height = static_cast<int>(std::ceil(static_cast<float>(ascent - descent) * l.scale));
        float pen = 0;
        float right = 0;
        int prev = -1;
        for (uint32_t cp : DecodeUtf8(utf8)) {
            if (cp == '\n' || cp == '\r') continue;
            const int g = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
            if (prev >= 0) pen += static_cast<float>(stbtt_GetGlyphKernAdvance(&info, prev, g)) * l.scale;
            int advance = 0, bearing = 0;
            stbtt_GetGlyphHMetrics(&info, g, &advance, &bearing);
            l.glyphs.push_back(g);
            // Only the stored position is rounded; pen keeps its fraction so errors don't add up.
            // Advances of 7.4 give 0, 7, 15, where rounded advances would give 14 for the third.
            l.x.push_back(std::round(pen));
            int x0, y0, x1, y1;
            stbtt_GetGlyphBitmapBox(&info, g, l.scale, l.scale, &x0, &y0, &x1, &y1);
            pen += static_cast<float>(advance) * l.scale;
            // Takes in ink that reaches past the advance, as a slanted last letter's can.
            right = std::max({right, pen, std::round(l.x.back()) + static_cast<float>(x1)});
            prev = g;
        }
        l.width = static_cast<int>(std::ceil(right));
        return l;
    }
};

StbFont::StbFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
StbFont::~StbFont() = default;

std::unique_ptr<StbFont> StbFont::Open(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->data.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    const int offset = stbtt_GetFontOffsetForIndex(impl->data.data(), 0);
    if (offset < 0 || !stbtt_InitFont(&impl->info, impl->data.data(), offset)) return nullptr;
    // These are in unscaled font units; Lay scales them for each pixel size.
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->lineGap);
    return std::unique_ptr<StbFont>(new StbFont(std::move(impl)));
}

bool StbFont::Measure(const std::string& utf8, int pixelSize, int& width, int& height) const {
    Impl::Layout l = impl_->Lay(utf8, pixelSize);
    width = l.width;
    height = l.height;
    return true;
}

bool StbFont::Render(const std::string& utf8, int pixelSize, TextBitmap& out) const {
    out = {};
    // Empty text gives an empty bitmap here, while Measure still reports the line height with
    // width 0.
    if (utf8.empty()) return true;
    Impl::Layout l = impl_->Lay(utf8, pixelSize);
    if (l.width <= 0 || l.height <= 0) return true;
    std::vector<uint8_t> alpha(static_cast<size_t>(l.width) * static_cast<size_t>(l.height), 0);
    std::vector<uint8_t> glyph;
    for (size_t i = 0; i < l.glyphs.size(); ++i) {
        int x0, y0, x1, y1;
        stbtt_GetGlyphBitmapBox(&impl_->info, l.glyphs[i], l.scale, l.scale, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0, gh = y1 - y0;
        // A space has no ink; its advance is already in the next glyph's position.
        if (gw <= 0 || gh <= 0) continue;
        glyph.assign(static_cast<size_t>(gw) * static_cast<size_t>(gh), 0);
        stbtt_MakeGlyphBitmap(&impl_->info, glyph.data(), gw, gh, gw, l.scale, l.scale, l.glyphs[i]);
        // y0 counts down from the baseline, so it is negative above it: ascent 15 and y0 -11 start
        // at row 4.
        const int ox = static_cast<int>(l.x[i]) + x0, oy = l.ascent + y0;
        for (int y = 0; y < gh; ++y) {
            const int ty = oy + y;
            if (ty < 0 || ty >= l.height) continue;
            for (int x = 0; x < gw; ++x) {
                const int tx = ox + x;
                if (tx < 0 || tx >= l.width) continue;
                uint8_t& a = alpha[static_cast<size_t>(ty) * static_cast<size_t>(l.width) + static_cast<size_t>(tx)];
                // Neighbours may overlap, so coverage adds up and stops at 255; 200 + 100 would
                // otherwise wrap to 44.
                a = static_cast<uint8_t>(std::min(
                    255, a + glyph[static_cast<size_t>(y) * static_cast<size_t>(gw) + static_cast<size_t>(x)]));
            }
        }
    }
    out.width = l.width;
    out.height = l.height;
    out.rgba.resize(alpha.size() * 4);
    for (size_t i = 0; i < alpha.size(); ++i) {
        out.rgba[i * 4 + 0] = out.rgba[i * 4 + 1] = out.rgba[i * 4 + 2] = 255;
        out.rgba[i * 4 + 3] = alpha[i];
    }
    return true;
}

bool StbFont::HasGlyph(uint32_t codepoint) const {
    // Index 0 is the font's missing-glyph shape, which Lay places like any other.
    return stbtt_FindGlyphIndex(&impl_->info, static_cast<int>(codepoint)) != 0;
}

} // namespace engine::web
