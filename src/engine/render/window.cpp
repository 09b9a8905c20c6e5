// SDL2 window, GL context, event translation and PNG writing.
#include "engine/render/window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <filesystem>

#include "engine/core/log.h"

namespace engine {

// Opens an SDL window with a core GL context, turns SDL's event queue into WindowEvent records and
// writes RGBA pixels to PNG. Until Open succeeds, PollEvents returns an empty list, Swap and
// SetFullscreen do nothing and DrawableSize gives zeros. PollEvents maps window units to content
// pixels through FitContent and WindowPointToContent, and keeps touchFinger_ and mouseDown_
// between calls so that a drag can span many polls. The destructor goes through Close, which can
// run twice because it clears what it released.
Window::~Window() { Close(); }

bool Window::Open(const WindowOptions& o) {
    if (window_) return true;
    // ownsVideo_ is set only when this call started the video subsystem, so Close leaves it
    // running if someone else had started it.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            Log::Error("window: SDL video init failed: ", SDL_GetError());
            return false;
        }
        ownsVideo_ = true;
    }
    // Touch comes in as its own events; stop SDL from doubling it as mouse and vice versa.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (o.resizable) flags |= SDL_WINDOW_RESIZABLE;
    flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    // With msaaSamples 4 the first pass asks for 4 samples and, if the window or context fails,
    // the second asks for none. With 0 or 1 the first pass is already plain, so the second is
    // skipped.
    for (int attempt = 0; attempt < 2 && !window_; ++attempt) {
        bool msaa = attempt == 0 && o.msaaSamples > 1;
        if (attempt == 1 && o.msaaSamples <= 1) break;
        // The attributes must be set before SDL_CreateWindow, which picks the pixel format from
        // them; the reset keeps a failed first pass from leaking into the second.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, msaa ? 1 : 0);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, msaa ? o.msaaSamples : 0);
        window_ = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                   flags);
        if (window_) {
            context_ = SDL_GL_CreateContext(window_);
            if (!context_) {
                Log::Warning("window: GL context failed (", msaa ? "with" : "without", " multisampling): ",
                          SDL_GetError());
                // The window goes too, since its pixel format was chosen for the failed
                // attributes; the null pointer is also what lets the loop try again.
                SDL_DestroyWindow(window_);
                window_ = nullptr;
            }
        }
    }
    if (!window_) {
        Log::Error("window: cannot open a window with an OpenGL 3.3 core context: ", SDL_GetError());
        if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        ownsVideo_ = false;
        return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // vsync_ records what was obtained, not what was asked: it stays false if the driver refuses
    // the interval.
    vsync_ = o.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!o.vsync) SDL_GL_SetSwapInterval(0);
    // GL_SAMPLES describes the bound framebuffer, so the window's own one is bound before the
    // query. The result can differ from msaaSamples, above all after the fallback.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    samples_ = samples;
    Log::Info("window: ", o.width, "x", o.height, ", GL ", reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              ", ", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), ", samples ", samples_, ", vsync ",
              vsync_ ? "on" : "off");
    return true;
}

void Window::Close() {
    // Released in reverse order of creation: context, window, then the video subsystem both depend
    // on.
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ownsVideo_ = false;
}

namespace {
Key KeyOf(SDL_Keycode k) {
    switch (k) {
        case SDLK_ESCAPE: return Key::Escape;
        case SDLK_AC_BACK: return Key::Back;
        case SDLK_F3: return Key::F3;
        case SDLK_F11: return Key::F11;
        case SDLK_F12: return Key::F12;
        case SDLK_SPACE: return Key::Space;
        case SDLK_RETURN: return Key::Return;
        default: return Key::Unknown;
    }
}
} // namespace

