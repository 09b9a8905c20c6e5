// The host facility of a world.
#include "engine/host/host_facility.h"

namespace engine {

HostFacility::HostFacility(Platform platform, std::unique_ptr<Host> host, MessageQueue& queue)
    : platform_(platform), queue_(queue) {
    // Goes through SetHost so that a null host becomes a NullHost here too.
    SetHost(std::move(host));
}

HostFacility* HostFacility::Install(World& world, Platform platform, std::unique_ptr<Host> host) {
    MessageQueue* queue = world.GetSystem<MessageQueue>();
    if (!queue) queue = world.AddSystem<MessageQueue>();
    return world.AddSystem<HostFacility>(platform, std::move(host), *queue);
}

Host& HostFacility::SetHost(std::unique_ptr<Host> host) {
    // host_ is never left null, since GetHost and Call dereference it unchecked. The previous host
    // is destroyed here, so references to it from GetHost end with this call.
    host_ = host ? std::move(host) : std::make_unique<NullHost>();
    return *host_;
}

} // namespace engine
