// Message delivery to registered receivers.
#include "engine/host/message_queue.h"

#include <algorithm>

#include "engine/core/log.h"

namespace engine {

MessageQueue::ReceiverId MessageQueue::Register(std::string objectName, std::string methodName, Handler handler,
                                                std::weak_ptr<void> life) {
    // An empty weak_ptr shares no owner with a default one; a given token always does.
    std::weak_ptr<void> none;
    // With no token, neither side orders before the other, so the entry is untracked and Live()
    // stays true for good. A token that has already expired still differs from an empty one, so
    // that entry counts as tracked and dead.
    bool tracked = life.owner_before(none) || none.owner_before(life);
    // Ids count up from 1 and are not reused, so a stale id cannot remove a later registration.
    ReceiverId id = nextId_++;
    entries_.push_back({id, std::move(objectName), std::move(methodName), std::move(handler), std::move(life), tracked});
    return id;
}

void MessageQueue::Unregister(ReceiverId id) {
    for (auto& e : entries_)
        if (e.id == id) e.handler = nullptr;  // erased by Prune, never while a delivery walks them
}

void MessageQueue::UnregisterObject(const std::string& objectName) {
    for (auto& e : entries_)
        if (e.object == objectName) e.handler = nullptr;
}

bool MessageQueue::HasReceiver(const std::string& objectName, const std::string& methodName) const {
    for (const auto& e : entries_)
        if (e.handler && e.Live() && e.object == objectName && e.method == methodName) return true;
    return false;
}

void MessageQueue::Send(std::string objectName, std::string methodName, std::string arg) {
    std::lock_guard<std::mutex> lock(mutex_);
    pending_.push_back({std::move(objectName), std::move(methodName), std::move(arg)});
}

size_t MessageQueue::PendingCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return pending_.size();
}

// Ids are unique, so the first match decides: null if that entry was unregistered or its token has
// expired. The pointer holds only until entries_ changes.
const MessageQueue::Entry* MessageQueue::FindLive(ReceiverId id) const {
    for (const auto& e : entries_)
        if (e.id == id) return e.handler && e.Live() ? &e : nullptr;
    return nullptr;
}

void MessageQueue::Prune() {
    std::erase_if(entries_, [](const Entry& e) { return !e.handler || !e.Live(); });
}

void MessageQueue::Deliver() {
    std::vector<Message> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The swap empties pending_ under a short lock, and handlers then run without it. A
        // handler can therefore call Send without deadlock, and its message lands in pending_ for
        // the next Deliver.
        batch.swap(pending_);
    }
    Prune();
    // Ids rather than pointers, because a handler that registers a receiver can reallocate
    // entries_.
    std::vector<ReceiverId> targets;
    for (const auto& m : batch) {
        targets.clear();
        // Separates the two warnings below: no live receiver carries the object name, or one does
        // but not with this method.
        bool objectKnown = false;
        for (const auto& e : entries_) {
            if (!e.handler || !e.Live() || e.object != m.object) continue;
            objectKnown = true;
            if (e.method == m.method) targets.push_back(e.id);
        }
        if (!objectKnown) {
            Log::Warning("message \"", m.method, "\" dropped: no receiver object \"", m.object, "\"");
            continue;
        }
        if (targets.empty()) {
            Log::Warning("message dropped: receiver object \"", m.object, "\" has no method \"", m.method, "\"");
            continue;
        }
        // The targets were fixed before the first handler ran. A receiver registered by one of
        // these handlers misses the current message but can get later ones of the same batch.
        for (ReceiverId id : targets) {
            // Looked up again per call: an earlier handler may have unregistered (or destroyed) it.
            const Entry* e = FindLive(id);
            if (!e) continue;
            // The copy also keeps the function alive while it runs if the handler unregisters
            // itself, which clears the stored one.
            Handler h = e->handler;  // the handler may register more, which moves entries_
            h(m.arg);
        }
    }
    Prune();
}

} // namespace engine
