// Fonts a text label can choose instead of the engine's built-in one, and the resource names
// the game asks for them by ("Font/FDZH_GBK").
#pragma once
#include <memory>
#include <string>

#include "engine/render/text_raster.h"

namespace engine {

// An opened font file (face 0), shared by every label that uses it. Sizes are opened on demand
// and cached for the run.
class Font {
public:
    // The font at `path`, opened once per run; null (and a log line) when it cannot be opened.
    static std::shared_ptr<Font> Load(const std::string& path);

    const std::string& Path() const { return path_; }
    // Same contract as TextRaster::Render / Measure, in this font.
    bool Render(const std::string& utf8, int pixelSize, TextBitmap& out) const;
    bool Measure(const std::string& utf8, int pixelSize, int& width, int& height) const;

    struct Impl;
    explicit Font(std::unique_ptr<Impl> impl);
    ~Font();

private:
    std::string path_;
    std::unique_ptr<Impl> impl_;
};

// Installed font file behind a resource name; empty for an unknown name.
std::string ResolveFontResource(const std::string& name);
// Maps a resource name to a font file, over the built-in table; an empty path makes the name
// unknown.
void RegisterFontResource(const std::string& name, const std::string& path);
// ResolveFontResource then Font::Load; null when the name is unknown or the file does not open.
std::shared_ptr<Font> LoadFontResource(const std::string& name);

} // namespace engine
