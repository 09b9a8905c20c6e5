/*
 * Switches a component on and off, pairing OnEnable with OnDisable through enabledCalled_; on an
 * inactive node only the flag changes.
 */
#include "engine/core/component.h"

#include "engine/core/node.h"
#include "engine/core/world.h"

namespace engine {

Component::~Component() = default;

World& Component::GetWorld() const { return node_->GetWorld(); }

bool Component::ActiveAndEnabled() const {
    return enabled_ && !destroyed_ && node_ && node_->ActiveInTree() && !node_->DestroyPending();
}

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (destroyed_ || !node_ || !node_->ActiveInTree()) return;
    if (enabled) {
        if (!awoken_) {
            awoken_ = true;
            Awake();
        }
        // Awake may have disabled this component, or already enabled it again through a nested
        // call, so both flags are tested afresh.
        if (enabled_ && !enabledCalled_) {
            enabledCalled_ = true;
            node_->GetWorld().Listed(this);
            OnEnable();
        }
    } else if (enabledCalled_) {
        enabledCalled_ = false;
        OnDisable();
    }
}

} // namespace engine
