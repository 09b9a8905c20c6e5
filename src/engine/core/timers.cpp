/*
 * Keeps timers in an unsorted list and fires them against a clock that the caller moves forward.
 * After and Every just compute a due time from now_; callbacks run inside Advance, which picks the
 * earliest due entry again and again. Cancelling marks an entry, and Advance erases the marked
 * ones at its end.
 */
#include "engine/core/timers.h"

#include <algorithm>

namespace engine {

Timers::Id Timers::After(double seconds, std::function<void()> fn) {
    Id id = next_++;
    entries_.push_back({id, now_ + std::max(0.0, seconds), 0.0, std::move(fn)});
    return id;
}

Timers::Id Timers::Every(double seconds, std::function<void()> fn) {
    Id id = next_++;
    // A zero period would mean one-shot to Advance, so it is raised to a small positive one.
    double p = std::max(1e-4, seconds);
    entries_.push_back({id, now_ + p, p, std::move(fn)});
    return id;
}

void Timers::Cancel(Id id) {
    for (auto& e : entries_)
        if (e.id == id) e.cancelled = true;
}

bool Timers::Active(Id id) const {
    for (auto& e : entries_)
        if (e.id == id && !e.cancelled) return true;
    return false;
}

void Timers::CancelAll() {
    for (auto& e : entries_) e.cancelled = true;
}

size_t Timers::Count() const {
    return static_cast<size_t>(
        std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.cancelled; }));
}

void Timers::Advance(double now) {
    now_ = now;
    for (;;) {
        // Earliest due entry; callbacks may add or cancel timers, so search again each time.
        Entry* best = nullptr;
        for (auto& e : entries_)
            if (!e.cancelled && e.due <= now_ + 1e-9 && (!best || e.due < best->due || (e.due == best->due && e.id < best->id)))
                best = &e;
        if (!best) break;
        Id id = best->id;
        std::function<void()> fn = best->fn;  // copy: the vector may grow inside fn
        // Updated before fn runs, since fn may grow the vector and leave best dangling. Stepping
        // from due catches up: a 0.5 s timer fires three times in Advance(1.6).
        if (best->period > 0) best->due += best->period;
        else best->cancelled = true;
        fn();
        (void)id;
    }
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.cancelled; }),
                   entries_.end());
}

} // namespace engine
