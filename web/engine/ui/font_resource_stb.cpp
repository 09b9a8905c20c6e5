// Per-label fonts in the browser, on stb_truetype (SDL2_ttf on the desktop).
#include <map>

#include "../render/stb_font.h"
#include "engine/core/log.h"
#include "engine/ui/font_resource.h"

namespace engine {

struct Font::Impl {
    std::string path;
    std::unique_ptr<web::StbFont> font;
};

namespace {
// Opened fonts live for the run, as on the desktop.
std::map<std::string, std::shared_ptr<Font>>& Opened() {
    // Allocated once and never deleted, so no destructor runs on the map at exit while other
    // static objects may still hold or use fonts.
    static auto* m = new std::map<std::string, std::shared_ptr<Font>>();
    return *m;
}
std::map<std::string, std::string>& Names() {
    static auto* m = new std::map<std::string, std::string>();
    return *m;
}
} // namespace

// Members are initialised in the order the class declares them, so path_ must be declared before
// impl_; otherwise impl would already be moved from when its path is read.
Font::Font(std::unique_ptr<Impl> impl) : path_(impl->path), impl_(std::move(impl)) {}
Font::~Font() = default;

// The cache key is the exact path string, so two spellings of one file open it twice. Failures
// aren't cached: a later call tries again and logs again.
std::shared_ptr<Font> Font::Load(const std::string& path) {
    if (path.empty()) return nullptr;
    auto& opened = Opened();
    if (auto it = opened.find(path); it != opened.end()) return it->second;
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->font = web::StbFont::Open(path);
    if (!impl->font) {
        Log::Error("font: cannot open ", path);
        return nullptr;
    }
    auto font = std::make_shared<Font>(std::move(impl));
    opened[path] = font;
    return font;
}

bool Font::Render(const std::string& utf8, int pixelSize, TextBitmap& out) const {
    return impl_->font->Render(utf8, pixelSize, out);
}

bool Font::Measure(const std::string& utf8, int pixelSize, int& width, int& height) const {
    return impl_->font->Measure(utf8, pixelSize, width, height);
}

// Registered names are looked up first, so a registration can override the built-in name. An
// unknown name gives an empty path, which LoadFontResource turns into null without logging.
std::string ResolveFontResource(const std::string& name) {
    auto& names = Names();
    if (auto it = names.find(name); it != names.end()) return it->second;
    if (name == "Font/FDZH_GBK") return BALLMAZE_WEB_FONT_PATH;
    return {};
}

void RegisterFontResource(const std::string& name, const std::string& path) { Names()[name] = path; }

std::shared_ptr<Font> LoadFontResource(const std::string& name) {
    const std::string path = ResolveFontResource(name);
    if (path.empty()) return nullptr;
    return Font::Load(path);
}

} // namespace engine
