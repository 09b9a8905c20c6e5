// What the game reaches to talk to its host: the platform chosen at start, the current host and
// the queue the host's answers arrive through. One per world, kept as a world system.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/host/host.h"
#include "engine/host/message_queue.h"
#include "engine/host/platform.h"

namespace engine {

class HostFacility : public System {
public:
    // host may be null: a NullHost is used.
    HostFacility(Platform platform, std::unique_ptr<Host> host, MessageQueue& queue);

    // Adds a MessageQueue (unless the world has one) and a HostFacility to the world. Call once.
    static HostFacility* Install(World& world, Platform platform, std::unique_ptr<Host> host = nullptr);
    // The facility of the world, or null before Install.
    static HostFacility* Of(const World& world) { return world.GetSystem<HostFacility>(); }

    Platform GetPlatform() const { return platform_; }
    bool IsAndroid() const { return platform_ == Platform::Android; }
    Host& GetHost() { return *host_; }
    // Replaces the host (tests script one); null restores a NullHost. Returns the new host.
    Host& SetHost(std::unique_ptr<Host> host);
    void Call(const std::string& method, const std::vector<HostArg>& args = {}) { host_->Call(method, args); }
    MessageQueue& Queue() { return queue_; }

private:
    Platform platform_;
    std::unique_ptr<Host> host_;
    MessageQueue& queue_;
};

} // namespace engine
