// Touch drives the pointer like the mouse: synthesized SDL touch and mouse events pass through a
// real (hidden, offscreen) window's event queue.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/render/window.h"

using namespace engine;

namespace {

class TouchTest : public ::testing::Test {
protected:
    static constexpr int kW = 200, kH = 400;
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowOptions o;
        o.width = kW;
        o.height = kH;
        o.hidden = true;
        o.vsync = false;
        o.msaaSamples = 0;
        if (!window_.Open(o)) GTEST_SKIP() << "no window: " << SDL_GetError();
        window_.PollEvents();  // whatever opening the window queued
    }
    // fx, fy: 0..1 of the window, top-left origin, as SDL reports touches.
    void Touch(Uint32 type, SDL_FingerID id, float fx, float fy) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 1;
        e.tfinger.fingerId = id;
        e.tfinger.x = fx;
        e.tfinger.y = fy;
        e.tfinger.pressure = 1;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    void Mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.which = 0;
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.which = 0;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    // The pointer events, as "down x,y" with content pixels (bottom-left origin), truncated.
    std::vector<std::string> Pointer() {
        std::vector<std::string> out;
        for (const WindowEvent& e : window_.PollEvents()) {
            const char* kind = e.type == WindowEvent::Type::PointerDown ? "down"
                               : e.type == WindowEvent::Type::PointerMove ? "move"
                               : e.type == WindowEvent::Type::PointerUp   ? "up"
                                                                          : nullptr;
            if (!kind) continue;
            out.push_back(std::string(kind) + " " + std::to_string(static_cast<int>(e.position.x)) + "," +
                          std::to_string(static_cast<int>(e.position.y)));
        }
        return out;
    }
    Window window_;
};

} // namespace

TEST_F(TouchTest, TheFirstFingerDownOwnsTheDragAndOthersAreNotHeard) {
    Touch(SDL_FINGERDOWN, 7, 0.25f, 0.25f);   // owns the drag
    Touch(SDL_FINGERDOWN, 8, 0.75f, 0.75f);   // a second finger: ignored
    Touch(SDL_FINGERMOTION, 8, 0.70f, 0.70f);
    Touch(SDL_FINGERMOTION, 7, 0.50f, 0.25f);
    Touch(SDL_FINGERUP, 8, 0.70f, 0.70f);     // lifting the other finger ends nothing
    Touch(SDL_FINGERMOTION, 7, 0.50f, 0.50f);
    Touch(SDL_FINGERUP, 7, 0.50f, 0.50f);
    // Window y 0.25 of 400 from the top is the pixel centre 299.5 from the bottom (truncated here).
    EXPECT_EQ(Pointer(), (std::vector<std::string>{"down 50,299", "move 100,299", "move 100,199", "up 100,199"}));

    // Once the owner lifts, the next finger down takes the drag, whatever its id.
    Touch(SDL_FINGERDOWN, 8, 1.0f, 0.0f);
    Touch(SDL_FINGERUP, 8, 1.0f, 0.0f);
    std::vector<std::string> next = Pointer();
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].substr(0, 5), "down ");
    EXPECT_EQ(next[1].substr(0, 3), "up ");
}

TEST_F(TouchTest, MouseAndTouchNeverPullTheOnePointerTwoWays) {
    // A touch drag: the mouse moving or clicking meanwhile is not heard.
    Touch(SDL_FINGERDOWN, 1, 0.5f, 0.5f);
    Mouse(SDL_MOUSEMOTION, 10, 10);
    Mouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    Mouse(SDL_MOUSEBUTTONUP, 10, 10);
    Touch(SDL_FINGERUP, 1, 0.5f, 0.5f);
    EXPECT_EQ(Pointer(), (std::vector<std::string>{"down 100,199", "up 100,199"}));

    // A mouse drag: a touch meanwhile is not heard, and after the button is up touch works again.
    Mouse(SDL_MOUSEBUTTONDOWN, 20, 40);
    Touch(SDL_FINGERDOWN, 2, 0.9f, 0.9f);
    Touch(SDL_FINGERMOTION, 2, 0.8f, 0.8f);
    Mouse(SDL_MOUSEMOTION, 40, 40);
    Touch(SDL_FINGERUP, 2, 0.8f, 0.8f);
    Mouse(SDL_MOUSEBUTTONUP, 40, 40);
    Touch(SDL_FINGERDOWN, 3, 0.0f, 1.0f);
    Touch(SDL_FINGERUP, 3, 0.0f, 1.0f);
    std::vector<std::string> got = Pointer();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "down 20,359");
    EXPECT_EQ(got[1], "move 40,359");
    EXPECT_EQ(got[2], "up 40,359");
    EXPECT_EQ(got[3].substr(0, 5), "down ");
    EXPECT_EQ(got[4].substr(0, 3), "up ");
}
