// The browser's window: the page's canvas with a WebGL 2 context, pointer events (mouse and
// touch) turned into the same plain records as the SDL window's, the canvas kept at the CSS size
// times the device pixel ratio, read-back and PNG through stb_image_write.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <epoxy/gl.h>

#include <filesystem>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include "engine/core/log.h"
#include "engine/render/window.h"

namespace engine {
namespace {

// What the page's listeners (web/pre.js) hand over between two frames.
struct PagePointer {
    int type;  // 0 down, 1 move, 2 up (a cancel comes as up)
    float x, y;  // CSS pixels from the canvas's top-left corner
    int id;      // the pointer's id; touch and pen are fingers, the mouse is -1
};
std::vector<PagePointer> g_pointers;
std::vector<WindowEvent::Type> g_pageEvents;  // focus changes, quit
std::vector<Key> g_keys;
// The canvas stands for the SDL window while the page has one open.
int g_page = 0;

Key KeyOfCode(int code) {
    switch (code) {
        case 27: return Key::Escape;
        case 114: return Key::F3;
        case 122: return Key::F11;
        case 123: return Key::F12;
        case 32: return Key::Space;
        case 13: return Key::Return;
        default: return Key::Unknown;
    }
}

void CssSize(double& w, double& h) {
    if (emscripten_get_element_css_size("#canvas", &w, &h) != EMSCRIPTEN_RESULT_SUCCESS) w = h = 0;
}

} // namespace
} // namespace engine

extern "C" {
EMSCRIPTEN_KEEPALIVE void ballmaze_pointer(int type, float x, float y, int id) {
    engine::g_pointers.push_back({type, x, y, id});
}
EMSCRIPTEN_KEEPALIVE void ballmaze_key(int code) { engine::g_keys.push_back(engine::KeyOfCode(code)); }
EMSCRIPTEN_KEEPALIVE void ballmaze_focus(int on) {
    engine::g_pageEvents.push_back(on ? engine::WindowEvent::Type::FocusGained : engine::WindowEvent::Type::FocusLost);
}
}

