// A bot or a screen driver written as plain code that waits for frames: a C++ coroutine that
// stops at every `co_await NextFrame()` and is resumed once per frame by whoever runs the
// frames (the frame driver, or RunScript for tests and benchmarks). The frame step itself
// never waits inside a script: a browser's animation callback can run it as well as a desktop
// loop. A script may await another (`LevelRun r = co_await PlayLevel(...)`); the innermost
// one is resumed next.
#pragma once
#include <coroutine>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace engine {
class World;
}

namespace app {

// What the running script asked of the frame it stopped for.
struct FrameRequest {
    bool shot = false;  // this frame is the screenshot: read back before it is presented
    float dt = -1;      // the frame's time step; negative: the driver's clock
    double realDt = -1;
};

// Shared by a script and the scripts it awaits.
struct ScriptRoot {
    std::coroutine_handle<> leaf;  // resumed at the next frame
    FrameRequest request;
    bool waiting = false;  // stopped for a frame (else: finished)
};

template <typename T> class Script;

namespace detail {

struct PromiseBase {
    ScriptRoot* root = nullptr;
    std::coroutine_handle<> parent;
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct Final {
        bool await_ready() noexcept { return false; }
        template <typename P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> h) noexcept {
            PromiseBase& p = h.promise();
            if (!p.parent) return std::noop_coroutine();
            p.root->leaf = p.parent;
            return p.parent;
        }
        void await_resume() noexcept {}
    };
    Final final_suspend() noexcept { return {}; }
    void unhandled_exception() { std::terminate(); }
};

template <typename T> struct Promise : PromiseBase {
    std::optional<T> value;
    Script<T> get_return_object();
    template <typename U> void return_value(U&& v) { value.emplace(std::forward<U>(v)); }
    T Take() { return std::move(*value); }
};

template <> struct Promise<void> : PromiseBase {
    Script<void> get_return_object();
    void return_void() {}
    void Take() {}
};

} // namespace detail

template <typename T = void> class [[nodiscard]] Script {
public:
    using promise_type = detail::Promise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Script() = default;
    explicit Script(Handle h) : h_(h) {}
    Script(Script&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Script& operator=(Script&& o) noexcept {
        if (this != &o) {
            if (h_) h_.destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Script() {
        if (h_) h_.destroy();
    }

    bool Valid() const { return static_cast<bool>(h_); }
    bool Done() const { return !h_ || h_.done(); }
    T Result() { return h_.promise().Take(); }

    // Makes this the outermost script of `root`; it starts at the first Resume.
    void Start(ScriptRoot& root) {
        h_.promise().root = &root;
        root.leaf = h_;
        root.waiting = false;
    }
    // Runs the script up to its next frame or its end; false once it has ended.
    static bool Resume(ScriptRoot& root) {
        root.waiting = false;
        root.request = {};
        root.leaf.resume();
        return root.waiting;
    }

    // Awaiting a script runs it (and what it awaits) to its end, frames included.
    struct Awaiter {
        Handle child;
        bool await_ready() noexcept { return false; }
        template <typename P> std::coroutine_handle<> await_suspend(std::coroutine_handle<P> parent) noexcept {
            ScriptRoot* root = parent.promise().root;
            child.promise().root = root;
            child.promise().parent = parent;
            root->leaf = child;
            return child;
        }
        T await_resume() { return child.promise().Take(); }
    };
    Awaiter operator co_await() noexcept { return Awaiter{h_}; }

private:
    Handle h_;
};

namespace detail {
template <typename T> Script<T> Promise<T>::get_return_object() {
    return Script<T>(std::coroutine_handle<Promise<T>>::from_promise(*this));
}
inline Script<void> Promise<void>::get_return_object() {
    return Script<void>(std::coroutine_handle<Promise<void>>::from_promise(*this));
}
} // namespace detail

// `co_await NextFrame()`: stop here until one frame has run.
struct NextFrame {
    FrameRequest request{};
    bool await_ready() noexcept { return false; }
    template <typename P> void await_suspend(std::coroutine_handle<P> h) noexcept {
        ScriptRoot* root = h.promise().root;
        root->leaf = h;
        root->request = request;
        root->waiting = true;
    }
    void await_resume() noexcept {}
};

// Runs a script to its end, calling `frame` for every frame it waits for (null: one headless
// frame, World::RunFrames(1)). Tests and benchmarks; the game runs scripts in its frame driver.
void RunFrameOf(engine::World& world, const std::function<void(engine::World&)>& frame);

template <typename T> T RunScript(engine::World& world, Script<T> script,
                                  const std::function<void(engine::World&)>& frame) {
    ScriptRoot root;
    script.Start(root);
    while (Script<T>::Resume(root)) RunFrameOf(world, frame);
    return script.Result();
}

} // namespace app
