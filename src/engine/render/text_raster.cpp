/*
 * Turns UTF-8 text into RGBA pixels through SDL_ttf, opening the font once per pixel size.
 * Rendering, measuring and the glyph check all get their font from one lookup, which starts the
 * library and opens the file on first use. The path, the cache and the flags are shared by the
 * whole process without a lock, so calls must not overlap between threads.
 */
#include "engine/render/text_raster.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>

#include "engine/core/log.h"

namespace engine {
namespace {
std::string g_fontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
// Owns the open fonts, keyed by size alone, so they must all come from the current path.
std::map<int, TTF_Font*> g_fonts;
bool g_ttfInit = false;
bool g_reported = false;

// Sizes below 1 share the entry for 1. A failure is not cached, so the next call tries again.
TTF_Font* FontFor(int size) {
    if (size < 1) size = 1;
    auto it = g_fonts.find(size);
    if (it != g_fonts.end()) return it->second;
    if (!g_ttfInit) {
        if (TTF_Init() != 0) {
            Log::Error("text: TTF_Init failed: ", TTF_GetError());
            return nullptr;
        }
        g_ttfInit = true;
    }
    TTF_Font* f = TTF_OpenFontIndex(g_fontPath.c_str(), size, 0);
    if (!f) {
        if (!g_reported) Log::Error("text: cannot open font ", g_fontPath, ": ", TTF_GetError());
        g_reported = true;
        return nullptr;
    }
    g_fonts[size] = f;
    return f;
}
} // namespace

// The cache has to be emptied first, or sizes already open would keep the old face.
void TextRaster::SetFontPath(const std::string& path) {
    Shutdown();
    g_fontPath = path;
    g_reported = false;
}

const std::string& TextRaster::FontPath() { return g_fontPath; }

// A null font returns false and leaves the output untouched; after that the output is always reset
// first.
bool RenderTtfLine(TTF_Font* f, const std::string& utf8, TextBitmap& out) {
    if (!f) return false;
    out = {};
    // SDL_ttf treats zero-width text as an error, so empty text succeeds here with a 0 by 0
    // bitmap.
    if (utf8.empty()) return true;
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) {
        Log::Error("text: render failed: ", TTF_GetError());
        return false;
    }
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(s);
    if (!c) return false;
    out.width = c->w;
    out.height = c->h;
    out.rgba.resize(static_cast<size_t>(c->w) * static_cast<size_t>(c->h) * 4);
    SDL_LockSurface(c);
    // Copied row by row because a surface's pitch may be wider than its pixels.
    for (int y = 0; y < c->h; ++y)
        SDL_memcpy(out.rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(c->w) * 4, static_cast<uint8_t*>(c->pixels) + y * c->pitch,
                   static_cast<size_t>(c->w) * 4);
    SDL_UnlockSurface(c);
    SDL_FreeSurface(c);
    return true;
}

bool TextRaster::Render(const std::string& utf8, int pixelSize, TextBitmap& out) {
    return RenderTtfLine(FontFor(pixelSize), utf8, out);
}

bool TextRaster::Measure(const std::string& utf8, int pixelSize, int& width, int& height) {
    TTF_Font* f = FontFor(pixelSize);
    if (!f) return false;
    return TTF_SizeUTF8(f, utf8.c_str(), &width, &height) == 0;
}

// Missing code points are appended without clearing the vector, once per occurrence.
bool TextRaster::Covers(const std::string& utf8, std::vector<uint32_t>* missing) {
    TTF_Font* f = FontFor(32);
    if (!f) return false;
    bool ok = true;
    for (uint32_t cp : DecodeUtf8(utf8)) {
        if (cp == ' ' || cp == '\n' || cp == '\r' || cp == '\t') continue;
        if (!TTF_GlyphIsProvided32(f, cp)) {
            ok = false;
            if (missing) missing->push_back(cp);
        }
    }
    return ok;
}

// SDL_ttf itself stays started, so a later call simply reopens the font. Font pointers obtained
// earlier are invalid afterwards.
void TextRaster::Shutdown() {
    for (auto& [size, f] : g_fonts) TTF_CloseFont(f);
    g_fonts.clear();
}

} // namespace engine
