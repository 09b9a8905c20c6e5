// Text to pixels with SDL2_ttf and the game's CJK font; no GL. Used by UI labels and world labels.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct _TTF_Font;  // SDL_ttf's font type

namespace engine {

struct TextBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4, rows top to bottom, straight alpha
};

class TextRaster {
public:
    // Font file used by every label (face 0 of the file). Default: the installed WenQuanYi Micro Hei.
    static void SetFontPath(const std::string& path);
    static const std::string& FontPath();
    // Renders one line of UTF-8 text in white at `pixelSize`; tint it when drawing.
    // Returns false (and logs) when the font cannot be opened.
    static bool Render(const std::string& utf8, int pixelSize, TextBitmap& out);
    // Size in pixels the text takes, without rendering it.
    static bool Measure(const std::string& utf8, int pixelSize, int& width, int& height);
    // True when the font has a glyph for every code point (spaces and line breaks aside);
    // `missing` receives the code points it lacks.
    static bool Covers(const std::string& utf8, std::vector<uint32_t>* missing = nullptr);
    // Frees the cached fonts (tests, shutdown).
    static void Shutdown();
};

// One line of UTF-8 text in white from an open SDL_ttf font (any label font goes through here).
bool RenderTtfLine(_TTF_Font* font, const std::string& utf8, TextBitmap& out);

// Decodes UTF-8 into code points; invalid bytes become U+FFFD.
std::vector<uint32_t> DecodeUtf8(const std::string& s);

} // namespace engine
