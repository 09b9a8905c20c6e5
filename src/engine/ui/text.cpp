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

// Encodes one code point back into UTF-8: one byte below 0x80, then two, three or four. The lead
// byte carries the length mark and each later byte six bits, so 0x3002 becomes E3 80 82.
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

// An empty string or a failed measurement counts as width 0, so the line breaker sees it as
// fitting and adds no break for it.
int MeasureWidth(const Font* font, const std::string& s, int px) {
    int w = 0, h = 0;
    if (s.empty() || !MeasureIn(font, s, px, w, h)) return 0;
    return w;
}

// Only the plain space is trimmed. A string of nothing but spaces becomes empty, and the npos test
// keeps substr from being called with an out-of-range start.
void TrimSpaces(std::string& s) {
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    s = a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// Characters a line may not start with (closing brackets and quotes, stops, commas, the
// iteration and prolonged-sound marks) and ones it may not end with (opening brackets, quotes).
bool IsCloser(uint32_t cp) {
    // The ASCII quotes ' and " are in neither this table nor the opener's, so they join a word
    // like letters.
    switch (cp) {
    case ',': case '.': case ';': case ':': case '?': case '!': case ')': case ']': case '}':
    case 0x2019: case 0x201D: case 0x2026: case 0x2025: case 0x00B7: case 0x30FB:   // ’ ” … ‥ · ・
    case 0x3001: case 0x3002: case 0x3009: case 0x300B: case 0x300D: case 0x300F:   // 、 。 〉 》 」 』
    case 0x3011: case 0x3015: case 0x3017: case 0x3019: case 0x301B: case 0x301E:   // 】 〕 〗 〙 〛 〞
    case 0x3005: case 0x309D: case 0x309E: case 0x30FC: case 0x30FD: case 0x30FE:   // 々 ゝ ゞ ー ヽ ヾ
    case 0xFF01: case 0xFF09: case 0xFF0C: case 0xFF0E: case 0xFF1A: case 0xFF1B:   // ！ ） ， ． ： ；
    case 0xFF1F: case 0xFF3D: case 0xFF5D: case 0xFF60: case 0xFF61: case 0xFF63:   // ？ ］ ｝ ｠ ｡ ｣
    case 0xFF64: case 0xFF05: case 0x2030: case 0x2103: case 0x00B0:                // ､ ％ ‰ ℃ °
        return true;
    default:
        return false;
    }
}
bool IsOpener(uint32_t cp) {
    switch (cp) {
    case '(': case '[': case '{':
    case 0x2018: case 0x201C:                                                       // ‘ “
    case 0x3008: case 0x300A: case 0x300C: case 0x300E: case 0x3010: case 0x3014:   // 〈 《 「 『 【 〔
    case 0x3016: case 0x3018: case 0x301A: case 0x301D:                             // 〖 〘 〚 〝
    case 0xFF08: case 0xFF3B: case 0xFF5B: case 0xFF5F: case 0xFF62:                // （ ［ ｛ ｟ ｢
    case 0xFFE5: case 0xFF04: case 0x00A5:                                          // ￥ ＄ ¥
        return true;
    default:
        return false;
    }
}

} // namespace

// Works in two passes: the text is first cut into units that must stay whole, then the units are
// packed greedily into lines. Lines come back without spaces at either end, and an empty paragraph
// still yields one empty line, so a blank line keeps its place in the label.
std::vector<std::string> BreakLines(const std::string& para, int maxWidth,
                                    const std::function<int(const std::string&)>& width) {
    // Units the greedy pass may break between: a word, a space, or a wide character, each with
    // the openers before it and the closers after it glued on.
    std::vector<std::string> tokens;
    std::string cur;
    bool glue = false;  // cur ends with an opener: the next character joins it
    // The explicit clear matters because a moved-from string has no guaranteed content.
    auto flush = [&] {
        if (!cur.empty()) tokens.push_back(std::move(cur));
        cur.clear();
    };
    for (uint32_t cp : DecodeUtf8(para)) {
        if (cp == ' ') {
            flush();
            tokens.emplace_back(" ");
            glue = false;
        } else if (IsCloser(cp)) {
            // A wide character is flushed as soon as it is read, so a closer after it finds cur
            // empty and must join the last finished unit: "好。" becomes one unit. After a space or
            // at the start of the text there is nothing to join, and the closer begins a unit of
            // its own.
            if (cur.empty() && !tokens.empty() && tokens.back() != " ")
                AppendUtf8(tokens.back(), cp);
            else
                AppendUtf8(cur, cp);
            glue = false;
        } else if (IsOpener(cp)) {
            if (!glue && IsWide(cp)) flush();  // a narrow one inside a word stays in it
            AppendUtf8(cur, cp);
            glue = true;
        } else if (IsWide(cp)) {
            // With glue set, cur holds the pending openers, and flushing here would part them from
            // this character.
            if (!glue) flush();
            AppendUtf8(cur, cp);
            // Ending the unit at once is what allows a break after every wide character; only a
            // closer can still be added to it.
            flush();
            glue = false;
        } else {
            AppendUtf8(cur, cp);
            glue = false;
        }
    }
    flush();

    std::vector<std::string> out;
    std::string line;
    for (auto& t : tokens) {
        std::string candidate = line + t;
        // The whole candidate is measured rather than summing unit widths. The empty-line test
        // lets a unit wider than maxWidth take a line by itself. With 10 per character and a limit
        // of 40, "aa bb" measures 50, so "aa" is output and "bb" starts the next line.
        if (!line.empty() && width(candidate) > maxWidth) {
            TrimSpaces(line);
            out.push_back(line);
            // A space that overflows is dropped, so it does not count towards the next line's
            // width.
            line = t == " " ? std::string() : t;
        } else {
            line = std::move(candidate);
        }
    }
    TrimSpaces(line);
    out.push_back(line);
    return out;
}


