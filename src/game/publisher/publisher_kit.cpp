/*
 * Keeps one publisher kit and one list of remote-configuration subscribers per world context,
 * reached through a given world or through the ambient context. The kit is created as the inactive
 * one on first use; Install swaps it, and the old kit's ready handlers go with it. Both signals
 * hand out ids for unsubscribing and call a copy of their list, so a handler may change the list
 * while it runs.
 */
#include "game/publisher/publisher_kit.h"

#include <algorithm>

#include "engine/core/node.h"
#include "game/context/game_context.h"

namespace {
// The running world's kit and remote-configuration signal.
struct KitSlot {
    std::unique_ptr<PublisherKit> kit;
};
struct RemoteState {
    std::vector<std::pair<int, RemoteConfigHelper::Handler>> handlers;
    // Ids start at 1, which leaves 0 free for callers to mean "not subscribed".
    int next = 1;
    bool raised = false;
};
RemoteState& Remote() { return AmbientGameContext().Get<RemoteState>(); }
RemoteState& Remote(engine::World& world) { return world.Context().Get<RemoteState>(); }
} // namespace

int PublisherKit::AddReadyHandler(ReadyHandler h) {
    int id = nextHandler_++;
    readyHandlers_.emplace_back(id, std::move(h));
    return id;
}

void PublisherKit::RemoveReadyHandler(int id) {
    readyHandlers_.erase(std::remove_if(readyHandlers_.begin(), readyHandlers_.end(), [&](auto& p) { return p.first == id; }),
                         readyHandlers_.end());
}

void PublisherKit::RaiseReady(bool ready) {
    auto copy = readyHandlers_;  // handlers may unsubscribe while we call them
    for (auto& entry : copy) {
        const int id = entry.first;
        // A handler removed by an earlier one in this round is skipped; one added during the round
        // is not in the copy and waits for the next change.
        bool still = std::any_of(readyHandlers_.begin(), readyHandlers_.end(), [id](auto& p) { return p.first == id; });
        if (still && entry.second) entry.second(ready);
    }
}

namespace {
PublisherKit& KitIn(engine::WorldContext& context) {
    KitSlot& s = context.Get<KitSlot>();
    if (!s.kit) s.kit = std::make_unique<InactivePublisherKit>();
    return *s.kit;
}
} // namespace

PublisherKit& PublisherKit::Current(engine::World& world) { return KitIn(world.Context()); }

PublisherKit& PublisherKit::Current() { return KitIn(AmbientGameContext()); }

void PublisherKit::Install(std::unique_ptr<PublisherKit> kit) {
    AmbientGameContext().Get<KitSlot>().kit = kit ? std::move(kit) : std::make_unique<InactivePublisherKit>();
}

int RemoteConfigHelper::Subscribe(Handler h) {
    int id = Remote().next++;
    Remote().handlers.emplace_back(id, std::move(h));
    return id;
}

void RemoteConfigHelper::Unsubscribe(int id) {
    auto& v = Remote().handlers;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.first == id; }), v.end());
}

bool RemoteConfigHelper::Raised() { return Remote().raised; }

int RemoteConfigHelper::Subscribe(engine::World& world, Handler h) {
    RemoteState& r = Remote(world);
    int id = r.next++;
    r.handlers.emplace_back(id, std::move(h));
    return id;
}

bool RemoteConfigHelper::Raised(engine::World& world) { return Remote(world).raised; }

void RemoteConfigHelper::Start() {
    GetNode()->SetSurviveStageLoads();
    // The flag lives in the world's context, so a second helper starting in the same world does
    // not raise the signal again.
    if (!Remote(GetWorld()).raised) Raise(GetWorld(), PublisherKit::Current(GetWorld()).RemoteConfigReady());
}

void RemoteConfigHelper::Raise(engine::World& world, bool ready) {
    // Set before the handlers run, so one that asks Raised() already gets true.
    Remote(world).raised = true;
    auto copy = Remote(world).handlers;
    for (auto& [id, h] : copy)
        if (h) h(ready);
}
