// A UI text label: UTF-8 text in the game's font (or one chosen per label), sized in layout
// units, aligned in its rect.
// Rasterised lazily when drawn and again only when the text, size, wrap width or font change.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/graphic.h"
#include "engine/render/ui_draw_list.h"

namespace engine {

class Font;

// Greedy line breaking of one paragraph (no "\n") to `maxWidth`, `width` measuring a candidate
// line. Breaks at spaces and between wide (CJK) characters, but keeps closing punctuation
// (，。、）」 ...) with the character before it and opening punctuation (（「『 ...) with the one
// after it, so no line starts with a closer or ends with an opener. A unit wider than the line
// stands alone.
std::vector<std::string> BreakLines(const std::string& para, int maxWidth,
                                    const std::function<int(const std::string&)>& width);

enum class TextAlign : uint8_t {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

class Text : public Graphic {
public:
    Text() : Graphic(false) {}
    explicit Text(std::string text, float fontSize = 48, const Color& color = {1, 1, 1, 1})
        : Graphic(false), text_(std::move(text)), fontSize_(fontSize) {
        color_ = color;
    }

    const std::string& GetText() const { return text_; }
    void SetText(std::string t) { text_ = std::move(t); }
    // Height of a line in layout units (the font's pixel size at scale 1).
    float FontSize() const { return fontSize_; }
    void SetFontSize(float s) { fontSize_ = s; }
    TextAlign Alignment() const { return align_; }
    void SetAlignment(TextAlign a) { align_ = a; }
    // Breaks lines to the rect width (at spaces, or between CJK characters). Off: one line per "\n".
    bool Wrap() const { return wrap_; }
    void SetWrap(bool w) { wrap_ = w; }

    // Font of this label (font_resource.h); null: the engine's built-in font. A change of font
    // re-rasterises the label at its next draw.
    const std::shared_ptr<Font>& GetFont() const { return font_; }
    void SetFont(std::shared_ptr<Font> font) { font_ = std::move(font); }

    // Drop shadow drawn under the text, offset in layout units (x right, y up).
    void SetShadow(const Color& c, const Vec2& offset) { shadow_ = true; shadowColor_ = c; shadowOffset_ = offset; }
    void ClearShadow() { shadow_ = false; }
    bool HasShadow() const { return shadow_; }
    const Color& ShadowColor() const { return shadowColor_; }
    Vec2 ShadowOffset() const { return shadowOffset_; }
    // Outline around the glyphs, width in layout units.
    void SetOutline(const Color& c, float width) { outline_ = true; outlineColor_ = c; outlineWidth_ = width; }
    void ClearOutline() { outline_ = false; }
    bool HasOutline() const { return outline_; }
    const Color& OutlineColor() const { return outlineColor_; }
    float OutlineWidth() const { return outlineWidth_; }

    // Pixels of the text at `pixelsPerUnit` screen pixels per layout unit, wrapped to
    // `wrapWidth` layout units when wrapping is on. Null when there is nothing to draw.
    const UiPixels* Raster(float pixelsPerUnit, float wrapWidth);
    // The last raster (Raster first) with its shadow and outline, for one quad: red the glyphs'
    // coverage, green the outline's (the glyphs at the eight offsets merged as their blended
    // copies would be), blue the shadow's, padded to hold them; `pad` receives the padding in
    // raster pixels (left, bottom, right, top). Null without a raster.
    const UiPixels* StyledRaster(Vec4& pad);
    // The pixel size the last raster used (its pixels map to layout units by this / FontSize()).
    int RasterPixelSize() const { return rasterPx_; }
    // Lines after wrapping, as last rasterised (tests, layout).
    int LineCount() const { return lines_; }
    // Width and height of the text in layout units at the canvas scale (no wrapping).
    Vec2 PreferredSize(float pixelsPerUnit = 1.0f) const;

private:
    std::string text_;
    float fontSize_ = 48;
    TextAlign align_ = TextAlign::MiddleCenter;
    bool wrap_ = false;
    bool shadow_ = false;
    Color shadowColor_{0, 0, 0, 0.5f};
    Vec2 shadowOffset_{3, -3};
    bool outline_ = false;
    Color outlineColor_{0, 0, 0, 1};
    float outlineWidth_ = 2;

    std::shared_ptr<Font> font_;

    std::unique_ptr<UiPixels> raster_;
    const Font* rasterFont_ = nullptr;
    std::string rasterText_;
    int rasterPx_ = 0;
    int rasterWrapPx_ = -1;
    int rasterAlign_ = -1;
    int lines_ = 0;

    std::unique_ptr<UiPixels> styled_;
    uint64_t styledFrom_ = 0;      // the raster's version the styled pixels were made from
    Vec4 styledKey_{-1, 0, 0, 0};  // outline width and shadow offset in raster pixels, shadow on
    Vec4 styledPad_{0, 0, 0, 0};
};

} // namespace engine
