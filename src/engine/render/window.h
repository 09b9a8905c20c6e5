// The game window: SDL2 window with an OpenGL 3.3 core context, events turned into plain
// records (pointer positions in pixels, origin bottom-left), fullscreen, swap, read-back and PNG.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

struct SDL_Window;

namespace engine {

enum class Key { Unknown, Escape, Back, F3, F11, F12, Space, Return };

struct WindowEvent {
    enum class Type { Quit, PointerDown, PointerMove, PointerUp, KeyDown, FocusLost, FocusGained, Resized };
    Type type = Type::Quit;
    Vec2 position{0, 0};   // pointer events: content pixels, origin bottom-left, y up
    Key key = Key::Unknown;
    int width = 0;         // Resized: new drawable size
    int height = 0;
};

struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;  // origin bottom-left
    bool operator==(const PixelRect&) const = default;
};

struct WindowOptions {
    int width = 540;
    int height = 960;
    std::string title = "Ball Maze";
    bool resizable = true;
    bool vsync = true;
    int msaaSamples = 4;   // 0: none
    bool hidden = false;   // tests and benchmarks
};

// Where a window point (SDL: top-left origin, window units) lands in content pixels
// (bottom-left origin). `content` is the drawn area inside the drawable.
Vec2 WindowPointToContent(float x, float y, int windowW, int windowH, int drawableW, int drawableH,
                          const PixelRect& content);
// The area inside a drawable that keeps aspect (width / height) at most `maxAspect`, centred;
// the whole drawable when maxAspect <= 0 or the drawable is narrow enough.
PixelRect FitContent(int drawableW, int drawableH, float maxAspect);

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // Opens the window and its GL context; false (and a log line) when either fails.
    bool Open(const WindowOptions& options = {});
    void Close();
    bool IsOpen() const { return window_ != nullptr; }

    // Drains SDL's queue. Mouse and the first touch finger both come out as the pointer: the
    // first finger down owns the drag until it lifts, and the mouse is not heard meanwhile.
    std::vector<WindowEvent> PollEvents();

    void Swap();
    bool VsyncOn() const { return vsync_; }
    int Samples() const { return samples_; }  // multisampling of the window's framebuffer

    // Desktop fullscreen; content keeps the aspect limit set below.
    void SetFullscreen(bool on);
    bool Fullscreen() const { return fullscreen_; }
    void ToggleFullscreen() { SetFullscreen(!fullscreen_); }
    // Aspect limit of the drawn area (width / height); 0: use the whole drawable (default).
    void SetMaxContentAspect(float aspect) { maxAspect_ = aspect; }

    void DrawableSize(int& w, int& h) const;
    PixelRect ContentRect() const;
    // The share of the content's pixels the 3D scene is drawn at (the UI always gets them all):
    // below 1 on a screen whose pixel density costs more to fill than it shows (the browser on
    // a phone at 3x), 1 elsewhere.
    float SceneScale() const;

    // Reads the back buffer's content area as RGBA rows top to bottom, alpha forced to 255.
    bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
    // ReadPixels, then writes a PNG. Call after the frame is drawn and before Swap.
    bool SavePng(const std::string& path) const;

    SDL_Window* Handle() const { return window_; }

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool ownsVideo_ = false;
    bool vsync_ = false;
    bool fullscreen_ = false;
    int samples_ = 0;
    float maxAspect_ = 0;
    int64_t touchFinger_ = -1;  // the finger that acts as the pointer, -1: none
    bool mouseDown_ = false;    // the left button is held: the mouse acts as the pointer
};

// Writes RGBA rows (top to bottom) to a PNG through SDL2_image; alpha is forced to 255.
bool SaveRgbaPng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);
// "<dir>/screenshot-YYYYMMDD-HHMMSS.png" (with a counter when taken within the same second).
std::string ScreenshotPathIn(const std::string& dir);

} // namespace engine
