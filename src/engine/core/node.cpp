/*
 * Keeps the scene tree: who owns whom, which components are switched on, and where each node
 * stands in the world. Setters store local values and mark the subtree dirty; the world pose is
 * worked out when it is read, parents first. Activation runs down the tree through RefreshActive,
 * which calls Awake once per component and OnEnable and OnDisable in pairs. Those hooks may change
 * the tree in the middle of a walk, so flags are set before each call and tested again after it.
 */
#include "engine/core/node.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine {

Node::Node(World* world, std::string name) : world_(world), name_(std::move(name)) {}

Node::~Node() = default;

// Takes ownership and registers the component before any hook runs. On an inactive node no hook
// runs here; RefreshActive calls them once the node becomes active.
void Node::Attach(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->node_ = this;
    components_.push_back(std::move(c));
    slots_ = {};
    MarkLayoutStale();
    world_->Register(raw);
    if (activeInTree_ && !destroyPending_) {
        raw->awoken_ = true;
        raw->Awake();
        // Awake may have disabled or destroyed the component, deactivated the node, or already led
        // to OnEnable.
        if (raw->enabled_ && !raw->destroyed_ && activeInTree_ && !raw->enabledCalled_) {
            raw->enabledCalled_ = true;
            world_->Listed(raw);
            raw->OnEnable();
        }
    }
}

void Node::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    RefreshActive(parent_ ? parent_->activeInTree_ : true);
}

void Node::RefreshActive(bool parentActive) {
    bool now = parentActive && activeSelf_;
    // No change here means none below either, so the walk stops.
    if (now == activeInTree_) return;
    activeInTree_ = now;
    if (now) MarkLayoutStale();
    // Hooks may add components or children: walk by index over what exists now.
    size_t nc = components_.size();
    if (now) {
        for (size_t i = 0; i < nc && i < components_.size(); ++i) {
            Component* c = components_[i].get();
            if (c->destroyed_ || !activeInTree_) continue;
            if (!c->awoken_) {
                c->awoken_ = true;
                c->Awake();
            }
            if (c->enabled_ && !c->enabledCalled_ && activeInTree_) {
                c->enabledCalled_ = true;
                world_->Listed(c);
                c->OnEnable();
            }
        }
    } else {
        for (size_t i = 0; i < nc && i < components_.size(); ++i) {
            Component* c = components_[i].get();
            // Looks only at whether OnEnable ran, so a component that never had it gets no
            // OnDisable.
            if (c->enabledCalled_) {
                c->enabledCalled_ = false;
                c->OnDisable();
            }
        }
    }
    // A copy, because hooks may add or move children during the walk; the parent test skips those
    // that have left. They are passed activeInTree_ rather than now, as a hook may have switched
    // this node meanwhile.
    std::vector<Node*> kids = childView_;
    for (Node* ch : kids)
        if (ch->parent_ == this) ch->RefreshActive(activeInTree_);
}

// Must follow every change to children_, since lookups and Children() read only this view.
void Node::ChildrenChanged() {
    childView_.clear();
    for (auto& c : children_) childView_.push_back(c.get());
}

void Node::SetParent(Node* parent, bool keepWorld) {
    if (parent == parent_) return;
    if (parent && (parent == this || parent->IsDescendantOf(this))) return;  // would make a cycle
    // Read before the move, while the old parent still defines the pose.
    Vec3 wp = Position();
    Quat wr = Rotation();
    Vec3 ws = LossyScale();
    // Holds ownership between the two lists; without it, erasing the entry would free this node.
    std::unique_ptr<Node> self;
    auto take = [&](std::vector<std::unique_ptr<Node>>& v) {
        auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == this; });
        self = std::move(*it);
        v.erase(it);
    };
    if (parent_) {
        take(parent_->children_);
        parent_->ChildrenChanged();
    } else {
        take(world_->roots_);
        world_->RebuildRootView();
    }
    parent_ = parent;
    if (parent) {
        parent->children_.push_back(std::move(self));
        parent->ChildrenChanged();
    } else {
        world_->roots_.push_back(std::move(self));
        world_->RebuildRootView();
    }
    if (keepWorld) {
        if (parent) {
            Quat pr = parent->Rotation();
            localRot_ = glm::normalize(glm::inverse(pr) * wr);
            localPos_ = parent->InverseTransformPoint(wp);
            Vec3 ps = parent->LossyScale();
            // Divides out the parent's scale: a world scale of 6 under a parent of 2 becomes 3
            // locally. An axis where the parent's scale is zero keeps the world value.
            localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
        } else {
            localPos_ = wp;
            localRot_ = wr;
            localScale_ = ws;
        }
    }
    dirty_ = false;  // force the version bump: the pose above changed for sure
    MarkDirty();
    layoutStale_ = false;  // so that the mark reaches the new parent's line
    MarkLayoutStale();
    // Last, so that hooks already see the new parent and pose.
    RefreshActive(parent ? parent->activeInTree_ : true);
}