// Measures at a whole pixel size, then divides by the real ratio of that size to the font size.
// Font size 15 at scale 1.5 gives 22.5, measured at 23 pixels and divided by 23/15, so the
// rounding does not skew the result.
Vec2 Text::PreferredSize(float pixelsPerUnit) const {
    int px = std::max(1, static_cast<int>(std::lround(fontSize_ * pixelsPerUnit)));
    float w = 0, h = 0;
    size_t start = 0;
    while (true) {
        size_t nl = text_.find('\n', start);
        std::string line = text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        int lw = 0, lh = 0;
        // An empty line is measured as a space to get its height, but adds nothing to the width.
        MeasureIn(font_.get(), line.empty() ? std::string(" ") : line, px, lw, lh);
        w = std::max(w, line.empty() ? 0.0f : static_cast<float>(lw));
        h += static_cast<float>(lh);
        if (nl == std::string::npos) break;
        // After a trailing "\n" the next search starts at the end of the text, which gives one
        // more empty line and its height.
        start = nl + 1;
    }
    return Vec2(w, h) / (static_cast<float>(px) / fontSize_);
}

// The returned pixels belong to the label and are overwritten when a later call has different
// inputs.
const UiPixels* Text::Raster(float pixelsPerUnit, float wrapWidth) {
    if (text_.empty() || fontSize_ <= 0) return nullptr;
    // Font size 20 at scale 0.82 gives 16.4, rounded to 16. A 200-unit box then wraps at 200 * 16
    // / 20 = 160 raster pixels, where the screen scale would have allowed 164.
    int px = std::max(1, static_cast<int>(std::lround(fontSize_ * pixelsPerUnit)));
    // The raster is drawn scaled from its whole-pixel font size to the label's exact size, so the
    // wrap width is taken at the raster's own scale: with the screen's scale a small screen (font
    // size rounded down) wrapped lines up to a few percent wider than the box.
    int wrapPx = wrap_ ? std::max(1, static_cast<int>(std::floor(wrapWidth * static_cast<float>(px) / fontSize_))) : -1;
    // The enum runs in rows of left, center, right, so the remainder is the column: MiddleRight is
    // 5, giving 2. The vertical part does not affect the pixels and so does not force a new
    // raster.
    int halign = static_cast<int>(align_) % 3;
    if (raster_ && rasterText_ == text_ && rasterPx_ == px && rasterWrapPx_ == wrapPx && rasterAlign_ == halign &&
        rasterFont_ == font_.get())
        return raster_->width > 0 ? raster_.get() : nullptr;

    std::vector<std::string> lines;
    size_t start = 0;
    while (true) {
        size_t nl = text_.find('\n', start);
        std::string para = text_.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // wrapPx is -1 with wrapping off and at least 1 with it on, however narrow the rect.
        if (wrapPx > 0) {
            const Font* font = font_.get();
            for (auto& l : BreakLines(para, wrapPx, [&](const std::string& c) { return MeasureWidth(font, c, px); }))
                lines.push_back(std::move(l));
        } else
            lines.push_back(para);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }

    // Every line is rendered before any is placed, because aligning them needs the width of the
    // widest.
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
    raster_->rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    int y = 0;
    for (auto& b : bitmaps) {
        int x = halign == 0 ? 0 : halign == 1 ? (width - b.width) / 2 : width - b.width;
        for (int row = 0; row < b.height; ++row)
            std::copy_n(b.rgba.data() + static_cast<size_t>(row) * static_cast<size_t>(b.width) * 4,
                        static_cast<size_t>(b.width) * 4,
                        raster_->rgba.data() +
                            (static_cast<size_t>(y + row) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4);
        // Must advance by the same heights that were summed above, or rows would be copied past
        // the end of the buffer.
        y += b.height > 0 ? b.height : blankH;
    }
    // The new version is what tells StyledRaster that its stored pixels are out of date.
    ++raster_->version;
    rasterText_ = text_;
    rasterPx_ = px;
    rasterWrapPx_ = wrapPx;
    rasterAlign_ = halign;
    rasterFont_ = font_.get();
    lines_ = static_cast<int>(lines.size());
    return width > 0 ? raster_.get() : nullptr;
}

const UiPixels* Text::StyledRaster(Vec4& pad) {
    if (!raster_ || raster_->width <= 0) return nullptr;
    const float k = static_cast<float>(rasterPx_) / fontSize_;  // raster pixels per layout unit
    const float w = outline_ && outlineWidth_ > 0 ? outlineWidth_ * k : 0.0f;
    const Vec2 s = shadow_ ? shadowOffset_ * k : Vec2(0);  // y up
    // Holds all the style inputs that shape the pixels; colours are left out, so recolouring
    // reuses them. The last component separates a shadow at zero offset from no shadow.
    const Vec4 key(w, s.x, s.y, shadow_ ? 1.0f : 0.0f);
    if (styled_ && styledFrom_ == raster_->version && styledKey_ == key) {
        pad = styledPad_;
        return styled_.get();
    }
    // Offsets in raster pixels, x right and rows down.
    std::vector<Vec2> outline;
    if (w > 0) {
        // 0.7071 is about 1/√2, which puts the diagonal copies at the same distance w as the
        // straight ones.
        const float d = 0.7071f * w;
        outline = {{w, 0}, {-w, 0}, {0, -w}, {0, w}, {d, -d}, {-d, -d}, {d, d}, {-d, d}};
    }
    // Layout y points up and raster rows run down, hence the sign change: the default offset (3,
    // -3) at k = 1 falls 3 pixels right and 3 rows down.
    const Vec2 shadow(s.x, -s.y);
    float left = w, right = w, top = w, bottom = w;
    if (shadow_) {
        left = std::max(left, -shadow.x);
        right = std::max(right, shadow.x);
        top = std::max(top, -shadow.y);
        bottom = std::max(bottom, shadow.y);
    }
    // Rounded up so that a fractional offset still fits: 2.5 needs 3 pixels.
    const int padL = static_cast<int>(std::ceil(left)), padR = static_cast<int>(std::ceil(right));
    const int padT = static_cast<int>(std::ceil(top)), padB = static_cast<int>(std::ceil(bottom));
    const int gw = raster_->width, gh = raster_->height;
    const int W = gw + padL + padR, H = gh + padT + padB;
    const std::vector<uint8_t>& g = raster_->rgba;
    // Reads the alpha byte. Positions outside the raster count as uncovered, which lets the loops
    // below sample the padding and beyond without checks of their own.
    auto at = [&](int x, int y) -> float {
        return x < 0 || y < 0 || x >= gw || y >= gh
                   ? 0.0f
                   : static_cast<float>(
                         g[(static_cast<size_t>(y) * static_cast<size_t>(gw) + static_cast<size_t>(x)) * 4 + 3]) /
                         255.0f;
    };
    // The glyphs' coverage where a copy moved by `o` samples it, filtered as the GPU would.
    auto moved = [&](int x, int y, const Vec2& o) {
        // A copy moved by o shows at x what the glyphs have at x - o. floor, unlike a cast, rounds
        // down for negatives too: -0.3 gives cell -1 and weight 0.7.
        const float fx = static_cast<float>(x) - o.x, fy = static_cast<float>(y) - o.y;
        const float x0 = std::floor(fx), y0 = std::floor(fy);
        const float tx = fx - x0, ty = fy - y0;
        const int ix = static_cast<int>(x0), iy = static_cast<int>(y0);
        const float a = at(ix, iy) + (at(ix + 1, iy) - at(ix, iy)) * tx;
        const float b = at(ix, iy + 1) + (at(ix + 1, iy + 1) - at(ix, iy + 1)) * tx;
        return a + (b - a) * ty;
    };
    auto byte = [](float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    if (!styled_) styled_ = std::make_unique<UiPixels>();
    styled_->width = W;
    styled_->height = H;
    styled_->rgba.assign(static_cast<size_t>(W) * static_cast<size_t>(H) * 4, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Back to raster coordinates; these are negative in the left and top padding.
            const int gx = x - padL, gy = y - padT;
            uint8_t* out =
                styled_->rgba.data() + (static_cast<size_t>(y) * static_cast<size_t>(W) + static_cast<size_t>(x)) * 4;
            out[0] = byte(at(gx, gy));
            // Copies of one colour blended over each other leave 1 - (1 - a1)(1 - a2)... uncovered.
            float through = 1.0f;
            // Two copies covering 0.5 each leave 0.25 uncovered, so 0.75 is stored. Without an
            // outline the list is empty and green stays 0.
            for (const Vec2& o : outline) through *= 1.0f - moved(gx, gy, o);
            out[1] = byte(1.0f - through);
            out[2] = shadow_ ? byte(moved(gx, gy, shadow)) : 0;
            out[3] = 255;
        }
    ++styled_->version;
    styledFrom_ = raster_->version;
    styledKey_ = key;
    styledPad_ =
        Vec4(static_cast<float>(padL), static_cast<float>(padB), static_cast<float>(padR), static_cast<float>(padT));
    pad = styledPad_;
    return styled_.get();
}

} // namespace engine