namespace engine {

Window::~Window() { Close(); }

bool Window::Open(const WindowOptions& o) {
    if (window_) return true;
    EmscriptenWebGLContextAttributes attrs;
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.minorVersion = 0;
    attrs.alpha = false;
    attrs.depth = true;
    attrs.stencil = true;
    attrs.premultipliedAlpha = false;
    attrs.preserveDrawingBuffer = false;
    attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE ctx = 0;
    for (int attempt = 0; attempt < 2 && ctx <= 0; ++attempt) {
        // Where the scene is scaled down the renderer multisamples it itself: the page's own
        // samples would cost the full density for the UI too, and take no stretched copy.
        attrs.antialias = attempt == 0 && o.msaaSamples > 1 && SceneScale() >= 1;
        if (attempt == 1 && o.msaaSamples <= 1) break;
        ctx = emscripten_webgl_create_context("#canvas", &attrs);
    }
    if (ctx <= 0) {
        Log::Error("window: the browser gives no WebGL 2 context");
        return false;
    }
    emscripten_webgl_make_context_current(ctx);
    context_ = reinterpret_cast<void*>(static_cast<intptr_t>(ctx));
    window_ = reinterpret_cast<SDL_Window*>(&g_page);
    vsync_ = true;  // the browser shows a frame per animation callback
    EM_ASM({ document.title = UTF8ToString($0); }, o.title.c_str());
    // The canvas's backing store follows its CSS size times the device pixel ratio.
    int w = 0, h = 0;
    DrawableSize(w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    samples_ = samples;
    Log::Info("window: canvas ", w, "x", h, ", ", reinterpret_cast<const char*>(glGetString(GL_VERSION)), ", ",
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ", samples ", samples_);
    return true;
}

void Window::Close() {
    if (context_) emscripten_webgl_destroy_context(static_cast<EMSCRIPTEN_WEBGL_CONTEXT_HANDLE>(
                      reinterpret_cast<intptr_t>(context_)));
    context_ = nullptr;
    window_ = nullptr;
}

std::vector<WindowEvent> Window::PollEvents() {
    std::vector<WindowEvent> out;
    if (!window_) return out;
    double cssW = 0, cssH = 0;
    CssSize(cssW, cssH);
    int oldW = 0, oldH = 0;
    emscripten_get_canvas_element_size("#canvas", &oldW, &oldH);
    int dw = 0, dh = 0;
    DrawableSize(dw, dh);
    if (dw != oldW || dh != oldH) {
        WindowEvent e;
        e.type = WindowEvent::Type::Resized;
        e.width = dw;
        e.height = dh;
        out.push_back(e);
    }
    const PixelRect content = FitContent(dw, dh, maxAspect_);
    const int ww = static_cast<int>(cssW + 0.5), wh = static_cast<int>(cssH + 0.5);
    for (WindowEvent::Type t : g_pageEvents) out.push_back({t});
    g_pageEvents.clear();
    auto pointer = [&](WindowEvent::Type t, float x, float y) {
        WindowEvent e;
        e.type = t;
        e.position = WindowPointToContent(x, y, ww, wh, dw, dh, content);
        out.push_back(e);
    };
    // The same rules as the SDL window: one pointer; the first finger down owns the drag until it
    // lifts, and the mouse and touch never pull it two ways at once.
    for (const PagePointer& p : g_pointers) {
        const bool mouse = p.id < 0;
        if (mouse) {
            if (p.type == 0 && touchFinger_ < 0 && !mouseDown_) {
                mouseDown_ = true;
                pointer(WindowEvent::Type::PointerDown, p.x, p.y);
            } else if (p.type == 2 && mouseDown_) {
                mouseDown_ = false;
                pointer(WindowEvent::Type::PointerUp, p.x, p.y);
            } else if (p.type == 1 && touchFinger_ < 0) {
                pointer(WindowEvent::Type::PointerMove, p.x, p.y);
            }
        } else if (p.type == 0 && touchFinger_ < 0 && !mouseDown_) {
            touchFinger_ = p.id;
            pointer(WindowEvent::Type::PointerDown, p.x, p.y);
        } else if (p.id == touchFinger_) {
            if (p.type == 1) pointer(WindowEvent::Type::PointerMove, p.x, p.y);
            if (p.type == 2) {
                pointer(WindowEvent::Type::PointerUp, p.x, p.y);
                touchFinger_ = -1;
            }
        }
    }
    g_pointers.clear();
    for (Key k : g_keys) {
        WindowEvent e;
        e.type = WindowEvent::Type::KeyDown;
        e.key = k;
        out.push_back(e);
    }
    g_keys.clear();
    return out;
}

void Window::Swap() {}  // the browser presents when the animation callback returns

void Window::SetFullscreen(bool on) {
    if (!window_ || on == fullscreen_) return;
    if (on) {
        EmscriptenFullscreenStrategy s{};
        s.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_DEFAULT;
        s.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_HIDEF;
        s.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_DEFAULT;
        if (emscripten_request_fullscreen_strategy("#canvas", true, &s) < 0) return;
    } else {
        emscripten_exit_fullscreen();
    }
    fullscreen_ = on;
}

void Window::DrawableSize(int& w, int& h) const {
    w = h = 0;
    if (!window_) return;
    double cssW = 0, cssH = 0;
    CssSize(cssW, cssH);
    const double ratio = emscripten_get_device_pixel_ratio();
    w = static_cast<int>(cssW * ratio + 0.5);
    h = static_cast<int>(cssH * ratio + 0.5);
    int cw = 0, ch = 0;
    emscripten_get_canvas_element_size("#canvas", &cw, &ch);
    if ((cw != w || ch != h) && w > 0 && h > 0) emscripten_set_canvas_element_size("#canvas", w, h);
}

// The scene at most at twice the CSS pixels, and at 1.5 times on a screen denser than that: there
// it is stretched onto the page anyway, and the stretch and the UI at the screen's own density
// leave a software renderer too little of the frame for a 2x scene (docs/web.md has the figures).
// The UI and its text always keep the screen's density.
float Window::SceneScale() const {
    const double ratio = emscripten_get_device_pixel_ratio();
    const double maxSceneRatio = ratio > 2.0 ? 1.5 : 2.0;
    return ratio > maxSceneRatio ? static_cast<float>(maxSceneRatio / ratio) : 1.0f;
}

bool SaveRgbaPng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return false;
    std::vector<uint8_t> copy(rgba.begin(), rgba.begin() + static_cast<long>(width) * height * 4);
    for (size_t i = 3; i < copy.size(); i += 4) copy[i] = 255;
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    bool ok = stbi_write_png(path.c_str(), width, height, 4, copy.data(), width * 4) != 0;
    if (!ok) Log::Error("screenshot: cannot write ", path);
    return ok;
}

} // namespace engine