std::vector<WindowEvent> Window::PollEvents() {
    std::vector<WindowEvent> out;
    if (!window_) return out;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &dw, &dh);
    // Worked out once per poll and again on a size change, so that each pointer event uses the
    // layout in force at its place in the queue. A 1920x1080 drawable with maxAspect_ 0.5 gives a
    // content rect 540 wide starting at x 690.
    PixelRect content = FitContent(dw, dh, maxAspect_);
    auto pointer = [&](WindowEvent::Type t, float x, float y) {
        WindowEvent e;
        e.type = t;
        // Positions are not clamped: a point in the left side bar has a negative x.
        e.position = WindowPointToContent(x, y, ww, wh, dw, dh, content);
        out.push_back(e);
    };
    SDL_Event ev;
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: out.push_back({WindowEvent::Type::Quit}); break;
            // One pointer: while a touch owns the drag the mouse is not heard, and a held mouse
            // button keeps touches out, so two devices never pull the one finger two ways.
            case SDL_MOUSEBUTTONDOWN:
                if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT && touchFinger_ < 0) {
                    mouseDown_ = true;
                    pointer(WindowEvent::Type::PointerDown, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
                }
                break;
            case SDL_MOUSEBUTTONUP:
                // Needs mouseDown_, so a release whose press was ignored during a touch sends no
                // PointerUp.
                if (ev.button.which != SDL_TOUCH_MOUSEID && ev.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                    mouseDown_ = false;
                    pointer(WindowEvent::Type::PointerUp, static_cast<float>(ev.button.x), static_cast<float>(ev.button.y));
                }
                break;
            case SDL_MOUSEMOTION:
                // No button is required here, so PointerMove also arrives while the mouse merely
                // hovers.
                if (ev.motion.which != SDL_TOUCH_MOUSEID && touchFinger_ < 0)
                    pointer(WindowEvent::Type::PointerMove, static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Touch positions are 0..1 of the window.
                float x = ev.tfinger.x * static_cast<float>(ww), y = ev.tfinger.y * static_cast<float>(wh);
                // The first finger down owns the drag until it lifts; other fingers are not heard.
                if (ev.type == SDL_FINGERDOWN && touchFinger_ < 0 && !mouseDown_) {
                    touchFinger_ = ev.tfinger.fingerId;
                    pointer(WindowEvent::Type::PointerDown, x, y);
                } else if (ev.tfinger.fingerId == touchFinger_) {
                    if (ev.type == SDL_FINGERMOTION) pointer(WindowEvent::Type::PointerMove, x, y);
                    if (ev.type == SDL_FINGERUP) {
                        pointer(WindowEvent::Type::PointerUp, x, y);
                        // Cleared after PointerUp is queued; from here the mouse or a new finger
                        // can become the pointer.
                        touchFinger_ = -1;
                    }
                }
                break;
            }
            case SDL_KEYDOWN:
                // Holding a key down gives one KeyDown, so a toggle bound to it does not flicker.
                if (!ev.key.repeat) {
                    WindowEvent e;
                    e.type = WindowEvent::Type::KeyDown;
                    e.key = KeyOf(ev.key.keysym.sym);
                    out.push_back(e);
                }
                break;
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) out.push_back({WindowEvent::Type::FocusLost});
                if (ev.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) out.push_back({WindowEvent::Type::FocusGained});
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    WindowEvent e;
                    e.type = WindowEvent::Type::Resized;
                    // Asks for the drawable size because the event itself carries window units,
                    // which differ from pixels on high-density screens.
                    SDL_GL_GetDrawableSize(window_, &e.width, &e.height);
                    out.push_back(e);
                    SDL_GetWindowSize(window_, &ww, &wh);
                    dw = e.width;
                    dh = e.height;
                    content = FitContent(dw, dh, maxAspect_);
                }
                break;
            default: break;
        }
    }
    return out;
}

void Window::Swap() {
    if (window_) SDL_GL_SwapWindow(window_);
}

void Window::SetFullscreen(bool on) {
    if (!window_ || on == fullscreen_) return;
    // The desktop variant keeps the current display mode. fullscreen_ changes only after SDL
    // accepts, so a failed switch can be tried again.
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        Log::Warning("window: fullscreen switch failed: ", SDL_GetError());
        return;
    }
    fullscreen_ = on;
}

void Window::DrawableSize(int& w, int& h) const {
    w = h = 0;
    if (window_) SDL_GL_GetDrawableSize(window_, &w, &h);
}

float Window::SceneScale() const { return 1.0f; }

bool SaveRgbaPng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    // The product is taken in size_t so large dimensions do not overflow int. A longer buffer is
    // accepted and its tail ignored.
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return false;
    std::vector<uint8_t> copy(rgba.begin(), rgba.begin() + static_cast<long>(width) * height * 4);
    for (size_t i = 3; i < copy.size(); i += 4) copy[i] = 255;
    // The surface borrows copy's memory, so copy must outlive it. ABGR8888 names a packed 32-bit
    // value, which on a little-endian machine lies in memory as R, G, B, A.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(copy.data(), width, height, 32, width * 4,
                                                        SDL_PIXELFORMAT_ABGR8888);
    if (!s) {
        Log::Error("screenshot: surface failed: ", SDL_GetError());
        return false;
    }
    std::error_code ec;
    auto parent = std::filesystem::path(path).parent_path();
    // An error here is not checked: if the folder is still absent, the save below fails and logs
    // it.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    if (!ok) Log::Error("screenshot: cannot write ", path, ": ", IMG_GetError());
    SDL_FreeSurface(s);
    return ok;
}

} // namespace engine
