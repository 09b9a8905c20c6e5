#include "engine/core/world_context.h"

#include <algorithm>
#include <atomic>

namespace engine {

size_t WorldContext::NextSlotId() {
    static std::atomic<size_t> next{0};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void WorldContext::Put(size_t id, std::unique_ptr<Entry> entry) {
    Drop(id);
    if (id >= slots_.size()) slots_.resize(id + 1);
    slots_[id] = std::move(entry);
    order_.push_back(id);
}

void WorldContext::Drop(size_t id) {
    if (id >= slots_.size() || !slots_[id]) return;
    order_.erase(std::remove(order_.begin(), order_.end(), id), order_.end());
    // Out of the table before it is freed: its destructor may look for it and must not find it.
    std::unique_ptr<Entry> gone = std::move(slots_[id]);
}

void WorldContext::Clear() {
    // Newest first: a service made on top of another (statistics over the storage) goes before it.
    while (!order_.empty()) Drop(order_.back());
    slots_.clear();
}

} // namespace engine
