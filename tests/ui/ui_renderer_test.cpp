// The UI renderer on a real GL 3.3 core context with no display (SDL's offscreen driver):
// draws a small screen into a framebuffer and probes pixels. Skipped where no context can be
// made. Also leaves the picture in the test scratch dir (ui_offscreen.png) for a look.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>
#include <epoxy/gl.h>

#include <filesystem>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/ui/ui_draw_system.h"
#include "ui_test_support.h"

using namespace engine;

namespace {

// llvmpipe keeps a little memory from its compiled shader code, which leak reports cannot
// name. The GL part of this test runs with leak tracking off; the UI side it draws is covered
// with leak tracking on by the headless tests.
struct [[maybe_unused]] NoLeakTracking {
#if defined(__SANITIZE_ADDRESS__)
    NoLeakTracking() { __lsan_disable(); }
    ~NoLeakTracking() { __lsan_enable(); }
#endif
};

struct GlContext {
    SDL_Window* window = nullptr;
    SDL_GLContext gl = nullptr;
    GLuint fbo = 0, color = 0;
    int w, h;
    GlContext(int width, int height) : w(width), h(height) {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        window = SDL_CreateWindow("ui", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (!window) return;
        gl = SDL_GL_CreateContext(window);
        if (!gl) return;
        glGenFramebuffers(1, &fbo);
        glGenTextures(1, &color);
        glBindTexture(GL_TEXTURE_2D, color);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    }
    bool Ok() const { return gl && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE; }
    ~GlContext() {
        if (gl) {
            glDeleteFramebuffers(1, &fbo);
            glDeleteTextures(1, &color);
            SDL_GL_DeleteContext(gl);
        }
        if (window) SDL_DestroyWindow(window);
        // Video stays initialised: quitting unloads the GL driver, and leak reports from its
        // unloaded code could then no longer be told apart from ours.
    }
    std::vector<uint8_t> Read() const {
        std::vector<uint8_t> px(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    }
};

struct Rgba {
    int r, g, b, a;
};
Rgba At(const std::vector<uint8_t>& px, int w, int x, int y) {
    const uint8_t* p = &px[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
}
void ExpectColor(Rgba c, int r, int g, int b, const char* what, int tol = 12) {
    EXPECT_NEAR(c.r, r, tol) << what;
    EXPECT_NEAR(c.g, g, tol) << what;
    EXPECT_NEAR(c.b, b, tol) << what;
    EXPECT_EQ(c.a, 255) << what;
}

void SavePng(const std::vector<uint8_t>& px, int w, int h, const std::string& path) {
    std::vector<uint8_t> flipped(px.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(&px[static_cast<size_t>(h - 1 - y) * static_cast<size_t>(w) * 4], static_cast<size_t>(w) * 4,
                    &flipped[static_cast<size_t>(y) * static_cast<size_t>(w) * 4]);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(flipped.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ABGR8888);
    if (s) {
        IMG_SavePNG(s, path.c_str());
        SDL_FreeSurface(s);
    }
}

} // namespace

TEST(UiRenderer, DrawsShapesFillsAndTextOffscreen) {
    const int W = 540, H = 960;  // half the reference: 0.5 pixels per layout unit
    [[maybe_unused]] NoLeakTracking noLeakTracking;
    GlContext ctx(W, H);
    if (!ctx.Ok()) GTEST_SKIP() << "no GL 3.3 core context: " << SDL_GetError();

    uitest::UiWorld u(W, H);
    Node* root = u.Root();
    auto* bg = CreateRect(u.world, "Background", root);
    bg->Stretch();
    bg->GetNode()->AddComponent<Image>(UiShape::Rect, Color(0.2f, 0.3f, 0.5f, 1));
    CreateImage(u.world, "Circle", root, UiShape::Circle, {1, 0, 0, 1}, {0, 0}, {400, 400});
    auto* half = CreateImage(u.world, "HalfRing", root, UiShape::Circle, {0, 1, 0, 1}, {-250, -500}, {300, 300});
    half->SetFillMethod(FillMethod::Radial360);
    half->SetFillOrigin(FillOrigin::Top);
    half->SetFillAmount(0.5f);  // clockwise from the top: the right half
    auto* bar = CreateImage(u.world, "Bar", root, UiShape::RoundedRect, {1, 1, 0, 1}, {200, -500}, {400, 80});
    bar->SetFillMethod(FillMethod::Horizontal);
    bar->SetFillAmount(0.25f);
    auto* title = CreateText(u.world, "Title", root, "困难关卡", 120, {0, 600}, {900, 200});
    title->SetShadow({0, 0, 0, 0.5f}, {6, -6});
    title->SetOutline({1, 0, 0, 1}, 6);
    // The rest of the shape set, for the picture.
    UiShape shapes[] = {UiShape::Star, UiShape::Gem, UiShape::Lock, UiShape::Hand, UiShape::Ring, UiShape::RoundedRect};
    for (int i = 0; i < 6; ++i)
        CreateImage(u.world, "Shape", root, shapes[i], {1, 0.85f, 0.3f, 1},
                    {-375 + 150.0f * static_cast<float>(i), 330}, {130, 130});
    CreateButton(u.world, "Button", root, "开始", {0, -780}, {500, 160}, {0.3f, 0.8f, 0.4f, 1});

    UiDrawSystem renderer;  // not in the world: drawn by hand below
    glBindFramebuffer(GL_FRAMEBUFFER, ctx.fbo);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer.Draw(u.world, W, H);
    ASSERT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    auto px = ctx.Read();
    std::filesystem::create_directories(BALLMAZE_TEST_TMP);
    SavePng(px, W, H, std::string(BALLMAZE_TEST_TMP) + "/ui_offscreen.png");

    ExpectColor(At(px, W, 10, 10), 51, 77, 128, "background in a corner");
    ExpectColor(At(px, W, 270, 480), 255, 0, 0, "circle centre");
    ExpectColor(At(px, W, 270 + 85, 480 + 85), 51, 77, 128, "outside the circle's edge, inside its rect");
    ExpectColor(At(px, W, 270 + 60, 480 + 60), 255, 0, 0, "inside the circle's edge");
    // Radial fill centred at (145, 230) screen pixels, radius 75.
    ExpectColor(At(px, W, 145 + 40, 230), 0, 255, 0, "filled half of the radial fill");
    ExpectColor(At(px, W, 145 - 40, 230), 51, 77, 128, "empty half of the radial fill");
    // Bar from x = 270 .. 470 screen pixels at y = 230: a quarter filled.
    ExpectColor(At(px, W, 290, 230), 255, 255, 0, "filled part of the bar");
    ExpectColor(At(px, W, 400, 230), 51, 77, 128, "empty part of the bar");
    // The title: white ink and its red outline in its rect.
    int ink = 0, outline = 0;
    for (int y = 480 + 250; y < 480 + 350; ++y)
        for (int x = 45; x < 495; ++x) {
            Rgba c = At(px, W, x, y);
            ink += c.r > 240 && c.g > 240 && c.b > 240;
            outline += c.r > 240 && c.g < 15 && c.b < 15;
        }
    EXPECT_GT(ink, 500);
    EXPECT_GT(outline, 500);  // the red outline around the white glyphs
    // Each outlined shape has a program of its own: a point inside and one outside each outline
    // that another shape (or a plain rect) would get wrong. Centres at x = 82.5 + 75 i, y = 645,
    // 65 pixels across.
    struct ShapeProbe {
        const char* what;
        int x, y;
        bool ink;
    };
    const Rgba ground = At(px, W, 10, 10);
    for (const ShapeProbe& p : {ShapeProbe{"star centre", 82, 645, true},
                                {"star's rect corner", 56, 618, false},
                                {"gem table", 157, 665, true},
                                {"below the gem's side", 132, 620, false},
                                {"lock body", 249, 625, true},
                                {"lock's keyhole", 232, 638, false},
                                {"hand's index tip", 301, 668, true},
                                {"above the hand's small fingers", 324, 664, false}}) {
        const Rgba c = At(px, W, p.x, p.y);
        const bool isGround =
            std::abs(c.r - ground.r) < 12 && std::abs(c.g - ground.g) < 12 && std::abs(c.b - ground.b) < 12;
        EXPECT_EQ(!isGround, p.ink) << p.what;
    }
    // Runs break where the texture, the clip or the program changes: the background, the circle,
    // the radial fill, the bar, the title with its shadow, each outlined shape, the ring with the
    // rounded rect and the button's plate, the button's label.
    EXPECT_LE(renderer.Renderer().LastDrawCalls(), 11);
    renderer.Shutdown();
}