Node* Node::FindChild(const std::string& name) const {
    for (auto* c : childView_)
        if (c->name_ == name && !c->destroyPending_) return c;
    return nullptr;
}

Node* Node::FindDescendant(const std::string& name) const {
    for (auto* c : childView_) {
        // Skips the whole subtree, not just the node itself.
        if (c->destroyPending_) continue;
        if (c->name_ == name) return c;
        if (auto* d = c->FindDescendant(name)) return d;
    }
    return nullptr;
}

bool Node::IsDescendantOf(const Node* other) const {
    for (const Node* p = parent_; p; p = p->parent_)
        if (p == other) return true;
    return false;
}

int Node::SiblingIndex() const {
    const auto& v = parent_ ? parent_->childView_ : world_->rootView_;
    auto it = std::find(v.begin(), v.end(), this);
    return it == v.end() ? -1 : static_cast<int>(it - v.begin());
}

void Node::SetSiblingIndex(int index) {
    auto& v = parent_ ? parent_->children_ : world_->roots_;
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == this; });
    if (it == v.end()) return;
    auto self = std::move(*it);
    v.erase(it);
    // The index counts places after the node is taken out: moving A to 2 in A, B, C gives B, C, A.
    // Anything larger also means last.
    index = std::clamp(index, 0, static_cast<int>(v.size()));
    v.insert(v.begin() + index, std::move(self));
    if (parent_) parent_->ChildrenChanged();
    else world_->RebuildRootView();
}

void Node::MarkDirty() {
    // A dirty node has only dirty nodes below it, because UpdateWorld cleans the parents first, so
    // the walk can stop. Several moves with no read of the pose between them therefore raise the
    // version once.
    if (dirty_) return;
    dirty_ = true;
    ++worldVersion_;
    for (auto& c : children_) c->MarkDirty();
}

void Node::SetLocalPosition(const Vec3& p) {
    localPos_ = p;
    MarkDirty();
    MarkLayoutStale();
}
void Node::SetLocalRotation(const Quat& q) {
    localRot_ = glm::normalize(q);
    MarkDirty();
}
void Node::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    MarkDirty();
}

void Node::UpdateWorld() const {
    if (!dirty_) return;
    Mat4 local = glm::translate(Mat4(1.0f), localPos_) * glm::mat4_cast(localRot_) * glm::scale(Mat4(1.0f), localScale_);
    if (parent_) {
        parent_->UpdateWorld();
        world_m_ = parent_->world_m_ * local;
        // Kept apart from the matrix, whose axes also carry the scale.
        worldRot_ = glm::normalize(parent_->worldRot_ * localRot_);
    } else {
        world_m_ = local;
        worldRot_ = localRot_;
    }
    worldPos_ = Vec3(world_m_[3]);
    dirty_ = false;
}

Vec3 Node::Position() const {
    UpdateWorld();
    return worldPos_;
}
Quat Node::Rotation() const {
    UpdateWorld();
    return worldRot_;
}
Vec3 Node::LossyScale() const {
    Vec3 s = localScale_;
    // A plain product of the local scales up to the root, which ignores rotation and is not
    // cached.
    for (const Node* p = parent_; p; p = p->parent_) s *= p->localScale_;
    return s;
}
const Mat4& Node::WorldMatrix() const {
    UpdateWorld();
    return world_m_;
}

void Node::SetPosition(const Vec3& p) {
    localPos_ = parent_ ? parent_->InverseTransformPoint(p) : p;
    MarkDirty();
    MarkLayoutStale();
}
void Node::SetRotation(const Quat& q) {
    // Solves parent * local = q for the local rotation.
    localRot_ = glm::normalize(parent_ ? glm::inverse(parent_->Rotation()) * q : q);
    MarkDirty();
}
void Node::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    if (parent_) {
        localPos_ = parent_->InverseTransformPoint(p);
        localRot_ = glm::normalize(glm::inverse(parent_->Rotation()) * q);
    } else {
        localPos_ = p;
        localRot_ = glm::normalize(q);
    }
    MarkDirty();
    MarkLayoutStale();
}

Vec3 Node::TransformPoint(const Vec3& local) const { return Vec3(WorldMatrix() * Vec4(local, 1.0f)); }
Vec3 Node::InverseTransformPoint(const Vec3& world) const {
    return Vec3(glm::inverse(WorldMatrix()) * Vec4(world, 1.0f));
}

void Node::SetSurviveStageLoads() {
    // A child is freed along with its parent, so it becomes a root first, keeping its world pose.
    if (parent_) SetParent(nullptr, true);
    survive_ = true;
}

} // namespace engine
