// Periodic and one-shot timers on game time, delivered on the main thread in the timers phase.
// "Kill all tweens" does not touch them.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

class Timers {
public:
    using Id = uint64_t;
    // Runs fn once after `seconds`.
    Id After(double seconds, std::function<void()> fn);
    // Runs fn every `seconds` (first time after one period) until cancelled.
    Id Every(double seconds, std::function<void()> fn);
    void Cancel(Id id);
    bool Active(Id id) const;
    void CancelAll();
    size_t Count() const;
    // Advances to `now` and runs everything due, in due-time order (ties: creation order).
    void Advance(double now);
    double Now() const { return now_; }

private:
    struct Entry {
        Id id;
        double due;
        double period;  // 0 for one-shot
        std::function<void()> fn;
        bool cancelled = false;
    };
    std::vector<Entry> entries_;
    Id next_ = 1;
    double now_ = 0;
};

} // namespace engine
