// Small helpers of the host bridge: clipping host-supplied text for log lines, and a string map
// that enumerates in insertion order (the order the statistics stores are written and split in).
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace host_text {

// Host answers can be arbitrarily long; log lines keep the head and say how long the rest was.
constexpr size_t kLogClip = 200;
std::string Clip(std::string_view text, size_t max = kLogClip);

} // namespace host_text

template <typename V>
class InsertionMap {
public:
    using Entry = std::pair<std::string, V>;

    V* Find(const std::string& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const V* Find(const std::string& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    bool Contains(const std::string& key) const { return index_.count(key) != 0; }
    // The value of key, appended with V{} when new.
    V& operator[](const std::string& key) {
        auto it = index_.find(key);
        if (it != index_.end()) return entries_[it->second].second;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, V{});
        return entries_.back().second;
    }
    const std::vector<Entry>& Entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    bool operator==(const InsertionMap& o) const { return entries_ == o.entries_; }

private:
    std::vector<Entry> entries_;
    std::unordered_map<std::string, size_t> index_;
};
