// Per-label fonts on SDL2_ttf, next to TextRaster's single built-in font.
#include "engine/ui/font_resource.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>

#include "engine/core/log.h"

namespace engine {

struct Font::Impl {
    std::string path;
    mutable std::map<int, TTF_Font*> sizes;

    TTF_Font* At(int size) const {
        if (size < 1) size = 1;
        auto it = sizes.find(size);
        if (it != sizes.end()) return it->second;
        TTF_Font* f = TTF_OpenFontIndex(path.c_str(), size, 0);
        if (!f) return nullptr;
        sizes[size] = f;
        return f;
    }
    ~Impl() {
        for (auto& [size, f] : sizes) TTF_CloseFont(f);
    }
};

namespace {

bool EnsureTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() == 0) return true;
    Log::Error("font: TTF_Init failed: ", TTF_GetError());
    return false;
}

// Opened fonts live for the run: labels and the resource lookups share them. The fonts are
// deliberately never closed, since labels may outlive any owner we could give them here.
std::map<std::string, std::shared_ptr<Font>>& Opened() {
    static auto* m = new std::map<std::string, std::shared_ptr<Font>>();
    return *m;
}

std::map<std::string, std::string>& Names() {
    static auto* m = new std::map<std::string, std::string>();
    return *m;
}

// The game's Chinese font resource: the CJK font the build installs with the game.
std::string DefaultCjkPath() {
#ifdef BALLMAZE_FONT_PATH
    return BALLMAZE_FONT_PATH;
#else
    return TextRaster::FontPath();
#endif
}

} // namespace

Font::Font(std::unique_ptr<Impl> impl) : path_(impl->path), impl_(std::move(impl)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::Load(const std::string& path) {
    if (path.empty()) return nullptr;
    auto& opened = Opened();
    if (auto it = opened.find(path); it != opened.end()) return it->second;
    if (!EnsureTtf()) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    // Probe one size now so a missing or broken file is reported here, not at the first draw.
    if (!impl->At(32)) {
        Log::Error("font: cannot open ", path, ": ", TTF_GetError());
        return nullptr;
    }
    auto font = std::make_shared<Font>(std::move(impl));
    opened[path] = font;
    return font;
}

bool Font::Render(const std::string& utf8, int pixelSize, TextBitmap& out) const {
    return RenderTtfLine(impl_->At(pixelSize), utf8, out);
}

bool Font::Measure(const std::string& utf8, int pixelSize, int& width, int& height) const {
    TTF_Font* f = impl_->At(pixelSize);
    if (!f) return false;
    return TTF_SizeUTF8(f, utf8.c_str(), &width, &height) == 0;
}

std::string ResolveFontResource(const std::string& name) {
    auto& names = Names();
    if (auto it = names.find(name); it != names.end()) return it->second;
    if (name == "Font/FDZH_GBK") return DefaultCjkPath();
    return {};
}

void RegisterFontResource(const std::string& name, const std::string& path) { Names()[name] = path; }

std::shared_ptr<Font> LoadFontResource(const std::string& name) {
    const std::string path = ResolveFontResource(name);
    if (path.empty()) return nullptr;
    return Font::Load(path);
}

} // namespace engine
