// Scene node: name, tag, activation, parent and ordered children, local and world transform,
// and the components attached to it. Nodes are owned by their parent (roots by the World).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/check.h"
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

class World;

class Node {
public:
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    World& GetWorld() const { return *world_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(const std::string& t) const { return tag_ == t; }

    // Activation: the own flag, and whether it and all ancestors are active.
    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInTree() const { return activeInTree_; }
    void SetActive(bool active);

    // Hierarchy.
    Node* Parent() const { return parent_; }
    const std::vector<Node*>& Children() const { return childView_; }
    size_t ChildCount() const { return childView_.size(); }
    Node* Child(size_t i) const {
        ENGINE_CHECK(i < childView_.size(), "child index past the last child");
        return childView_[i];
    }
    // Moves this node under a new parent (null: a root). With keepWorld the world pose is kept.
    void SetParent(Node* parent, bool keepWorld = true);
    Node* FindChild(const std::string& name) const;        // direct children only
    Node* FindDescendant(const std::string& name) const;   // depth first, self excluded
    bool IsDescendantOf(const Node* other) const;
    int SiblingIndex() const;
    void SetSiblingIndex(int index);

    // Local transform.
    const Vec3& LocalPosition() const { return localPos_; }
    const Quat& LocalRotation() const { return localRot_; }
    const Vec3& LocalScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    Vec3 LocalEuler() const { return ToEuler(localRot_); }
    void SetLocalEuler(const Vec3& e) { SetLocalRotation(FromEuler(e)); }

    // World transform (computed lazily, cached until something above changes).
    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 LossyScale() const;
    const Mat4& WorldMatrix() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 Euler() const { return ToEuler(Rotation()); }
    void SetEuler(const Vec3& e) { SetRotation(FromEuler(e)); }
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    Vec3 Up() const { return Rotation() * Vec3(0, 1, 0); }
    Vec3 Right() const { return Rotation() * Vec3(1, 0, 0); }
    Vec3 Forward() const { return Rotation() * Vec3(0, 0, 1); }
    // Bumped whenever the world transform is invalidated (here or above): lets systems
    // such as physics see that a node moved without polling every field.
    uint32_t WorldVersion() const { return worldVersion_; }

    // Components.
    template <typename T, typename... A> T* AddComponent(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    // First live component of type T on this node, or null.
    template <typename T> T* GetComponent() const {
        if (destroyPending_) return nullptr;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <typename T> void GetComponents(std::vector<T*>& out) const {
        if (destroyPending_) return;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    // Components of type T in this subtree (self included), depth first.
    template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren(out, includeInactive);
        return out;
    }
    template <typename T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInTree_) return nullptr;
        if (auto* t = GetComponent<T>()) return t;
        for (auto* ch : childView_)
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <typename T> T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& AllComponents() const { return components_; }

    // Destruction takes effect at the end of the frame; the node counts as gone at once.
    bool DestroyPending() const { return destroyPending_; }
    // Kept when a new stage is loaded (only meaningful on roots; a child is moved to the root).
    void SetSurviveStageLoads();
    bool SurvivesStageLoads() const { return survive_; }

    std::weak_ptr<void> Life() const { return life_; }

    // For the UI layout, which visits only what changed. Stale: this node's local position,
    // parent, activation or components changed, or those of a node below it, since the layout
    // last passed; marking walks up to the first node already stale (the layout keeps a node
    // stale while any child is). The layout clears it.
    bool LayoutStale() const { return layoutStale_; }
    void MarkLayoutStale() {
        for (Node* n = this; n && !n->layoutStale_; n = n->parent_) n->layoutStale_ = true;
    }
    void SetLayoutStale(bool stale) { layoutStale_ = stale; }
    // The layout's own components of this node, found once instead of by a type search each
    // frame; cleared whenever a component is attached or removed.
    struct LayoutSlots {
        Component* rect = nullptr;
        Component* canvas = nullptr;
        bool known = false;
    };
    LayoutSlots& Slots() const { return slots_; }

private:
    friend class World;
    Node(World* world, std::string name);
    void Attach(std::unique_ptr<Component> c);
    void MarkDirty();
    void UpdateWorld() const;
    void RefreshActive(bool parentActive);
    void ChildrenChanged();
    template <typename T> void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInTree_) return;
        GetComponents(out);
        for (auto* ch : childView_) ch->CollectInChildren(out, includeInactive);
    }

    World* world_;
    std::string name_;
    std::string tag_ = "Untagged";
    bool activeSelf_ = true;
    bool activeInTree_ = false;
    bool destroyPending_ = false;
    bool survive_ = false;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<Node*> childView_;
    std::vector<std::unique_ptr<Component>> components_;

    Vec3 localPos_{0, 0, 0};
    Quat localRot_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    mutable bool dirty_ = true;
    mutable Mat4 world_m_{1.0f};
    mutable Quat worldRot_{1, 0, 0, 0};
    mutable Vec3 worldPos_{0, 0, 0};
    uint32_t worldVersion_ = 1;
    bool layoutStale_ = false;
    mutable LayoutSlots slots_;
    std::shared_ptr<char> life_ = std::make_shared<char>(0);
};

} // namespace engine
