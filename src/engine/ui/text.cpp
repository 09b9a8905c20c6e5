// Text label rasterising: line breaking, wrapping and stacking lines into one bitmap.
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/text_raster.h"
#include "engine/ui/font_resource.h"

namespace engine {
namespace {

// The label's own font when it has one, else the built-in font.
bool MeasureIn(const Font* font, const std::string& s, int px, int& w, int& h) {
    return font ? font->Measure(s, px, w, h) : TextRaster::Measure(s, px, w, h);
}
bool RenderIn(const Font* font, const std::string& s, int px, TextBitmap& out) {
    return font ? font->Render(s, px, out) : TextRaster::Render(s, px, out);
}

bool IsWide(uint32_t cp) { return cp >= 0x2E80; }  // CJK and full-width forms break anywhere

void AppendUtf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

int MeasureWidth(const Font* font, const std::string& s, int px) {
    int w = 0, h = 0;
    if (s.empty() || !MeasureIn(font, s, px, w, h)) return 0;
    return w;
}

void TrimSpaces(std::string& s) {
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Greedy breaking of one paragraph at spaces and around wide characters.
void WrapParagraph(const Font* font, const std::string& para, int px, int maxWidth, std::vector<std::string>& out) {
    std::vector<std::string> tokens;
    std::string word;
    for (uint32_t cp : DecodeUtf8(para)) {
        if (cp == ' ' || IsWide(cp)) {
            if (!word.empty()) tokens.push_back(std::move(word));
            word.clear();
            std::string t;
            AppendUtf8(t, cp);
            tokens.push_back(std::move(t));
        } else {
            AppendUtf8(word, cp);
        }
    }
    if (!word.empty()) tokens.push_back(std::move(word));
    std::string line;
    for (auto& t : tokens) {
        std::string candidate = line + t;
        if (!line.empty() && MeasureWidth(font, candidate, px) > maxWidth) {
            TrimSpaces(line);
            out.push_back(line);
            line = t == " " ? std::string() : t;
        } else {
            line = std::move(candidate);
        }
    }
    TrimSpaces(line);
    out.push_back(line);
}

} // namespace

Vec2 Text::PreferredSize(float pixelsPerUnit) const {
    int px = std::max(1, static_cast<int>(std::lround(fontSize_ * pixelsPerUnit)));
    float w = 0, h = 0;
    size_t start = 0;
    while (true) {
        size_t nl = text_.find('\n', start);
        std::string line = text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        int lw = 0, lh = 0;
        MeasureIn(font_.get(), line.empty() ? std::string(" ") : line, px, lw, lh);
        w = std::max(w, line.empty() ? 0.0f : static_cast<float>(lw));
        h += static_cast<float>(lh);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return Vec2(w, h) / (static_cast<float>(px) / fontSize_);
}

const UiPixels* Text::Raster(float pixelsPerUnit, float wrapWidth) {
    if (text_.empty() || fontSize_ <= 0) return nullptr;
    int px = std::max(1, static_cast<int>(std::lround(fontSize_ * pixelsPerUnit)));
    int wrapPx = wrap_ ? std::max(1, static_cast<int>(std::floor(wrapWidth * pixelsPerUnit))) : -1;
    int halign = static_cast<int>(align_) % 3;
    if (raster_ && rasterText_ == text_ && rasterPx_ == px && rasterWrapPx_ == wrapPx && rasterAlign_ == halign &&
        rasterFont_ == font_.get())
        return raster_->width > 0 ? raster_.get() : nullptr;

    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text_.find('\n', start);
        std::string para = text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        if (wrapPx > 0)
            WrapParagraph(font_.get(), para, px, wrapPx, lines);
        else
            lines.push_back(para);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }

    std::vector<TextBitmap> bitmaps(lines.size());
    int width = 0, height = 0, blankH = 0, blankW = 0;
    MeasureIn(font_.get(), " ", px, blankW, blankH);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!lines[i].empty()) RenderIn(font_.get(), lines[i], px, bitmaps[i]);
        width = std::max(width, bitmaps[i].width);
        height += bitmaps[i].height > 0 ? bitmaps[i].height : blankH;
    }
    if (!raster_) raster_ = std::make_unique<UiPixels>();
    raster_->width = width;
    raster_->height = height;
    raster_->rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    int y = 0;
    for (auto& b : bitmaps) {
        int x = halign == 0 ? 0 : halign == 1 ? (width - b.width) / 2 : width - b.width;
        for (int row = 0; row < b.height; ++row)
            std::copy_n(b.rgba.data() + static_cast<size_t>(row) * b.width * 4, static_cast<size_t>(b.width) * 4,
                        raster_->rgba.data() + (static_cast<size_t>(y + row) * width + x) * 4);
        y += b.height > 0 ? b.height : blankH;
    }
    ++raster_->version;
    rasterText_ = text_;
    rasterPx_ = px;
    rasterWrapPx_ = wrapPx;
    rasterAlign_ = halign;
    rasterFont_ = font_.get();
    lines_ = static_cast<int>(lines.size());
    return width > 0 ? raster_.get() : nullptr;
}

} // namespace engine
