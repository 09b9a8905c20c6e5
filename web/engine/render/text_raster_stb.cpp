// TextRaster in the browser: the same CJK font (cut down to the game's glyphs) through
// stb_truetype, one open file shared by every size.
#include <memory>

#include "engine/core/log.h"
#include "engine/render/text_raster.h"
#include "stb_font.h"

namespace engine {
namespace {
std::string g_fontPath = BALLMAZE_WEB_FONT_PATH;
std::unique_ptr<web::StbFont> g_font;
bool g_reported = false;

// Opens the font on first use. After a failure g_font stays null, so each later call tries the
// file again, but g_reported limits the log to one error until the path changes.
const web::StbFont* TheFont() {
    if (g_font) return g_font.get();
    g_font = web::StbFont::Open(g_fontPath);
    if (!g_font && !g_reported) {
        Log::Error("text: cannot open font ", g_fontPath);
        g_reported = true;
    }
    return g_font.get();
}
} // namespace

// The open font is dropped here, and the new path is only read at the next call that needs a font.
void TextRaster::SetFontPath(const std::string& path) {
    Shutdown();
    g_fontPath = path;
    g_reported = false;
}

const std::string& TextRaster::FontPath() { return g_fontPath; }

bool TextRaster::Render(const std::string& utf8, int pixelSize, TextBitmap& out) {
    const web::StbFont* f = TheFont();
    return f && f->Render(utf8, pixelSize, out);
}

bool TextRaster::Measure(const std::string& utf8, int pixelSize, int& width, int& height) {
    const web::StbFont* f = TheFont();
    return f && f->Measure(utf8, pixelSize, width, height);
}

// Without a font this returns false and leaves missing untouched. Otherwise missing is appended
// to, not cleared, and a character that occurs twice is listed twice.
bool TextRaster::Covers(const std::string& utf8, std::vector<uint32_t>* missing) {
    const web::StbFont* f = TheFont();
    if (!f) return false;
    bool ok = true;
    for (uint32_t cp : DecodeUtf8(utf8)) {
        if (cp == ' ' || cp == '\n' || cp == '\r' || cp == '\t') continue;
        if (!f->HasGlyph(cp)) {
            ok = false;
            if (missing) missing->push_back(cp);
        }
    }
    return ok;
}

void TextRaster::Shutdown() { g_font.reset(); }

} // namespace engine
