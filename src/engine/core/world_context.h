// State that belongs to one world and would otherwise be a process-wide static: the world's random
// generator, its screen size, the game's services and singletons. One slot per type, made on first
// use (Get) or put in place (Emplace), freed with the world in the reverse order of creation, so two
// worlds in one process never see each other's state and a fresh world starts from fresh state.
#pragma once
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class WorldContext {
public:
    WorldContext() = default;
    ~WorldContext() { Clear(); }
    WorldContext(const WorldContext&) = delete;
    WorldContext& operator=(const WorldContext&) = delete;

    // The T of this context, default-constructed on first use.
    template <typename T> T& Get() {
        if (T* t = Find<T>()) return *t;
        return Emplace<T>();
    }
    // The T of this context, or null while none was made.
    template <typename T> T* Find() const {
        const size_t id = SlotId<T>();
        if (id >= slots_.size() || !slots_[id]) return nullptr;
        return &static_cast<Holder<T>*>(slots_[id].get())->value;
    }
    // Makes (or replaces) the T of this context from args.
    template <typename T, typename... A> T& Emplace(A&&... args) {
        // Built before it is stored: its constructor may reach other slots (and grow the table).
        auto made = std::make_unique<Holder<T>>(std::forward<A>(args)...);
        T& value = made->value;
        Put(SlotId<T>(), std::move(made));
        return value;
    }
    // Forgets the T of this context; the next Get makes a new one.
    template <typename T> void Reset() { Drop(SlotId<T>()); }
    // Frees every slot, newest first.
    void Clear();

private:
    struct Entry {
        virtual ~Entry() = default;
    };
    template <typename T> struct Holder final : Entry {
        template <typename... A> explicit Holder(A&&... args) : value(std::forward<A>(args)...) {}
        T value;
    };
    // A dense index per slot type (the same in every context): a lookup is one vector read, which
    // matters for the generator and the game's singletons, asked many times a frame.
    static size_t NextSlotId();
    template <typename T> static size_t SlotId() {
        static const size_t id = NextSlotId();
        return id;
    }
    void Put(size_t id, std::unique_ptr<Entry> entry);
    void Drop(size_t id);

    std::vector<std::unique_ptr<Entry>> slots_;
    std::vector<size_t> order_;  // slot ids in order of creation
};

} // namespace engine
