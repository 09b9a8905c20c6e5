// Messages from the host to named receiver objects ("object", "method", one string argument),
// delivered between frames in the order they were sent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace engine {

class MessageQueue : public System {
public:
    using Handler = std::function<void(const std::string& arg)>;
    using ReceiverId = uint64_t;

    // Registers a handler for one method of the receiver object called objectName. Several
    // handlers of one pair all run, in registration order. When life is given (a component's or
    // node's Life()), the registration ends by itself once the token expires, so a destroyed
    // receiver is never called.
    ReceiverId Register(std::string objectName, std::string methodName, Handler handler,
                        std::weak_ptr<void> life = {});
    // Safe at any time, also from inside a handler; unknown ids are ignored.
    void Unregister(ReceiverId id);
    void UnregisterObject(const std::string& objectName);
    bool HasReceiver(const std::string& objectName, const std::string& methodName) const;

    // May be called from any thread. A message sent while messages are being delivered waits for
    // the next delivery, so handlers that answer each other cannot loop within one frame.
    void Send(std::string objectName, std::string methodName, std::string arg);
    // Delivers every message sent before this call. A message with no live receiver object, or
    // whose object has no such method, is logged as a warning and dropped.
    void Deliver();
    size_t PendingCount() const;

    void BeginFrame(World&) override { Deliver(); }

private:
    struct Message {
        std::string object, method, arg;
    };
    struct Entry {
        ReceiverId id;
        std::string object, method;
        Handler handler;
        std::weak_ptr<void> life;
        bool tracked;
        bool Live() const { return !tracked || !life.expired(); }
    };
    const Entry* FindLive(ReceiverId id) const;
    void Prune();

    mutable std::mutex mutex_;  // guards pending_ only: handlers run on the main thread
    std::vector<Message> pending_;
    std::vector<Entry> entries_;
    ReceiverId nextId_ = 1;
};

} // namespace engine
