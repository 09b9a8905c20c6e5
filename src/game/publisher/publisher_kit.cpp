/*
 * Keeps the current kit and the remote-configuration signal in the game context and passes both
 * kinds of notice to their subscribers. Ready handlers live inside the kit object, so Install
 * drops them along with the old kit, while remote handlers stay in the context whichever kit is in
 * place. Both lists number their entries from 1, which leaves 0 free to mean no subscription.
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
    int next = 1;
    bool raised = false;
};
RemoteState& Remote() { return GameContext().Get<RemoteState>(); }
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
        // A handler removed by an earlier one in this round is skipped, and one added during the
        // round waits for the next.
        bool still = std::any_of(readyHandlers_.begin(), readyHandlers_.end(), [id](auto& p) { return p.first == id; });
        if (still && entry.second) entry.second(ready);
    }
}

PublisherKit& PublisherKit::Current() {
    KitSlot& s = GameContext().Get<KitSlot>();
    // Made on first use, so the game can run without a call to Install.
    if (!s.kit) s.kit = std::make_unique<InactivePublisherKit>();
    return *s.kit;
}

void PublisherKit::Install(std::unique_ptr<PublisherKit> kit) {
    GameContext().Get<KitSlot>().kit = kit ? std::move(kit) : std::make_unique<InactivePublisherKit>();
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

void RemoteConfigHelper::Start() {
    GetNode()->SetSurviveStageLoads();
    if (!Remote().raised) Raise(PublisherKit::Current().RemoteConfigReady());
}

void RemoteConfigHelper::Raise(bool ready) {
    // Set before the calls, so a handler that asks Raised() already gets true.
    Remote().raised = true;
    auto copy = Remote().handlers;
    for (auto& [id, h] : copy)
        if (h) h(ready);
}
